// The editor while a macro is paused, driven by the user's keys and clicks.
#include <doctest.h>

#include "tests/ide/user/user_input.h"

using namespace user;

namespace {

constexpr int kImmediatePane = 102;

const wchar_t kPausingMacro[] = L"Sub Main\r\n"
                                L"\tDim total As Long\r\n"
                                L"\ttotal = 5\r\n"
                                L"\tDebug.Print \"first\"\r\n"
                                L"\tDebug.Print total\r\n"
                                L"End Sub\r\n";
constexpr int kBreakLine = 5;

bool Paused(const Editor& editor) { return SendMessageW(editor.window, JMM_PAUSED, 0, 0) != 0; }

void RunToBreakpoint(const Editor& editor)
{
    editor.SetText(kPausingMacro);
    editor.Caret(kBreakLine, 1);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(test::PumpUntil([&] { return Paused(editor); }));
    Settle();
}

void EndRun(const Editor& editor)
{
    editor.Command(JM_CMD_END);
    test::PumpUntil([&] { return SendMessageW(editor.window, JMM_RUNNING, 0, 0) == 0; });
}

} // namespace

TEST_CASE("Quick Watch writes its line after the Immediate pane's output, whatever the user selected there")
{
    Editor editor;
    REQUIRE(editor.window);
    RunToBreakpoint(editor);
    const HWND immediate = GetDlgItem(editor.window, kImmediatePane);
    REQUIRE(Shown(WindowText(immediate)) == "first\\r\\n");

    // The user selects all of the pane's text, from its first line down to its end.
    Click(immediate, POINT{6, 4});
    Press(VK_END, true, true);
    Settle();
    // Then asks for the value of the word before the caret in the code.
    const std::wstring line = editor.LineText(kBreakLine);
    POINT after = editor.CharPoint(kBreakLine, static_cast<int>(line.size()));
    after.x += editor.CharWidth();
    Click(editor.pane, after);
    Press(VK_F9, false, true);
    CHECK(test::PumpUntil([&] { return WindowText(immediate).find(L"->") != std::wstring::npos; }));
    Settle();
    CHECK(Shown(WindowText(immediate)) == "first\\r\\ntotal -> 5&\\r\\n");
    Picture(editor, "quick_watch");

    // A second look goes below the first.
    Press(VK_F9, false, true);
    test::PumpUntil([&] { return WindowText(immediate).size() > 25; });
    Settle();
    CHECK(Shown(WindowText(immediate)) == "first\\r\\ntotal -> 5&\\r\\ntotal -> 5&\\r\\n");
    EndRun(editor);
}
