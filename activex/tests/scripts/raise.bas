' OrvaMain1 (OrvaMain) main control
Dim sngAngle As Single
OrvaMain1.EnableExceptions = True
OrvaMain1.TraceMode = ySilent
OrvaMain1.AngleUnit = yDegrees
sngAngle = 3.14159265
OrvaMain1.FromRadians sngAngle
Debug.Print sngAngle
OrvaMain1.AngleUnit = 9
