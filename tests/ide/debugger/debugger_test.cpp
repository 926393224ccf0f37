// Debugging in the editor window as a host drives it: breakpoints, pausing, the Stack, Immediate and Watch panes,
// and resuming.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

#include <algorithm>

using namespace debugging;

namespace {

const wchar_t kTwoPrints[] = L"Sub Main\r\n\tDebug.Print \"one\"\r\n\tDebug.Print \"two\"\r\nEnd Sub\r\n";

} // namespace

TEST_CASE("a marked line pauses the run there, the Stack pane shows it, and resuming prints the rest")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(kTwoPrints);
    editor.SetCaret(kCode, 3);
    editor.Command(JM_CMD_TOGGLEBREAK);
    Settle();

    // The same command starts a run here and resumes the paused one below.
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    // Each Stack line reads depth, module, line number and statement. The marked statement is
    // listed but has not run yet, so "two" is still missing from the Immediate pane. Narrow writes
    // CR and LF as visible \r and \n.
    CHECK(Narrow(editor.PaneText(kStack)) == "1: [Macro1#  3] Debug.Print \"two\"\\r\\n");
    // The code pane refuses typing while the run is paused; the last check expects the style bit
    // to be gone once the run has ended.
    CHECK((GetWindowLongW(editor.Pane(kCode), GWL_STYLE) & ES_READONLY) != 0);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "one\\r\\n");

    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    CHECK(Narrow(editor.PaneText(kImmediate)) == "one\\r\\ntwo\\r\\n");
    CHECK((GetWindowLongW(editor.Pane(kCode), GWL_STYLE) & ES_READONLY) == 0);
}

TEST_CASE("paused in a nested call, the Immediate pane reads and sets values and the Stack pane chooses the scope")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tDim x\r\n\tx = 7\r\n\tDebug.Print Inner(3)\r\nEnd Sub\r\n"
                   L"Function Inner(x)\r\n\tInner = x * 2\r\nEnd Function\r\n");
    editor.SetCaret(kCode, 7);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    const std::wstring stack = editor.PaneText(kStack);
    CHECK(Narrow(stack) == "1: [Macro1#  4] Debug.Print Inner(3&)\\r\\n2: [Macro1#  7] Inner = x * 2&\\r\\n");

    const HWND immediate = editor.Pane(kImmediate);
    EnterLine(immediate, L"?x");
    Settle();
    CHECK(Narrow(editor.PaneText(kImmediate)) == "?x\\r\\n3&\\r\\n");

    // An assignment runs in the frame the Stack pane shows; the Watch pane evaluates there too.
    EnterLine(immediate, L"x = 5");
    Settle();
    EnterLine(editor.Pane(kWatch), L"x");
    Settle();
    // The leading 2 is the depth of Inner in the Stack pane, and the 5 shows that the assignment
    // above took effect in that frame.
    CHECK(Narrow(editor.PaneText(kWatch)).find("2: x -> 5") == 0);

    // The engine shows a Long as the literal it would write; the outer frame has its own x.
    ClickLine(editor.Pane(kStack), 1);
    Settle();
    EnterLine(immediate, L"?x");
    Settle();
    const std::wstring text = editor.PaneText(kImmediate);
    // The pane still holds the first "?x" with its 3&, so the search runs from the end to find the
    // newest answer. A 7 here also shows that "x = 5" left Main's own x alone.
    CHECK(Narrow(text.substr(text.rfind(L"?x"))) == "?x\\r\\n7&\\r\\n");

    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    // Inner returns 5 * 2 = 10; without the assignment it would have been 3 * 2 = 6. Only the end
    // of the line is searched for, because a printed number may have a space before it.
    CHECK(editor.PaneText(kImmediate).find(L"10\r\n") != std::wstring::npos);
}

TEST_CASE("the edited text runs, not the file, and a mark on a comment is dropped with a message")
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"kvb_debugger_disk.kvb";
    const char disk[] = "Sub Main\r\n\tDebug.Print \"disk\"\r\nEnd Sub\r\n";
    // CREATE_ALWAYS replaces a file left behind by a run that stopped at a REQUIRE. The share mode
    // of 0 keeps others from opening the file until the handle is closed, so it must be closed
    // before the editor loads it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The size less one leaves the terminating NUL out of the file.
    WriteFile(file, disk, sizeof disk - 1, &written, nullptr);
    CloseHandle(file);

    Editor editor;
    REQUIRE(editor.window);
    REQUIRE(editor.S(JMM_MACROFILE, 1, path.c_str()) == 0);
    // This replaces the loaded text in the editor only. The file keeps printing "disk", so the
    // output tells which of the two texts ran.
    editor.SetText(L"Sub Main\r\n\t' a comment\r\n\tDebug.Print \"edited\"\r\nEnd Sub\r\n");
    editor.SetCaret(kCode, 2);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    // The refused mark pauses the run at its start, so that the user sees the message before anything runs.
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    CHECK(editor.PaneText(kStatusBar).find(L"Break point not set.") != std::wstring::npos);
    CHECK(editor.PaneText(kImmediate).empty());
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    CHECK(Narrow(editor.PaneText(kImmediate)) == "edited\\r\\n");
    DeleteFileW(path.c_str());
}

TEST_CASE("replies of any shape from the host's side are read without harm")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(kTwoPrints);
    const std::wstring megabyte(1 << 20, L'x');
    // Replies that are empty, cut off, missing fields or unknown, and numbers out of range: a
    // negative line, the largest 32-bit value, and a depth that 32 bits cannot hold.
    const std::wstring replies[] = {
        L"",
        L"!",
        L"!state",
        L"!STATE\r\nPaused=1\r\nDepth=99999999999",
        L"!nonsense\r\n",
        L"!break \"nowhere\"\r\nLineNum=-5\r\nOnOff=7",
        L"!break \"?A1\"\r\nLineNum=2147483647\r\nOnOff=1\r\n",
        L"!breaks\r\n?A1|x|3|99999|",
        L"!breaks\r\n?A1|2|3\r\n",
        L"!get\r\nExpr=x\r\nValue=" + megabyte,
        L"!watch\r\n" + megabyte,
        L"!loaded\r\n|\r\n",
        L"!notify_pause\r\n1: [",
        L"!notify_resume",
        L"!notify_end",
        L"!queued TRUE",
        L"!state\r\nIsActive=1",
        L"!queued false",
        L"!read \"?A1\"",
        L"!stack\r\n1: [x|y|z#zz] w\r\n",
        L"!call\r\nDesc=",
        L">AutoCompletion",
        L"<ParameterInfo",
    };
    for (const std::wstring& reply : replies) {
        // Only the first 40 characters are captured, so that a failure does not print a megabyte.
        CAPTURE(Narrow(reply.substr(0, 40)));
        editor.S(JMM_ACTION, static_cast<WPARAM>(-3), reply.c_str());
        Settle(20);
        REQUIRE(IsWindow(editor.window));
    }
    // An Immediate line of a megabyte is read up to what a line holds and evaluated.
    // A long Immediate line is read up to what a line holds and evaluated; a megabyte the pane does not take.
    const HWND immediate = editor.Pane(kImmediate);
    EnterLine(immediate, (L"?" + megabyte).c_str());
    Settle();
    // 70000 is more than a 16-bit count can hold (65535), which is the limit of the size that
    // EM_GETLINE takes.
    const std::wstring longLine(70000, L'x');
    EnterLine(immediate, (L"?" + longLine).c_str());
    Settle();
    const std::wstring text = editor.PaneText(kImmediate);
    CHECK(text.find(L"?" + longLine + L"\r\n") != std::wstring::npos);
    // The 3 stands for "?", CR and LF, so the pane must hold more than the entered line itself.
    CHECK(text.size() > longLine.size() + 3);
    REQUIRE(IsWindow(editor.window));

    // Only the editor's own id is taken outside remote mode.
    CHECK(editor.S(JMM_ACTION, 7, L"!notify_end") == 1);
    CHECK(editor.S(JMM_ACTION, static_cast<WPARAM>(-3), L"!notify_end") == 0);
}

TEST_CASE("with a reference line hidden above the code, marks and errors land on the lines the sheet shows")
{
    Editor editor;
    REQUIRE(editor.window);
    const std::wstring reference =
        L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\r\n";
    const std::wstring code = L"Sub Main\r\n\tDim x\r\n\tDebug.Print 1\r\n\tDebug.Print 1 / x\r\nEnd Sub\r\n";
    editor.SetText((reference + code).c_str());
    REQUIRE(editor.S(JMM_HIDDENLINES) == 1);
    const auto caretLine = [&] {
        // With -1, EM_LINEFROMCHAR gives the line of the caret, or of the start of a selection,
        // counted from 0. Adding 1 makes it comparable with the lines given to SetCaret.
        return static_cast<int>(SendMessageW(editor.Pane(kCode), EM_LINEFROMCHAR, -1, 0)) + 1;
    };
    const auto erred = [&] { return editor.PaneText(kStatusBar).find(L"Divide by zero.") != std::wstring::npos; };

    editor.SetCaret(kCode, 3);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    CHECK(Narrow(editor.PaneText(kStack)) == "1: [Macro1#  4] Debug.Print 1&\\r\\n");
    CHECK(caretLine() == 3);
    editor.SetCaret(kCode, 1);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil(erred));
    CHECK(caretLine() == 4);
    // The error leaves the run unfinished, so it has to be ended before the text is replaced.
    editor.Command(JM_CMD_END);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));

    // A line inserted above moves the error's line with it.
    editor.SetText((reference + L"\r\n" + code).c_str());
    // The condition only looks for the message in the status bar. The old message must go first,
    // or the wait could succeed before the new run gets to its error.
    editor.S(JMM_STATUSTEXTPUT, static_cast<WPARAM>(-1), LPARAM{0});
    editor.SetCaret(kCode, 1);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil(erred));
    CHECK(caretLine() == 5);
    editor.Command(JM_CMD_END);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
}

TEST_CASE("in a class file with a header and a reference line, a mark and an error land on the lines shown, also below "
          "lines inserted above")
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"kvb_debugger_thing.cls";
    const char classText[] = "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\nAttribute VB_Name = \"Thing\"\r\n"
                             "'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\r\n"
                             "Sub Go()\r\n\tDim x\r\n\tDebug.Print 1\r\n\tDebug.Print 1 / x\r\nEnd Sub\r\n";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, classText, sizeof classText - 1, &written, nullptr);
    CloseHandle(file);

    Editor editor(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    REQUIRE(editor.S(JMM_MACROFILE, 1, path.c_str()) == 0);
    const LRESULT hidden = editor.S(JMM_HIDDENLINES);
    CHECK(hidden == 6); // the header block, its Attribute line and the reference line
    const auto caretLine = [&] {
        return static_cast<int>(SendMessageW(editor.Pane(kCode), EM_LINEFROMCHAR, -1, 0)) + 1;
    };
    // Two lines inserted above the code, and not saved, move everything below them.
    editor.S(JMM_SELSTARTPUT, 0, LPARAM{0});
    // The shown lines are now the two comments, Sub Go on 3, Dim on 4, the first print on 5 and
    // the division on 6.
    REQUIRE(editor.S(JMM_SELTEXTPUT, 0, L"' one\r\n' two\r\n") == 0);
    editor.SetCaret(kCode, 5);
    editor.Command(JM_CMD_TOGGLEBREAK);

    // The macro goes into a sheet of its own, so the class stays open with its unsaved lines and
    // its mark.
    editor.Command(JM_CMD_NEW);
    editor.SetText((L"'#Uses \"" + path + L"\"\r\nSub Main\r\n\tDim t As New Thing\r\n\tt.Go\r\nEnd Sub\r\n").c_str());
    editor.Command(JM_CMD_RUN);
    const bool paused = editor.WaitUntil([&] { return editor.Paused(); });
    // The result of the wait is kept in a variable so that this text is gathered after the wait
    // and before the REQUIRE that may fail.
    INFO(Narrow(editor.PaneText(kStatusBar) + L" | " + editor.PaneText(kStack)));
    REQUIRE(paused);
    // 5 shown plus 6 hidden lines give 11. The pane pads the number to three places, hence the
    // single space before it.
    CHECK(editor.PaneText(kStack).find(L"# " + std::to_wstring(5 + hidden) + L"] Debug.Print 1&") !=
          std::wstring::npos);
    CHECK(caretLine() == 5);

    // The Loaded pane lists both modules; a click on one shows its sheet.
    editor.Command(JM_CMD_LOADEDPANE);
    Settle();
    const std::wstring loaded = editor.PaneText(kLoaded);
    INFO(Narrow(loaded));
    CHECK(std::count(loaded.begin(), loaded.end(), L'\n') == 2);
    // The pause brought the class sheet to the front, so the first click must lead away from it
    // and the second back to it.
    const LRESULT classSheet = editor.S(JMM_CURRENTSHEET);
    const int macroLine = loaded.find(L"thing") < loaded.find(L'\n') ? 2 : 1;
    ClickLine(editor.Pane(kLoaded), macroLine);
    Settle();
    CHECK(editor.S(JMM_CURRENTSHEET) != classSheet);
    ClickLine(editor.Pane(kLoaded), 3 - macroLine);
    Settle();
    CHECK(editor.S(JMM_CURRENTSHEET) == classSheet);

    editor.Command(JM_CMD_RUN);
    REQUIRE(
        editor.WaitUntil([&] { return editor.PaneText(kStatusBar).find(L"Divide by zero.") != std::wstring::npos; }));
    CHECK(caretLine() == 6);
    // The failing statement is the execution line, written in its own colour, and no other line is.
    editor.S(JMM_COLORPUT, 4, RGB(255, 0, 255));
    CHECK(LinesPaintedIn(editor.Pane(kCode), RGB(255, 0, 255)) == std::vector<int>{6});
    editor.Command(JM_CMD_END);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    DeleteFileW(path.c_str());
}
