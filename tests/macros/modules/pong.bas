'#Uses "ping.bas"
Function Pong(n)
    If n > 0 Then Pong = "o" & Ping(n - 1)
End Function
