' OrvaMain1 (OrvaMain) main control
Dim sngA As Single
OrvaMain1.EnableExceptions = False
OrvaMain1.TraceMode = 0
OrvaMain1.AngleUnit = 2
sngA = 1.5
OrvaMain1.FromRadians sngA
OrvaMain1.AngleUnit = 7
Debug.Print OrvaMain1.Error & " " & OrvaMain1.ErrorText
