' A form's module reading four glyphs with the OCR control.
' YBW8Image1 (YBW8Image) the text, YOCR1 (YOCR) the reader
Dim x As Long, y As Long, i As Long, g As Long, lx As Long, ly As Long, v As Long
Dim text As String
Call YBW8Image1.SetSize(36, 11)
For y = 0 To 10
  For x = 0 To 35
    v = 10
    g = (x - 2) \ 8
    lx = (x - 2) Mod 8
    ly = y - 2
    If x >= 2 And g <= 3 And lx <= 4 And ly >= 0 And ly <= 6 Then
      If g = 0 Then v = 220
      If g = 1 And (lx = 0 Or lx = 4 Or ly = 0 Or ly = 6) Then v = 220
      If g = 2 And (lx = 0 Or lx = 4 Or ly = 3) Then v = 220
      If g = 3 And (ly = 0 Or lx = 2) Then v = 220
    End If
    YBW8Image1.SetPixel x, y, v
  Next x
Next y
YOCR1.Threshold = 128
YOCR1.MinCharWidth = 2
YOCR1.MinCharHeight = 2
YOCR1.NoiseArea = 2
YOCR1.CharSpacing = 2
YOCR1.NewFont 5, 7
YOCR1.BuildObjects YBW8Image1.Object
YOCR1.FindAllChars YBW8Image1.Object
YOCR1.LearnPattern YBW8Image1.Object, 0, 65, 2
YOCR1.LearnPattern YBW8Image1.Object, 1, 66, 2
YOCR1.LearnPattern YBW8Image1.Object, 2, 49, 1
YOCR1.LearnPattern YBW8Image1.Object, 3, 50, 1
YOCR1.RecognizeClass YBW8Image1.Object, 10, -1, text
YBW8Image1.Title = CStr(Len(text)) & "," & text
