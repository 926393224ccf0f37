// What a run shows while it goes: its output at the end of the Immediate pane, "Running..." in the status bar, and
// the editor brought forward when the run stops at a breakpoint.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

#include <string>
#include <vector>

using namespace debugging;

namespace {

HWND g_editor = nullptr;
std::vector<std::wstring> g_statusWhilePrinting;
std::vector<int> g_hostCommands;
std::vector<int> g_notifications;

void __stdcall ReadStatusWhilePrinting(HWND, LPCWSTR)
{
    g_statusWhilePrinting.push_back(WindowText(GetDlgItem(g_editor, kStatusBar)));
}

BOOL __stdcall RecordCommand(HWND, int command)
{
    g_hostCommands.push_back(command);
    return FALSE;
}

int __stdcall RecordNotification(HWND, int code)
{
    g_notifications.push_back(code);
    return 0;
}

bool Contains(const std::vector<int>& values, int wanted)
{
    for (int value : values)
        if (value == wanted) return true;
    return false;
}

void RunToEnd(const Editor& editor)
{
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
}

} // namespace

TEST_CASE("a run's output goes after the Immediate pane's text, and a line too long for the pane is cut, not lost")
{
    Editor editor;
    REQUIRE(editor.window);
    const HWND immediate = editor.Pane(kImmediate);
    editor.SetText(L"Sub Main\r\n\tDebug.Print \"out\"\r\nEnd Sub\r\n");
    RunToEnd(editor);
    RunToEnd(editor);
    REQUIRE(Narrow(editor.PaneText(kImmediate)) == "out\\r\\nout\\r\\n");

    // The user left the caret on the first line, with a word selected.
    SendMessageW(immediate, EM_SETSEL, 0, 2);
    RunToEnd(editor);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "out\\r\\nout\\r\\nout\\r\\n");

    const int limit = static_cast<int>(SendMessageW(immediate, EM_GETLIMITTEXT, 0, 0));
    REQUIRE(limit == 100000);
    // The line alone is more than the pane holds: what fits of it stays, marked as cut, between the output before
    // and after it.
    editor.SetText(L"Sub Main\r\n\tDebug.Print \"first\"\r\n\tDebug.Print String(100001, \"x\")\r\n"
                   L"\tDebug.Print \"after\"\r\nEnd Sub\r\n");
    RunToEnd(editor);
    const std::wstring text = editor.PaneText(kImmediate);
    const std::wstring before = L"out\r\nout\r\nout\r\nfirst\r\n";
    REQUIRE(text.starts_with(before));
    CHECK(text.ends_with(L"\r\nafter\r\n"));
    CHECK(static_cast<int>(text.size()) <= limit);
    // The note has a line of its own, where the pane can show it.
    const size_t marker = text.find(L"\r\n ... (line cut");
    REQUIRE(marker != std::wstring::npos);
    CHECK(text.find_first_not_of(L'x', before.size()) == marker);
    CHECK(marker - before.size() > 40000);
}

TEST_CASE("while a macro runs the status bar says so, and a breakpoint brings the editor forward through the host")
{
    Editor editor;
    REQUIRE(editor.window);
    g_editor = editor.window;
    g_statusWhilePrinting.clear();
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(ReadStatusWhilePrinting));
    editor.SetText(L"Sub Main\r\n\tDebug.Print 1\r\n\tDebug.Print 2\r\nEnd Sub\r\n");
    RunToEnd(editor);
    REQUIRE(g_statusWhilePrinting.size() == 2);
    CHECK(Narrow(g_statusWhilePrinting[0]) == "Running...");
    CHECK(Narrow(g_statusWhilePrinting[1]) == "Running...");
    CHECK(Narrow(WindowText(editor.Pane(kStatusBar))) == "Idle.");

    g_hostCommands.clear();
    g_notifications.clear();
    editor.S(JMM_COMMANDCALLBACK, 0, reinterpret_cast<LPARAM>(RecordCommand));
    editor.S(JMM_NOTIFYCALLBACK, 0, reinterpret_cast<LPARAM>(RecordNotification));
    editor.SetCaret(kCode, 3);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    CHECK(Contains(g_hostCommands, JM_CMD_ACTIVATE));
    CHECK(Contains(g_notifications, JM_NOTIFY_BRINGFORWARD));
    CHECK(Narrow(WindowText(editor.Pane(kStatusBar))) == "Paused.");
    editor.Command(JM_CMD_END);
    editor.WaitUntil([&] { return !editor.Running(); });
    editor.S(JMM_COMMANDCALLBACK, 0, LPARAM{0});
    editor.S(JMM_NOTIFYCALLBACK, 0, LPARAM{0});
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, LPARAM{0});
}

TEST_CASE("what tracing writes during a run also goes to the end of the Immediate pane")
{
    Editor editor;
    REQUIRE(editor.window);
    const HWND immediate = editor.Pane(kImmediate);
    editor.SetText(L"Sub Main\r\n\tDebug.Print 1\r\n\tDebug.Print 2\r\nEnd Sub\r\n");
    editor.SetCaret(kCode, 3);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    EnterLine(immediate, L"Trace");
    Settle();
    // The user goes back to the top of the pane; the stack line's diagnostics and the run's end come after it all.
    SendMessageW(immediate, EM_SETSEL, 0, 0);
    ClickLine(editor.Pane(kStack), 1);
    Settle();
    SendMessageW(immediate, EM_SETSEL, 0, 0);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    const std::wstring text = editor.PaneText(kImmediate);
    CAPTURE(Narrow(text));
    CHECK(text.starts_with(L" 1\r\n"));
    const size_t on = text.find(L"TRACE ON\r\n"), diagnostics = text.find(L"HighlightStackLine(1)");
    CHECK(on != std::wstring::npos);
    CHECK(diagnostics > on);
    CHECK(diagnostics != std::wstring::npos);
    CHECK(text.ends_with(L" 2\r\nTRACE OFF\r\n"));
}
