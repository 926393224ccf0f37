// Debugging in the editor window as a host drives it: breakpoints, pausing, the Stack, Immediate and Watch panes,
// and resuming.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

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

    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
    const std::wstring stack = editor.PaneText(kStack);
    MESSAGE(Narrow(stack));
    CHECK(stack.find(L"1: [") == 0);
    CHECK(stack.find(L"#  3] Debug.Print \"two\"") != std::wstring::npos);
    CHECK((GetWindowLongW(editor.Pane(kCode), GWL_STYLE) & ES_READONLY) != 0);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "one\\r\\n");

    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    CHECK(Narrow(editor.PaneText(kImmediate)) == "one\\r\\ntwo\\r\\n");
    CHECK((GetWindowLongW(editor.Pane(kCode), GWL_STYLE) & ES_READONLY) == 0);
}
