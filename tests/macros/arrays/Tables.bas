' Public arrays of a used module, whose bounds begin at 1.
Option Base 1
Public counts(4) As Long
Public marks() As Boolean
Public levels(3) As Byte

Sub Grow(ByVal size As Long)
    ReDim Preserve marks(size)
End Sub
