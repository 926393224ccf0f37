// Choosing a procedure in the list above the code pane with the mouse: property procedures and declared ones are
// found under the names the list shows, and a header continued over lines puts the caret below all of it.
#include <doctest.h>

#include "tests/ide/complete/completion_host.h"
#include "tests/ide/complete/user_input.h"

#include <string>
#include <vector>

using namespace completion_host;

namespace {

constexpr int kProcList = 110;

std::wstring Entry(HWND combo, int index)
{
    wchar_t buffer[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

/// The combo box the labelled list draws: the one a click opens.
HWND InnerCombo(HWND list)
{
    HWND inner = FindWindowExW(list, nullptr, L"ComboBox", nullptr);
    return inner ? inner : list;
}

/// Opens the list with a click and clicks the entry of that text in the drop-down.
bool ChooseWithMouse(HWND list, const wchar_t* text)
{
    const HWND combo = InnerCombo(list);
    RECT box{};
    GetClientRect(combo, &box);
    user_input::Click(user_input::ScreenPoint(combo, box.right - 8, box.bottom / 2));
    COMBOBOXINFO info{sizeof(COMBOBOXINFO)};
    if (!GetComboBoxInfo(combo, &info) || !info.hwndList || !IsWindowVisible(info.hwndList)) return false;
    const int index = static_cast<int>(
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (index < 0) return false;
    SendMessageW(info.hwndList, LB_SETTOPINDEX, index, 0);
    RECT item{};
    SendMessageW(info.hwndList, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    user_input::Click(user_input::ScreenPoint(info.hwndList, item.left + 20, (item.top + item.bottom) / 2));
    Settle(300);
    return true;
}

int CaretLine(HWND pane) { return static_cast<int>(SendMessageW(pane, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); }

} // namespace

TEST_CASE("a property procedure, a Declare and a header continued over lines are reached from the procedure list")
{
    Editor editor;
    REQUIRE(editor.window);
    constexpr LPARAM kBothLists = 2;
    SendMessageW(editor.window, JMM_LISTMODEPUT, 0, kBothLists);
    editor.SetText(L"Private mValue As Long\r\n"                             // 0
                   L"Declare Function Ticks Lib \"kernel32\" () As Long\r\n" // 1
                   L"Property Get Value() As Long\r\n"                       // 2
                   L"    Value = mValue\r\n"                                 // 3
                   L"End Property\r\n"                                       // 4
                   L"Property Let Value(v As Long)\r\n"                      // 5
                   L"    mValue = v\r\n"                                     // 6
                   L"End Property\r\n"                                       // 7
                   L"Sub Twice(a As Long, _\r\n"                             // 8
                   L"          b As Long)\r\n"                               // 9
                   L"    a = b * 2\r\n"                                      // 10
                   L"End Sub\r\n");
    REQUIRE(user_input::FocusCodePane(editor));
    const HWND procedures = GetDlgItem(editor.window, kProcList);
    REQUIRE(procedures);

    struct Case {
        const wchar_t* entry;
        int line;
    };
    for (const Case& c : {Case{L"Value [PropertyGet]", 3}, Case{L"Value [PropertyLet]", 6}, Case{L"Twice", 10},
                          Case{L"Ticks [Declare]", 1}}) {
        CAPTURE(Narrow(c.entry));
        SendMessageW(editor.pane, EM_SETSEL, 0, 0);
        Settle();
        REQUIRE(ChooseWithMouse(procedures, c.entry));
        CHECK(CaretLine(editor.pane) == c.line);
        // The list names where the caret went, in bold as every procedure of the module.
        const HWND combo = InnerCombo(procedures);
        const int shown = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        CHECK(Narrow(Entry(combo, shown)) == Narrow(c.entry));
        CHECK(SendMessageW(combo, CB_GETITEMDATA, shown, 0) == 1);
    }
}
