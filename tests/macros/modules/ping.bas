'#Uses "pong.bas"
Function Ping(n)
    If n > 0 Then Ping = "i" & Pong(n - 1)
End Function
