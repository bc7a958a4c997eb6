For i = 1 To 2 Step 1E-300
x = i
Next
