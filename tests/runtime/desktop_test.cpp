// Built-ins that deal with other windows and programs.
#include "tests/runtime/user.h"

#include <doctest.h>

#include <filesystem>

using namespace test;

// Runs macros whose effects reach beyond their own output: keys typed into a window, a popup menu,
// the clipboard, and DDE with a second process. Each case compares all that the macro printed with
// one expected string, in which a number that is not negative starts with a space.
TEST_CASE("SendKeys types into the window that AppActivate has brought up")
{
    WindowedHost host;
    const HWND edit =
        CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, host.window.Get(), nullptr, nullptr, nullptr);
    host.Run("Sub Main\nAppActivate \"korvane TEST\"\nEnd Sub");
    // The focus is set after the activation, because a window that becomes active by default takes
    // the focus itself, and the keys would then miss the edit control.
    SetFocus(edit);
    // The faulty key string must type nothing, not even its valid start. The last one types AB,
    // goes back two places, puts x in front, and adds the Chinese character at the end.
    CHECK(host.Run(R"(Sub Main
        On Error Resume Next
        SendKeys "lost{Nonsense}"
        Debug.Print Err.Number
        AppActivate "No such window"
        Debug.Print Err.Number
        SendKeys "+(ab){Left 2}x{End}" & ChrW(&H4E2D), True
    End Sub)") == " 10111\n 10120\n");
    CHECK(PumpUntil([&] { return TextOfWindow(edit) == "xAB\u4E2D"; }));
}

TEST_CASE("a popup menu answers the offset of its item")
{
    WindowedHost host;
    // ShowPopupMenu blocks while the menu is open, so a timer that the menu's own message loop
    // dispatches has to press the key.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
        if (const HWND menu = FindWindowW(L"#32768", nullptr)) PostMessageW(menu, WM_CHAR, L'c', 0);
    });
    // The offset counts from the lower bound and includes the empty element: items(3) with a lower
    // bound of 1 gives 2.
    CHECK(host.Run(R"(Sub Main
        Dim items$(1 To 3)
        items(1) = "&a" : items(3) = "&c"
        Debug.Print ShowPopupMenu(items, 0, 10, 10)
    End Sub)") == " 2\n");
    KillTimer(nullptr, timer);
}

TEST_CASE("the clipboard")
{
    CHECK(Host().Run(R"(Sub Main
        Clipboard "caf" & ChrW(&H4E2D)
        Debug.Print Clipboard()
        Clipboard
        Debug.Print Len(Clipboard)
        Beep
        DoEvents
        On Error Resume Next
        x = Clipboard("x")
        Debug.Print Err.Number
    End Sub)") == "caf\u4E2D\n 0\n 10581\n");
}

TEST_CASE("DDE with a server that Shell has started")
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string server = std::filesystem::path(program).replace_filename("dde_server.exe").string();
    const std::string service = "KorvaneTest" + std::to_string(GetCurrentProcessId());

    // Shell returns before the service is registered, hence up to 200 attempts. "Silent" takes the
    // server a second, so a limit of 0.2 fails with 10133. With channel one still open, ten more
    // requests exceed the channels available, giving 10131. The final "quit" ends the server.
    CHECK(Host().Run("Const Server = \"" + server + "\", Service = \"" + service + R"("
    Sub Main
        On Error Resume Next
        Shell "no such program"
        Debug.Print Err.Number;
        Shell Server, 10
        Debug.Print Err.Number;
        Shell """" & Server & """ " & Service, 0
        For attempt = 1 To 200
            one = 0
            one = DDEInitiate(Service, "Topic")
            If one Then Exit For
            Wait 0.05
        Next
        On Error GoTo 0
        two = DDEInitiate(Service, "Topic")
        DDEPoke one, "Colour", "red"
        DDEPoke one, "Empty", ""
        DDEExecute two, "[Open]"
        Debug.Print one; two; DDERequest(two, "Colour"); DDERequest(one, "Command"); Len(DDERequest(one, "Empty"))

        On Error Resume Next
        x = DDERequest(one, "Unknown")
        Debug.Print Err.Number;
        DDEPoke one, "Silent", "late"
        x = DDERequest(two, "Silent", 0.2)
        Debug.Print Err.Number;
        ' The answer that comes too late is not taken for that of another request.
        Debug.Print DDERequest(one, "Colour"); DDERequest(two, "Command");
        DDETerminate two
        DDEExecute two, "closed"
        Debug.Print Err.Number;
        DDETerminate 11
        Debug.Print Err.Number;
        For i = 1 To 10
            x = DDEInitiate(Service, "Topic")
        Next
        Debug.Print Err.Number;
        DDETerminateAll
        Debug.Print DDEInitiate(Service, "Topic")
        DDEExecute 1, "quit"
    End Sub)") == " 10120 10150 1 2red[Open] 0\n 10135 10133red[Open] 10135 10132 10131 1\n");
}
