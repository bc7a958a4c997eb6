' A form's module running the tool controls on one grey image.
' YBW8Image1 (YBW8Image) scene, YBW8ROI1 (YBW8ROI) the pattern's place
' YCodedImage1 (YCodedImage) blobs, YMatch1 (YMatch) the pattern
Dim x As Long, y As Long
Dim cx As Single, cy As Single, angle As Single, sx As Single, sy As Single, score As Single
Call YBW8Image1.SetSize(48, 32)
For y = 0 To 31
  For x = 0 To 47
    YBW8Image1.SetPixel x, y, (x * x + 3 * y * y + 5 * x * y) Mod 220 + 20
  Next x
Next y
YCodedImage1.Threshold = 128
YCodedImage1.BuildObjects YBW8Image1.Object
YCodedImage1.AnalyseObjects 3
YBW8ROI1.ParentImage = YBW8Image1.Object
YBW8ROI1.SetPlacement 12, 8, 16, 12
YMatch1.LearnPattern YBW8ROI1.Object
YMatch1.Match YBW8Image1.Object
YMatch1.GetPosition 0, cx, cy, angle, sx, sy, score
If Abs(cx - 20) > 1 Or Abs(cy - 14) > 1 Then Err.Raise 1000
