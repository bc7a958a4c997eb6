' OrvaMain1 (OrvaMain) main control
Dim sngAngle As Single
OrvaMain1.EnableExceptions = True
OrvaMain1.TraceMode = 0
OrvaMain1.AngleUnit = 2
sngAngle = 3.14159265
OrvaMain1.FromRadians sngAngle
Debug.Print sngAngle
OrvaMain1.AngleUnit = 9
