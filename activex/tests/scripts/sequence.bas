' A form's module recording three grey and three colour frames, then
' replaying them.
' YBW8Image1 (YBW8Image) grey frames, YBW8Image2 (YBW8Image) grey replay
' YC24Image1 (YC24Image) colour frames, YC24Image2 (YC24Image) colour replay
' YImageSequence1 (YImageSequence) grey file, YImageSequence2 (YImageSequence) colour file
Dim x As Long, y As Long, f As Long
YImageSequence1.ImageWidth = 8
YImageSequence1.ImageHeight = 6
YImageSequence1.ImageType = yBW8
YImageSequence2.ImageWidth = 8
YImageSequence2.ImageHeight = 6
YImageSequence2.ImageType = yC24
YImageSequence1.StartSaving "GREY_FILE", -1
YImageSequence2.StartSaving "COLOUR_FILE", -1
Call YBW8Image1.SetSize(8, 6)
Call YC24Image1.SetSize(8, 6)
For f = 0 To 2
  For y = 0 To 5
    For x = 0 To 7
      YBW8Image1.SetPixel x, y, f * 40 + x * 3 + y
      YC24Image1.SetPixel x, y, f * 40 + x, 100 + y, 200 - f * 30 - x
    Next x
  Next y
  YImageSequence1.AddImage YBW8Image1.Object
  YImageSequence2.AddImage YC24Image1.Object
Next f
YImageSequence1.CloseFile
YImageSequence2.CloseFile
YImageSequence1.StartLoading "GREY_FILE"
YImageSequence2.StartLoading "COLOUR_FILE"
Call YBW8Image2.SetSize(8, 6)
Call YC24Image2.SetSize(8, 6)
For f = 0 To YImageSequence1.Count - 1
  YImageSequence1.GetImage YBW8Image2.Object
  YImageSequence2.GetImage YC24Image2.Object
Next f
YBW8Image2.Title = CStr(YImageSequence1.Count) & "," & CStr(YImageSequence2.Count)
YImageSequence1.CloseFile
YImageSequence2.CloseFile
