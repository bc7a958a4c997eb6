' A form's module reading a Data Matrix symbol with the matrix-code control.
' YBW8Image1 (YBW8Image) the symbol, YMatrixCode1 (YMatrixCode) the reader
Dim text As String
YBW8Image1.Load "SYMBOL_FILE"
YMatrixCode1.SymbolSize = yMxcSize32
YMatrixCode1.Contrast = yMxcBlackOnWhite
YMatrixCode1.SetCellPitch 8, 8
YMatrixCode1.ReadSymbol YBW8Image1.Object, text
YBW8Image1.Title = text & "," & CStr(YMatrixCode1.OverallGrade)
