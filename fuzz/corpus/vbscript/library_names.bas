' OrvaMain1 (OrvaMain) main control
OrvaMain1.AngleUnit = yDegrees
OrvaMain1.TraceMode = ySilent
x = yGrades + yUKMiles + yWhiteness + yObjFeret
y = yMxcSizeECC200Unknown Or yOcrClass31
z = IntegerUndefined * sngPALGamma + SingleUndefined
OrvaMain1.AngleUnit = yRadians
