Sub Main
    Debug.Print Command
End Sub

Function Twice(number)
    Twice = 2 * number
End Function
