' A form's module calling main-control operations on image controls.
' OrvaMain1 (OrvaMain) operations
' YBW8Image1 (YBW8Image) source
Dim x As Long, y As Long
Dim intMin As Integer, intMax As Integer, sngAverage As Single
Call YBW8Image1.SetSize(16, 12)
For y = 0 To 11
  For x = 0 To 15
    YBW8Image1.SetPixel x, y, x * 7 + y * 3 + (x * y) \ 4
  Next x
Next y
YKernel1.SizeX = 3
YKernel1.SizeY = 3
For y = 0 To 2
  For x = 0 To 2
    YKernel1.SetKernelData x, y, 1
  Next x
Next y
YKernel1.SetKernelData 1, 1, -4
OrvaMain1.ThresholdBW8 YBW8Image1.Object, YBW8Image2.Object, 100, 0, 255
OrvaMain1.Sobel YBW8Image1.Object, YBW8Image3.Object
OrvaMain1.Erode YBW8Image1.Object, YBW8Image4.Object, 1
OrvaMain1.GainOffset YBW8Image1.Object, YBW8Image5.Object, 1.5, 10
OrvaMain1.Convert YBW8Image1.Object, YC24Image1.Object
OrvaMain1.OpC24Cst23 2, 10, 20, 30, YC24Image1.Object, YC24Image2.Object
OrvaMain1.Convolution YBW8Image1.Object, YBW8Image6.Object, YKernel1.Object
OrvaMain1.Histogram YBW8Image1.Object, YBW8HistogramVector1.Object
OrvaMain1.Equalize YBW8Image1.Object, YBW8Image7.Object
OrvaMain1.Gaussian5x5 YC24Image2.Object, YC24Image3.Object
OrvaMain1.PixelStat YBW8Image1.Object, intMin, intMax, sngAverage
Debug.Print intMin, intMax
