// The editor window driven the way its user drives it: keys and clicks through the system's input queue, and the
// system's Find and Replace dialogs operated while the command that opened them runs.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"
#include "tests/ide/user/user_input.h"

#include <algorithm>

using namespace user;

namespace {

constexpr int kFindWhat = 1152;

/// The name of a list entry, without its blank and kind letter.
std::wstring EntryName(HWND list, int index)
{
    const auto* item = reinterpret_cast<const wchar_t*>(SendMessageW(list, LB_GETITEMDATA, index, 0));
    const std::wstring text = item ? item : L"";
    return text.size() >= 2 ? text.substr(0, text.size() - 2) : std::wstring();
}

/// The text of the data tip that the editor shows over its code pane, or empty.
std::wstring DataTip(HWND pane)
{
    std::wstring text;
    ForEachThreadWindow([&](HWND window) {
        if (ClassOf(window) != TOOLTIPS_CLASSW) return true;
        wchar_t buffer[80] = {};
        TOOLINFOW tool{TTTOOLINFOW_V2_SIZE};
        tool.hwnd = pane;
        tool.uId = 1;
        tool.lpszText = buffer;
        SendMessageW(window, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        if (*buffer) text = buffer;
        return text.empty();
    });
    return text;
}

/// Whether the pane paints some of a 1-based line's row in the selection's colour.
bool RowShowsSelection(const Editor& editor, int line)
{
    const std::vector<int> lines = debugging::LinesPaintedIn(editor.pane, GetSysColor(COLOR_HIGHLIGHT));
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_CASE("the completion list puts in the entry that Down or a click highlighted")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\r\n\r\nEnd Sub\r\n");
    editor.Caret(2, 0);
    Type(L"Dim x As Lo");
    HWND list = WaitForList();
    REQUIRE(list);
    const int typed = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    CHECK(EntryName(list, typed) == L"Long");
    Press(VK_DOWN);
    Settle();
    const std::wstring below = EntryName(list, typed + 1);
    CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == typed + 1);
    Picture(editor, "completion_after_down");
    Press(VK_RETURN);
    Settle();
    CHECK(OpenList() == nullptr);
    CHECK(Shown(editor.LineText(2)) == Shown(L"Dim x As " + below));

    // Nothing typed of the name: a click picks the entry, and Tab puts it in instead of a tab.
    editor.Caret(4, 0);
    Type(L"Dim y As ");
    list = WaitForList();
    REQUIRE(list);
    CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == -1);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    const std::wstring clicked = EntryName(list, 2);
    Click(list, POINT{item.left + 30, (item.top + item.bottom) / 2});
    CHECK(GetFocus() == editor.pane);
    CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == 2);
    Press(VK_TAB);
    Settle();
    CHECK(OpenList() == nullptr);
    CHECK(Shown(editor.LineText(4)) == Shown(L"Dim y As " + clicked));
}

TEST_CASE("paused at a breakpoint, resting the pointer on a variable shows its value in a data tip")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tDim count As Long\r\n\tcount = 41\r\n\tDebug.Print count\r\nEnd Sub\r\n");
    editor.Caret(4, 1);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(test::PumpUntil([&] { return SendMessageW(editor.window, JMM_PAUSED, 0, 0) != 0; }));
    Settle();

    POINT over = editor.CharPoint(3, 3); // the middle of "count"
    ClientToScreen(editor.pane, &over);
    MoveMouse(POINT{over.x - 2, over.y});
    MoveMouse(over);
    CHECK(test::PumpUntil([&] { return !DataTip(editor.pane).empty(); }));
    CHECK(Shown(DataTip(editor.pane)) == "41&");
    Settle(600); // the tooltip's own delay before it shows
    Picture(editor, "data_tip");

    editor.Command(JM_CMD_END);
    test::PumpUntil([&] { return SendMessageW(editor.window, JMM_RUNNING, 0, 0) == 0; });
}

TEST_CASE("a plain click places the caret before the character under the pointer and selects nothing")
{
    Editor editor;
    REQUIRE(editor.window);
    // Anywhere in the cell of c, the click puts the caret before c and the next key inserts.
    for (const int quarter : {1, 3}) {
        CAPTURE(quarter);
        editor.SetText(L"Sub Main\r\n\tabcdef = 1\r\nEnd Sub\r\n");
        const POINT c = editor.CharPoint(2, 3);
        Click(editor.pane, POINT{c.x + editor.CharWidth() * quarter / 4, c.y});
        CHECK(editor.Selected().empty());
        Type(L"X");
        CHECK(Shown(editor.LineText(2)) == "\\tabXcdef = 1");
        Settle(GetDoubleClickTime() + 100); // so that the next click is not a double click
    }
}

TEST_CASE("Find fills its box with the word at the caret, selected, and the text found stays highlighted")
{
    OA_IgnoreDialogsSet(FALSE);
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tx = 1\r\n\tDebug.Print x\r\nEnd Sub\r\n");
    editor.Caret(1, 5); // in Main

    std::wstring prefilled, typed;
    DWORD from = 1, to = 0;
    {
        Script script({[&] {
                           const HWND dialog = ShownDialog(kFindWhat);
                           if (!dialog) return false;
                           const HWND box = GetDlgItem(dialog, kFindWhat);
                           prefilled = WindowText(box);
                           SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
                           Type(L"Debug", 20);
                           return true;
                       },
                       [&] {
                           const HWND dialog = ShownDialog(kFindWhat);
                           if (!dialog) return false;
                           typed = WindowText(GetDlgItem(dialog, kFindWhat));
                           Press(VK_RETURN); // Find Next
                           return true;
                       }});
        Press('F', true);
        test::PumpUntil([&] { return script.Done() && !ShownDialog(); });
    }
    CHECK(Shown(prefilled) == "Main");
    CHECK(from == 0);
    CHECK(to == 4);
    CHECK(Shown(typed) == "Debug");
    Settle();
    CHECK(Shown(editor.Selected()) == "Debug");
    CHECK(GetFocus() == editor.pane);
    CHECK(RowShowsSelection(editor, 3));
    Picture(editor, "find_selection");

    // A later selection by keys is painted too.
    editor.Caret(2, 1);
    Press(VK_END, false, true);
    Settle();
    CHECK(RowShowsSelection(editor, 2));

    // A selection over two lines is nothing to search for: the box keeps the last find text.
    editor.Select(2, 0, 3, 3);
    std::wstring kept;
    {
        Script script({[&] {
            const HWND dialog = ShownDialog(kFindWhat);
            if (!dialog) return false;
            kept = WindowText(GetDlgItem(dialog, kFindWhat));
            Press(VK_ESCAPE);
            return true;
        }});
        Press('F', true);
        test::PumpUntil([&] { return script.Done() && !ShownDialog(); });
    }
    CHECK(Shown(kept) == "Debug");
    OA_IgnoreDialogsSet(TRUE);
}

TEST_CASE("smart Enter undoes in one step, and block lines typed by hand stand at their block's indentation")
{
    Editor editor;
    REQUIRE(editor.window);
    const struct {
        const wchar_t* typed;
        const char* text;
        const char* undone; ///< after one Ctrl+Z
    } cases[] = {
        {L"If x Then\n", "Sub Main\\r\\n\\tIf x Then\\r\\n\\t\\t\\r\\n\\tEnd If\\r\\nEnd Sub\\r\\n",
         "Sub Main\\r\\n\\tIf x Then\\r\\nEnd Sub\\r\\n"},
        {L"Select Case n\n1\na = 1\nCase 2\nb = 2",
         "Sub Main\\r\\n\\tSelect Case n\\r\\n\\tCase 1\\r\\n\\t\\ta = 1\\r\\n\\tCase 2\\r\\n\\t\\tb = 2\\r\\n\\tEnd "
         "Select\\r\\nEnd Sub\\r\\n",
         "Sub Main\\r\\n\\tSelect Case n\\r\\n\\tCase 1\\r\\n\\t\\ta = 1\\r\\n\\tCase 2\\r\\n\\t\\t\\r\\n\\tEnd "
         "Select\\r\\nEnd Sub\\r\\n"},
        {L"Do\nIf a Then\nb\nElse\nc\nEnd If\nLoop\n",
         "Sub Main\\r\\n\\tDo\\r\\n\\t\\tIf a Then\\r\\n\\t\\t\\tb\\r\\n\\t\\tElse\\r\\n\\t\\t\\tc\\r\\n\\t\\tEnd "
         "If\\r\\n\\tLoop\\r\\n\\t\\r\\nEnd Sub\\r\\n",
         "Sub Main\\r\\n\\tDo\\r\\n\\t\\tIf a Then\\r\\n\\t\\t\\tb\\r\\n\\t\\tElse\\r\\n\\t\\t\\tc\\r\\n\\t\\tEnd "
         "If\\r\\n\\t\\tLoop\\r\\n\\tLoop\\r\\nEnd Sub\\r\\n"},
        {L"For i = 1 To 3\nc = i\nnext i\n",
         "Sub Main\\r\\n\\tFor i = 1 To 3\\r\\n\\t\\tc = i\\r\\n\\tNext i\\r\\n\\t\\r\\nEnd Sub\\r\\n",
         "Sub Main\\r\\n\\tFor i = 1 To 3\\r\\n\\t\\tc = i\\r\\n\\t\\tnext i\\r\\n\\tNext\\r\\nEnd Sub\\r\\n"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.text);
        editor.SetText(L"Sub Main\r\n\t\r\nEnd Sub\r\n");
        editor.Caret(2, 1);
        Type(c.typed);
        CHECK(Shown(editor.Text()) == c.text);
        Press('Z', true);
        Settle();
        CHECK(Shown(editor.Text()) == c.undone);
    }

    // Left by another key than Enter, the line moves out to its block all the same.
    editor.SetText(L"Sub Main\r\n\tIf a Then\r\n\t\tb\r\n\t\t\r\n\tEnd If\r\nEnd Sub\r\n");
    editor.Caret(4, 2);
    Type(L"Else");
    Press(VK_DOWN);
    Settle();
    CHECK(Shown(editor.LineText(4)) == "\\tElse");

    // A closer typed above the one that Enter put in takes its place however the line is left, and one undo
    // brings that one back, with the typed line as it was typed.
    for (const bool byClick : {false, true}) {
        CAPTURE(byClick);
        editor.SetText(L"Sub Main\r\n\t\r\nEnd Sub\r\n");
        editor.Caret(2, 1);
        Type(L"For i = 1 To 3\nc = i\nnext");
        if (byClick)
            Click(editor.pane, editor.CharPoint(2, 2));
        else
            Press(VK_DOWN);
        Settle();
        CHECK(Shown(editor.Text()) ==
              "Sub Main\\r\\n\\tFor i = 1 To 3\\r\\n\\t\\tc = i\\r\\n\\tNext\\r\\nEnd Sub\\r\\n");
        Press('Z', true);
        Settle();
        CHECK(Shown(editor.Text()) ==
              "Sub Main\\r\\n\\tFor i = 1 To 3\\r\\n\\t\\tc = i\\r\\n\\t\\tnext\\r\\n\\tNext\\r\\nEnd Sub\\r\\n");
        Settle(GetDoubleClickTime() + 100);
    }
}

TEST_CASE("a new macro's caret waits in its body, so the first line typed is indented")
{
    Editor editor(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    Press('N', true);
    Settle();
    Type(L"x = 1");
    // The code unit's language may put its header above the procedure.
    const std::string text = Shown(editor.Text());
    CAPTURE(text);
    CHECK(text.ends_with("Sub Main\\r\\n\\tx = 1\\r\\nEnd Sub\\r\\n"));
}

TEST_CASE("a message box with a short text is wide enough for its caption")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\nEnd Sub\r\n");
    OA_IgnoreDialogsSet(FALSE);
    std::wstring caption;
    int width = 0;
    {
        Script script({[&] {
                           const HWND dialog = ShownDialog(kFindWhat);
                           if (!dialog) return false;
                           SetFocus(GetDlgItem(dialog, kFindWhat));
                           Type(L"zzz", 10);
                           Press(VK_RETURN); // Find Next: "Search string not found."
                           return true;
                       },
                       [&] {
                           const HWND box = ShownDialog(0xFFFF);
                           if (!box) return false;
                           caption = WindowText(box);
                           RECT r{};
                           GetWindowRect(box, &r);
                           width = r.right - r.left;
                           Press(VK_RETURN);
                           return true;
                       },
                       [&] {
                           const HWND dialog = ShownDialog(kFindWhat);
                           if (dialog) Press(VK_ESCAPE);
                           return true;
                       }});
        Press('F', true);
        test::PumpUntil([&] { return script.Done() && !ShownDialog(); });
    }
    OA_IgnoreDialogsSet(TRUE);
    REQUIRE(!caption.empty());
    // The caption in the system's caption font, beside the title bar's icon and three buttons, with room between.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    CAPTURE(Shown(caption));
    CHECK(width >= extent.cx + 5 * GetSystemMetrics(SM_CXSIZE));
}
