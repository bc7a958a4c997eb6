Dim x
If x = 0 Then
x = 1
ElseIf x = 1 Then
