'YImageBW81 (YImageBW8) image
Dim i As Long, v As Integer
Dim a(3) As Integer
YImageBW81.SetSize 4, 2
For i = 0 To 3 Step 1
  Call YImageBW81.SetPixel(i, 1, i * 70)
  YImageBW81.GetPixel i, 1, a(i)
Next i
If a(3) = 210 Then
  YImageBW81.ZoomX = 2.5
ElseIf a(2) > 0 Then
  YImageBW81.PanX = -1
Else
  YImageBW81.DrawLine 0, 0, 3, 1
End If
YC24Image1.SetSize 2, 2
v = YImageBW81.SameSize(YC24Image1.Object)
