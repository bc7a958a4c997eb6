Dim i As Integer
For i = 1 To 5 Step 0.4
Next
