' OrvaMain1 (OrvaMain) main control
OrvaMain1.EnableExceptions = True
OrvaMain1.AngleUnit = 9
