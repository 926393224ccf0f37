// Typing into a text area: Enter with indentation and block ends, pretty-listing of committed lines, Tab and
// Backspace to tab stops, the clipboard, and Enter in the Immediate pane.
#include "tests/ide/textarea/text_area_fixture.h"

#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/winutil/window_ref.h"

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

WString ClipboardText(HWND window)
{
    WString text;
    WindowRef(window).GetClipboardText(text);
    return text;
}

void TypeTab(AreaFixture& area, bool shift)
{
    SetModifiers(shift, false);
    SendMessageW(area.Area(), WM_CHAR, L'\t', 1);
    SetModifiers(false, false);
    Pump();
}

} // namespace

TEST_CASE("Enter indents, closes the blocks it opens and re-cases the lines it leaves")
{
    AreaFixture area;
    area.Type(L"sub main\nif x then\n");
    CHECK(Shown(area.Line(1)) == "Sub main");
    CHECK(Shown(area.Line(2)) == "\\tIf x Then");
    CHECK(Shown(area.Line(3)) == "\\t\\t");
    CHECK(Shown(area.Line(4)) == "\\tEnd If");
    CHECK(Shown(area.Line(5)) == "End Sub");
    CHECK(area.View().CaretLine() == 3);
    CHECK(area.View().CaretColumn() == 8);

    // The new line is typed into; leaving it re-cases it, and "endif" becomes "End If", which stands where its If
    // stands.
    area.Type(L"dim s as string ' as string");
    area.Key(VK_DOWN);
    CHECK(Shown(area.Line(3)) == "\\t\\tDim s As String ' as string");
    area.Caret(3, 0);
    area.Key(VK_END);
    area.Type(L"\nendif");
    area.Key(VK_UP);
    CHECK(Shown(area.Line(4)) == "\\tEnd If");
}

TEST_CASE("Enter adds no closer that is already there, and none after a continued line")
{
    struct Case {
        const wchar_t* text;
        int line;
        const char* newLine;
        int lineCount;
    };
    const Case cases[] = {
        {L"Sub A\r\n\tIf x Then\r\n\tEnd If\r\nEnd Sub\r\n", 2, "\\t\\t", 5},
        {L"Sub A\r\n\tIf a And _\r\nEnd Sub\r\n", 2, "\\t", 4},
        {L"Sub A\r\nEnd Sub\r\nSub B\r\nEnd Sub\r\n", 1, "\\t", 5},
    };
    for (const Case& c : cases) {
        CAPTURE(Shown(WString(c.text)));
        AreaFixture area;
        area.SetText(c.text);
        area.Caret(c.line, 0);
        area.Key(VK_END);
        area.Key(VK_RETURN);
        CHECK(Shown(area.Line(c.line + 1)) == c.newLine);
        CHECK(area.View().LineCount() == c.lineCount);
    }
}

TEST_CASE("Enter opens a Select Case with its first Case and its End Select")
{
    AreaFixture area;
    area.SetText(L"Sub A\r\n\tSelect Case x\r\nEnd Sub\r\n");
    area.Caret(2, 0);
    area.Key(VK_END);
    area.Key(VK_RETURN);
    CHECK(Shown(area.Line(3)) == "\\tCase ");
    CHECK(Shown(area.Line(4)) == "\\tEnd Select");
    CHECK(area.View().CaretColumn() == 9);
}

TEST_CASE("Shift+Tab and Backspace go back to the previous tab stop, but not into text")
{
    struct Case {
        const wchar_t* text;
        int column;
        bool backspace;
        const char* after;
    };
    const Case cases[] = {
        {L"          x", 10, false, "        x"},
        {L"        a  b", 10, false, "        a b"},
        {L"      x", 6, true, "    x"},
        {L"  ab", 4, true, "  a"},
    };
    for (const Case& c : cases) {
        CAPTURE(Shown(WString(c.text)));
        AreaFixture area;
        area.SetText(c.text);
        area.Caret(1, c.column);
        if (c.backspace)
            area.Key(VK_BACK);
        else
            TypeTab(area, true);
        CHECK(Shown(area.Line(1)) == c.after);
    }
}

TEST_CASE("Copy and cut without a selection take the caret line; cut then deletes nothing")
{
    AreaFixture area;
    area.SetText(L"first\r\nsecond\r\n");
    area.Caret(2, 3);
    area.Key(VK_INSERT, false, true);
    CHECK(Shown(ClipboardText(area.Area())) == "second\\r\\n");
    SendMessageW(area.Area(), WM_CUT, 0, 0);
    CHECK(Shown(area.Text()) == "first\\r\\nsecond\\r\\n");

    area.Select(1, 1, 1, 4);
    SendMessageW(area.Area(), WM_CUT, 0, 0);
    CHECK(Shown(ClipboardText(area.Area())) == "irs");
    CHECK(Shown(area.Line(1)) == "ft");
    area.Caret(2, 0);
    SendMessageW(area.Area(), WM_PASTE, 0, 0);
    CHECK(Shown(area.Line(2)) == "irssecond");
    SendMessageW(area.Area(), WM_UNDO, 0, 0);
    SendMessageW(area.Area(), WM_UNDO, 0, 0);
    CHECK(Shown(area.Text()) == "first\\r\\nsecond\\r\\n");
}

TEST_CASE("Enter in the Immediate pane runs the line; Ctrl+Enter breaks it")
{
    AreaFixture pane(SheetKind::kImmediate, 400, 120, kImmediatePaneId);
    pane.Type(L"print 1");
    pane.host.requested = 0;
    pane.Key(VK_RETURN);
    CHECK((pane.host.requested & 0x2) != 0);
    CHECK(Shown(pane.Line(1)) == "print 1");
    CHECK(pane.View().CaretLine() == 1);
    CHECK(pane.View().CaretColumn() == 0);

    pane.Caret(1, 5);
    pane.Key(VK_RETURN, false, true);
    CHECK(Shown(pane.Line(1)) == "print");
    CHECK(Shown(pane.Line(2)) == " 1");
}

TEST_CASE("The navigation keys move the caret by characters, words, lines and the whole text")
{
    struct Case {
        UINT key;
        bool shift, ctrl;
        int fromLine, fromColumn, line, column;
        bool selects;
    };
    const Case cases[] = {
        {VK_RIGHT, false, false, 1, 9, 2, 0, false}, // across the line end
        {VK_LEFT, false, false, 2, 0, 1, 9, false},
        {VK_RIGHT, false, true, 1, 0, 1, 4, false}, // to the next word
        {VK_LEFT, false, true, 2, 0, 1, 9, false},  // from a line's start to the end of the one above
        {VK_HOME, false, false, 2, 8, 2, 4, false}, // to the first text
        {VK_HOME, false, false, 2, 4, 2, 0, false}, // and from there to the line's start
        {VK_END, true, false, 2, 4, 2, 8, true},
        {VK_END, false, true, 1, 3, 4, 0, false}, // the empty last line
        {VK_HOME, true, true, 3, 2, 1, 0, true},
        {VK_DOWN, false, false, 2, 8, 3, 7, false}, // as far as the shorter line reaches
    };
    for (const Case& c : cases) {
        CAPTURE(c.key);
        CAPTURE(c.fromLine);
        CAPTURE(c.fromColumn);
        AreaFixture area;
        area.SetText(L"one two x\r\n\tabcd\r\nEnd Sub\r\n");
        area.Caret(c.fromLine, c.fromColumn);
        area.Key(c.key, c.shift, c.ctrl);
        CHECK(area.View().CaretLine() == c.line);
        CHECK(area.View().CaretColumn() == c.column);
        CHECK(area.View().HasSelection() == c.selects);
    }
}

TEST_CASE("Insert switches to overtype, where a typed character replaces the one after the caret")
{
    AreaFixture area;
    area.SetText(L"abc\r\n");
    area.Caret(1, 1);
    area.Key(VK_INSERT);
    CHECK_FALSE(area.Record().IsInsertMode());
    area.Type(L"XY");
    CHECK(Shown(area.Line(1)) == "aXY");
    area.Type(L"Z");
    CHECK(Shown(area.Line(1)) == "aXYZ");
    area.Key(VK_INSERT);
    area.Caret(1, 0);
    area.Type(L"-");
    CHECK(Shown(area.Line(1)) == "-aXYZ");
}
