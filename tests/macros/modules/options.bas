Option Base 1
Option Compare Text
DefStr A-Z

Public Type Shared1
    n As Long
End Type

Public Const Answer = 42
Public Calls As Long
Private Secret

Private Sub Main
    Debug.Print "options ready"
End Sub

Public Function Describe() As String
    Dim a(3) As Long, untyped
    Calls = Calls + 1
    Describe = LBound(a) & ("a" = "A") & TypeName(untyped)
End Function
