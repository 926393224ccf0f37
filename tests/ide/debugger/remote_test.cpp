// Two editors joined by their host: one drives a synchronized code unit, the other is its remote front end, and
// every debugger text between them travels through the host's callbacks and its JMM_ACTION messages.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

using namespace debugging;

namespace {

// Routes debugger text between two editor windows in one process and checks what each side then
// shows. A command given to the remote editor leaves through its callback, reaches the local
// editor as a JMM_ACTION message, and the reply comes back the same way. The callbacks find their
// target through the two window handles below, so a test sets these before it registers a
// callback. Other tests use a bare host or a single editor and record the texts instead of
// delivering them. Globals keep their values between tests, so each test sets or clears those it
// uses.
HWND localEditor = nullptr;
HWND remoteEditor = nullptr;

// The host's transport: whatever one side hands it goes to the other, with its id.
void __stdcall FromLocal(HWND, LPCWSTR text, long id)
{
    // SendMessageW returns only once the receiver has handled the message, so the text pointer
    // need not outlive this call.
    SendMessageW(remoteEditor, JMM_ACTION, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(text));
}
void __stdcall FromRemote(HWND, LPCWSTR text, long id)
{
    SendMessageW(localEditor, JMM_ACTION, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(text));
}

} // namespace

TEST_CASE("a remote editor shows the synchronized editor's module, sets its marks and pauses its run")
{
    Editor local;
    Editor remote;
    REQUIRE(local.window);
    REQUIRE(remote.window);
    localEditor = local.window;
    remoteEditor = remote.window;
    local.SetText(
        L"Sub Main\r\n\tDebug.Print \"one\"\r\n\tDebug.Print \"two\"\r\n\tDebug.Print \"three\"\r\nEnd Sub\r\n");
    auto* unit = reinterpret_cast<_CodeUnit*>(local.S(JMM_CODEUNIT));
    REQUIRE(unit);
    CU_Special(unit, 17, 1); // synchronized: its commands are queued for its own thread
    local.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(FromLocal));
    remote.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(FromRemote));

    // Both callbacks are registered by now, so what the remote side asks for has a way out and the
    // answer a way back.
    CHECK(remote.S(JMM_REMOTEPUT, 0, LPARAM{1}) == 0);
    remote.WaitUntil([&] { return FileText(remote).find(L"two") != std::wstring::npos; });
    CHECK(Narrow(FileText(remote)) == Narrow(FileText(local)));
    CHECK((GetWindowLongW(remote.Pane(kCode), GWL_STYLE) & ES_READONLY) != 0);

    // A mark set remotely is the engine's, and both editors show it.
    remote.SetCaret(kCode, 3);
    remote.Command(JM_CMD_TOGGLEBREAK);
    Settle(300);
    remote.Command(JM_CMD_RUN);
    REQUIRE(local.WaitUntil([&] { return local.Paused(); }));
    Settle(500);
    CHECK(Narrow(local.PaneText(kImmediate)) == "one\\r\\n");
    CHECK(Narrow(remote.PaneText(kStack)) == "1: [Macro1#  3] Debug.Print \"two\"\\r\\n");

    // A step from the remote side runs one statement of the local run, and both editors follow.
    remote.Command(JM_CMD_STEPINTO);
    // Paused alone could still be true from the stop before the step, so the wait also asks for
    // the new output.
    REQUIRE(local.WaitUntil([&] { return local.PaneText(kImmediate) == L"one\r\ntwo\r\n" && local.Paused(); }));
    Settle(500);
    CHECK(Narrow(remote.PaneText(kStack)) == "1: [Macro1#  4] Debug.Print \"three\"\\r\\n");
    CHECK(Narrow(local.PaneText(kStack)) == "1: [Macro1#  4] Debug.Print \"three\"\\r\\n");

    // Held replies wait for the host's release, then arrive in order.
    SendMessageW(remote.window, JMM_ACTION, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(L"!queued true"));
    remote.Command(JM_CMD_RUN);
    REQUIRE(local.WaitUntil([&] { return !local.Running(); }));
    CHECK(Narrow(remote.PaneText(kStack)) == "1: [Macro1#  4] Debug.Print \"three\"\\r\\n");
    SendMessageW(remote.window, JMM_ACTION, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(L"!queued false"));
    Settle(500);
    CHECK(remote.PaneText(kStack).find(L"Debug.Print") == std::wstring::npos);
    CHECK(Narrow(local.PaneText(kImmediate)) == "one\\r\\ntwo\\r\\nthree\\r\\n");
    unit->Release();
}

TEST_CASE("a mark a remote front end sets on a module that is not loaded waits in the engine until it runs")
{
    test::Host host;
    host.modules["main"] = "Sub Main\n\tDebug.Print 1\n\tDebug.Print 2\nEnd Sub\n";
    CU_Special(host, 15, 1); // the engine keeps marks of modules that are not loaded, as for a remote editor
    CU_ActionW(host, L"break 3 1 \"main\"", -1);
    // Calling back() on an empty vector is undefined, so a missing reply has to end the test here.
    REQUIRE(!host.replies.empty());
    CHECK(host.replies.back().find("OnOff=1") != std::string::npos);
    CU_ActionW(host, L"run \"main\"", -1);
    // Idle also ends the wait: if the mark is missed, the run finishes and the checks below report
    // it, without waiting for a pause that cannot come.
    test::PumpUntil([&] { return CU_Paused(host) != 0 || CU_IsIdle(host) != 0; });
    CHECK(CU_Paused(host) != 0);
    CHECK(CU_LineNum(host) == 3);
    CHECK(host.TakeOutput().find('2') == std::string::npos);
    CU_ActionW(host, L"end \"main\"", -1);
}

namespace {
std::vector<std::wstring> sentTexts;
// Copies each text, since the pointer is only known to be good during the call; null is stored as
// an empty string.
void __stdcall Capture(HWND, LPCWSTR text, long) { sentTexts.emplace_back(text ? text : L""); }
} // namespace

TEST_CASE("set next statement always names a stack frame, even before one was chosen")
{
    Editor editor;
    REQUIRE(editor.window);
    sentTexts.clear();
    editor.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(Capture));
    CHECK(editor.S(JMM_REMOTEPUT, 0, LPARAM{1}) == 0);
    Settle();
    // The remote engine stands paused; no Stack pane line has been chosen yet.
    editor.S(JMM_ACTION, static_cast<WPARAM>(-2), L"!state\r\nIsStopped=1\r\nPaused=1\r\nMacroLoaded=1\r\n");
    Settle();
    editor.SetCaret(kCode, 1);
    editor.Command(JM_CMD_SETNEXTSTATEMENT);
    Settle();
    std::wstring jump;
    // The last match wins, so if several jump commands were sent, the newest is checked.
    for (const std::wstring& text : sentTexts)
        if (text.rfind(L"jump ", 0) == 0) jump = text;
    std::wstring all;
    for (const std::wstring& text : sentTexts) all += text + L" | ";
    INFO(Narrow(all));
    // Only the start is compared: two numbers and the opening quote of a name, whatever that name
    // is.
    CHECK(Narrow(jump).rfind("jump 1 1 \"", 0) == 0);
}

TEST_CASE("a remote front end reads the completion list and the parameter information the editor shows")
{
    Editor editor;
    REQUIRE(editor.window);
    sentTexts.clear();
    editor.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(Capture));
    // Takes the newest captured text without waiting, so it relies on the reply being sent before
    // the message returns.
    const auto ask = [&](const wchar_t* query) {
        editor.S(JMM_ACTION, static_cast<WPARAM>(-3), query);
        return sentTexts.empty() ? std::wstring() : sentTexts.back();
    };
    // With no list open the reply is its heading line alone.
    CHECK(Narrow(ask(L">AutoCompletion")) == "<AutoCompletion\\r\\n");

    editor.SetText(L"Sub Main\r\n\tD\r\nEnd Sub\r\n");
    SetFocus(editor.Pane(kCode));
    editor.SetCaret(kCode, 2, 2);
    editor.Command(JM_CMD_COMPLETEWORD);
    Settle();
    const std::wstring list = ask(L">AutoCompletion");
    INFO(Narrow(list.substr(0, 120)));
    CHECK(list.rfind(L"<AutoCompletion\r\nSelected=", 0) == 0);
    // Entries are numbered from 0, so finding 0 and 1 proves at least two.
    CHECK(list.find(L"\r\n0=") != std::wstring::npos);
    CHECK(list.find(L"\r\n1=") != std::wstring::npos);

    editor.SetText(L"Sub Main\r\n\tMsgBox \r\nEnd Sub\r\n");
    editor.SetCaret(kCode, 2, 8);
    editor.Command(JM_CMD_PARAMETERINFO);
    Settle();
    const std::wstring info = ask(L">ParameterInfo");
    INFO(Narrow(info));
    CHECK(info.rfind(L"<ParameterInfo\r\nIndex=", 0) == 0);
    CHECK(info.find(L"\r\nData=") != std::wstring::npos);
    // An unknown query gets the same bare heading as an empty one.
    CHECK(Narrow(ask(L">Nothing")) == "<Nothing\\r\\n");
}

namespace {
// -1 means the dialog has not been read yet; 0 or more is its entry count and ends both the timer
// and the wait.
LRESULT listedEntries = -1;
// Called for each top-level window of the thread: TRUE goes on to the next, FALSE stops once the
// dialog is found.
BOOL CALLBACK ReadOpenDialog(HWND window, LPARAM)
{
    HWND list = GetDlgItem(window, 202); // the remote Open dialog's list of the engine's folder
    if (!IsWindowVisible(window) || !list) return TRUE;
    listedEntries = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // Posted, not sent, so the dialog closes from its own message loop after this enumeration has
    // returned.
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
}
void CALLBACK CloseOpenDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), ReadOpenDialog, 0);
    // Until the dialog has been read the timer stays alive, and the next tick tries again.
    if (listedEntries >= 0) KillTimer(nullptr, timer);
}
} // namespace

TEST_CASE("a remote editor's Open dialog lists the folder of the engine's side")
{
    Editor local;
    Editor remote(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_FILECOMMANDS | JM_STYLE_SHEETTABS);
    REQUIRE(local.window);
    REQUIRE(remote.window);
    localEditor = local.window;
    remoteEditor = remote.window;
    auto* unit = reinterpret_cast<_CodeUnit*>(local.S(JMM_CODEUNIT));
    REQUIRE(unit);
    CU_Special(unit, 17, 1);
    local.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(FromLocal));
    remote.S(JMM_CALLBACK, JM_CALLBACK_DEBUGGERTEXT, reinterpret_cast<LPARAM>(FromRemote));
    REQUIRE(remote.S(JMM_REMOTEPUT, 0, LPARAM{1}) == 0);
    Settle(300);

    OA_IgnoreDialogsSet(FALSE);
    listedEntries = -1;
    // Started before the command, because a modal dialog keeps the command from returning; its
    // message loop still dispatches the timer, which closes it.
    SetTimer(nullptr, 0, 400, CloseOpenDialog);
    remote.Command(JM_CMD_OPEN);
    remote.WaitUntil([&] { return listedEntries >= 0; });
    OA_IgnoreDialogsSet(TRUE);
    // An empty list would also end the wait, with 0, so the count is checked separately.
    CHECK(listedEntries > 0); // at least the drives
    unit->Release();
}
