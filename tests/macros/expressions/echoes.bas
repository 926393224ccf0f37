' What an Echo hears each time it is read.
Public heard As String
