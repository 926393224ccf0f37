Sub Main
    Debug.Print "inner " & Command
    If Command = "end" Then End
    If Command = "fail" Then Err.Raise 80
    If Command = "all" Then Exit All
    Debug.Print "inner done"
End Sub
