Public Const Scratch = "scratch"

' The bytes of the scratch file in hexadecimal; the file is deleted.
Function Contents() As String
    Dim b As Byte
    Open Scratch For Binary As #99
    For i = 1 To LOF(99)
        Get #99, , b
        Contents = Contents & Right("0" & Hex(b), 2)
    Next
    Close #99
    Kill Scratch
End Function

Sub Prepare(bytes As String)
    Dim b As Byte
    Open Scratch For Output As #99 : Close #99
    Open Scratch For Binary As #99
    For i = 1 To Len(bytes) Step 2
        b = Val("&H" & Mid(bytes, i, 2))
        Put #99, , b
    Next
    Close #99
End Sub
