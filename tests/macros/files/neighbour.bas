Function ModeSeenByNeighbour(number)
    On Error Resume Next
    ModeSeenByNeighbour = FileAttr(number)
    If Err.Number Then ModeSeenByNeighbour = Err.Number
End Function
