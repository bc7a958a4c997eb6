For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
For i = 1 To 1
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
Next
