Dim a(1E300) As Long
