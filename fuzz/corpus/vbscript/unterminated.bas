x = (1 + (2
y = "abc
For i = 1 To 3
