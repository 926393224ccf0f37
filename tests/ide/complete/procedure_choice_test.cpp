// Choosing a procedure in the list above the code pane with the mouse: property procedures and declared ones are
// found under the names the list shows, and a header continued over lines puts the caret below all of it.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/complete/completion_host.h"
#include "tests/ide/complete/user_input.h"

#include <cstring>
#include <string>
#include <vector>

using namespace completion_host;

namespace {

// Child window ids that the tests pass to GetDlgItem on the editor window: the object list and the
// procedure list beside it.
constexpr int kObjectList = 109, kProcList = 110;

// CB_GETLBTEXT takes no buffer size, so an entry may have at most 255 characters plus its
// terminator. The buffer starts zeroed: an index the combo box rejects, such as the -1 of an empty
// selection, yields an empty string.
std::wstring Entry(HWND combo, int index)
{
    wchar_t buffer[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

/// The combo box the labelled list draws: the one a click opens.
HWND InnerCombo(HWND list)
{
    // Only direct children are searched. When the control has no combo box inside, it is taken to
    // be the combo box itself, so callers can send CB_ messages to the result either way.
    HWND inner = FindWindowExW(list, nullptr, L"ComboBox", nullptr);
    return inner ? inner : list;
}

// Declared ahead because ChooseWithMouse reads the entries while the drop-down is open.
std::vector<std::wstring> Entries(HWND list);

/// Opens the list with a click and clicks the entry of that text in the drop-down; what the drop-down offered, and
/// which entries it marks as written, go to `offered` and `written`.
bool ChooseWithMouse(HWND list, const wchar_t* text, std::vector<std::wstring>* offered = nullptr,
                     std::vector<std::wstring>* written = nullptr)
{
    const HWND combo = InnerCombo(list);
    RECT box{};
    GetClientRect(combo, &box);
    // The click lands 8 pixels in from the right edge at half height, where a combo box has its
    // drop-down button.
    user_input::Click(user_input::ScreenPoint(combo, box.right - 8, box.bottom / 2));
    // GetComboBoxInfo fails unless the structure's size is filled in first. Its hwndList is the
    // drop-down's own window, and that window being visible proves that the click opened it.
    COMBOBOXINFO info{sizeof(COMBOBOXINFO)};
    if (!GetComboBoxInfo(combo, &info) || !info.hwndList || !IsWindowVisible(info.hwndList)) return false;
    if (offered) *offered = Entries(list);
    // A null `written` ends the loop before the first entry. Item data of 1 is the mark of a
    // written procedure.
    for (int i = 0; written && i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == 1) written->push_back(Entry(combo, i));
    // Starting at -1 searches from the first entry, and the whole text must match apart from case,
    // so "Value [PropertyGet]" cannot land on "Value [PropertyLet]". A missing entry gives a
    // negative index, and the function then returns with the drop-down still open.
    const int index = static_cast<int>(
        SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (index < 0) return false;
    // Scrolling comes before the rectangle is read: an entry outside the visible part would give a
    // point where the click misses it, and scrolling afterwards would make the rectangle stale.
    SendMessageW(info.hwndList, LB_SETTOPINDEX, index, 0);
    RECT item{};
    SendMessageW(info.hwndList, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    user_input::Click(user_input::ScreenPoint(info.hwndList, item.left + 20, (item.top + item.bottom) / 2));
    Settle(300);
    return true;
}

// Reads the combo box by messages alone, so it works whether or not the drop-down is open. An
// error count of -1 leaves the result empty.
std::vector<std::wstring> Entries(HWND list)
{
    const HWND combo = InnerCombo(list);
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(Entry(combo, i));
    return entries;
}

/// Opens the list with a click, reads what it offers and closes it again with Escape.
std::vector<std::wstring> Offered(HWND list)
{
    const HWND combo = InnerCombo(list);
    RECT box{};
    GetClientRect(combo, &box);
    user_input::Click(user_input::ScreenPoint(combo, box.right - 8, box.bottom / 2));
    // Read before Escape, while the list still holds what the click made it offer; Escape then
    // closes it without choosing an entry.
    std::vector<std::wstring> entries = Entries(list);
    user_input::Press(VK_ESCAPE);
    return entries;
}

// With -1 EM_LINEFROMCHAR answers for the caret's line, counted from 0 like the line numbers in
// the tests.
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

TEST_CASE("a WithEvents variable of a class in a used module offers the class's events, and its handlers are its own")
{
    ScratchFolder folder(L"kvb_withevents");
    WriteFile(folder / L"Ticker.cls", "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\n"
                                      "Attribute VB_Name = \"Ticker\"\r\n"
                                      "Public Event Tick(ByVal count As Long)\r\nPublic Event Stopped()\r\n");
    const std::wstring main = folder / L"Main.kvb";
    WriteFile(main, "'#Uses \"Ticker.cls\"\r\nDim WithEvents source As Ticker\r\nSub Main()\r\nEnd Sub\r\n"
                    "Sub source_Tick(ByVal count As Long)\r\nEnd Sub\r\n");
    Editor editor;
    REQUIRE(editor.window);
    constexpr LPARAM kBothLists = 2;
    SendMessageW(editor.window, JMM_LISTMODEPUT, 0, kBothLists);
    REQUIRE(editor.OpenBoth(folder / L"Ticker.cls", main));
    REQUIRE(user_input::FocusCodePane(editor));
    const HWND objects = GetDlgItem(editor.window, kObjectList);
    const HWND procedures = GetDlgItem(editor.window, kProcList);

    // Only the WithEvents variable joins "(General)"; the class Ticker itself is no entry.
    CHECK(Offered(objects) == std::vector<std::wstring>{L"(General)", L"source"});
    // The module's own procedures; the handler is the object's.
    CHECK(Offered(procedures) == std::vector<std::wstring>{L"(declarations)", L"Main"});
    // Choosing the object refills the procedure list with its events, so this must precede the
    // choice of "Tick".
    REQUIRE(ChooseWithMouse(objects, L"source"));
    std::vector<std::wstring> offered, written;
    REQUIRE(ChooseWithMouse(procedures, L"Tick", &offered, &written));
    // The events come sorted by name, not in the order the class declares them.
    CHECK(offered == std::vector<std::wstring>{L"Stopped", L"Tick"});
    CHECK(written == std::vector<std::wstring>{L"Tick"}); // drawn in bold
    CHECK(CaretLine(editor.pane) == 5);
}

TEST_CASE("a used module that no sheet shows is read whatever its line ends: its members after a dot, and the events "
          "of a WithEvents variable")
{
    // Only the class file varies in its line ends; Main.kvb keeps "\r\n" in both rounds.
    for (const char* end : {"\r\n", "\n"}) {
        CAPTURE(Narrow(std::wstring(end, end + std::strlen(end))));
        ScratchFolder folder(L"kvb_uses_ends");
        std::string ticker;
        for (const char* line :
             {"VERSION 1.0 CLASS", "BEGIN", "  MultiUse = -1", "END", "Attribute VB_Name = \"Ticker\"",
              "Public Event Tick(ByVal count As Long)", "Public Sub Start()", "End Sub"})
            ticker += std::string(line) + end;
        WriteFile(folder / L"Ticker.cls", ticker);
        const std::wstring main = folder / L"Main.kvb";
        WriteFile(main, "'#Uses \"Ticker.cls\"\r\nDim WithEvents source As Ticker\r\nSub Main()\r\n"
                        "\tDim t As New Ticker\r\n\t\r\nEnd Sub\r\n");
        Editor editor;
        REQUIRE(editor.window);
        constexpr LPARAM kBothLists = 2;
        SendMessageW(editor.window, JMM_LISTMODEPUT, 0, kBothLists);
        // Main.kvb alone is opened, so whatever is known of Ticker has to come from the file on
        // disk.
        REQUIRE(editor.Open(main));
        REQUIRE(user_input::FocusCodePane(editor));

        const int body = editor.FindLine(L"\tDim t");
        REQUIRE(body > 0);
        // The line after the Dim holds just a tab and becomes "\tt". The dot is then typed as real
        // key input, since typing is what brings up the member list.
        editor.AppendToLine(body + 1, L"t");
        user_input::Type(L".");
        const HWND list = WaitForList();
        CHECK(list);
        // The event Tick is no member to call, so Start stands alone. The guard is needed because
        // CHECK carries on after a failure, and Items would get a null window.
        if (list) CHECK(Narrow(Items(list)) == "Start A;");
        user_input::Press(VK_ESCAPE);

        REQUIRE(ChooseWithMouse(GetDlgItem(editor.window, kObjectList), L"source"));
        CHECK(Offered(GetDlgItem(editor.window, kProcList)) == std::vector<std::wstring>{L"Tick"});
    }
}
