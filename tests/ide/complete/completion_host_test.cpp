// Completion in a real editor window, as a user types: the list opens after a dot or As, follows the typing, and
// puts the chosen name in once.
#include <doctest.h>

#include "tests/support/host.h"

#include <korvane/editor.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kCodePane = 106;

void Settle(DWORD ms = 150)
{
    const DWORD until = GetTickCount() + ms;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

/// A visible popup of this thread's, by its window class: the list box inside the completion list, the tip itself.
struct PopupSearch {
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindPopup(HWND window, LPARAM out)
{
    auto& search = *reinterpret_cast<PopupSearch*>(out);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != search.className || !IsWindowVisible(window)) return TRUE;
    search.found = window;
    return FALSE;
}

HWND OpenPopup(const wchar_t* className)
{
    PopupSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// The open completion list's list box, or null.
HWND OpenList()
{
    const HWND popup = OpenPopup(L"KorvaneAutoFill.9");
    return popup ? FindWindowExW(popup, nullptr, L"ListBox", nullptr) : nullptr;
}

HWND OpenTip() { return OpenPopup(L"KorvaneAutoParm.9"); }

/// Waits for the list that typing asked for: the request travels as posted commands.
HWND WaitForList()
{
    const DWORD until = GetTickCount() + 3000;
    test::PumpUntil([&] { return OpenList() != nullptr || GetTickCount() > until; });
    return OpenList();
}

std::vector<std::wstring> Items(HWND list)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto* text = reinterpret_cast<const wchar_t*>(SendMessageW(list, LB_GETITEMDATA, i, 0));
        items.emplace_back(text ? text : L"");
    }
    return items;
}

struct Editor {
    Editor() : window(JM_CreateOverlappedWindow(20, 20, 800, 600))
    {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        Settle();
        pane = GetDlgItem(window, kCodePane);
    }
    ~Editor()
    {
        if (IsWindow(window)) DestroyWindow(window);
    }
    void SetText(const std::wstring& text)
    {
        SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(pane, EM_SETSEL, text.size(), text.size());
        Settle();
    }
    void Type(const std::wstring& keys)
    {
        for (wchar_t key : keys) {
            SendMessageW(pane, WM_CHAR, key, 0);
            Settle(60);
        }
    }
    std::wstring Line(int index)
    {
        wchar_t buffer[512] = {};
        *reinterpret_cast<WORD*>(buffer) = 511;
        const LRESULT length = SendMessageW(pane, EM_GETLINE, index, reinterpret_cast<LPARAM>(buffer));
        return std::wstring(buffer, static_cast<size_t>(length));
    }
    HWND window;
    HWND pane = nullptr;
};

} // namespace

TEST_CASE("a dot after a variable of a source type lists its members sorted, and Tab puts one in once")
{
    // Module-level, local, parameter and element declarations of the same record type all reach its members.
    const std::wstring type = L"Type Point\r\n  px As Long\r\n  py As Long\r\n  Print As Long\r\nEnd Type\r\n";
    struct Case {
        const wchar_t* declarations;
        const wchar_t* expression;
    };
    for (const Case& c : {Case{L"Public p As Point\r\nSub Main()\r\n", L"p"},
                          Case{L"Private p As Point\r\nSub Main()\r\n", L"p"},
                          Case{L"Sub Main()\r\n  Dim n As Long, p As Point\r\n", L"p"},
                          Case{L"Sub Main(ByVal p As Point)\r\n", L"p"},
                          Case{L"Sub Main()\r\n  Static ps(3) As Point\r\n", L"ps(1)"}}) {
        CAPTURE(std::wstring(c.declarations));
        Editor editor;
        REQUIRE(editor.window);
        const std::wstring text = type + c.declarations + L"  " + c.expression;
        editor.SetText(text);
        editor.Type(L".");
        HWND list = WaitForList();
        REQUIRE(list);
        CHECK(Items(list) == std::vector<std::wstring>{L"Print B", L"px B", L"py B"});
        CHECK(GetFocus() != list);

        editor.Type(L"Pr");
        CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == 0);
        editor.Type(L"\t");
        CHECK(OpenList() == nullptr);
        const int last = static_cast<int>(SendMessageW(editor.pane, EM_GETLINECOUNT, 0, 0)) - 1;
        CHECK(editor.Line(last) == std::wstring(L"  ") + c.expression + L".Print");
    }
}

TEST_CASE("a double-click on an entry puts it in once and closes the list once")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Type Point\r\n  px As Long\r\n  py As Long\r\nEnd Type\r\nPublic p As Point\r\nSub Main()\r\n  p");
    editor.Type(L".");
    HWND list = WaitForList();
    REQUIRE(list);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const LPARAM point = MAKELPARAM(item.left + 30, (item.top + item.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(list, WM_LBUTTONUP, 0, point);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    Settle();
    CHECK(OpenList() == nullptr);
    CHECK(editor.Line(6) == L"  p.py");
}

TEST_CASE("As and a blank offer New and the type names, sorted and without duplicates")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Enum Colour\r\n  Red\r\nEnd Enum\r\nSub Main()\r\n  Dim x As");
    editor.Type(L" ");
    HWND list = WaitForList();
    REQUIRE(list);
    const std::vector<std::wstring> items = Items(list);
    CHECK(std::find(items.begin(), items.end(), L"New G") != items.end());
    CHECK(std::find(items.begin(), items.end(), L"Colour F") != items.end());
    CHECK(std::is_sorted(items.begin(), items.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    }));
    CHECK(std::adjacent_find(items.begin(), items.end()) == items.end());
}

TEST_CASE("Exit and a blank inside a For inside a Sub offer All, For and Sub")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main()\r\n  Do\r\n  Loop\r\n  For i = 1 To 2\r\n    Exit");
    editor.Type(L" ");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"All G", L"For G", L"Sub G"});
}

TEST_CASE("parameter information follows the arguments of a source function and offers a Boolean's values")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Function Calc(a As Long, b As Boolean, c As String) As Long\r\nEnd Function\r\n"
                   L"Sub Main()\r\n  x = Calc");
    editor.Type(L"(");
    Settle(300);
    CHECK(OpenTip() != nullptr);
    editor.Type(L"1,");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"False E", L"True E"});
    editor.Type(L"T\t");
    CHECK(editor.Line(3) == L"  x = Calc(1,True");
    editor.Type(L", \"s\")");
    Settle(200);
    CHECK(OpenTip() == nullptr);
}

TEST_CASE("expressions of any shape before the caret never open a list by mistake nor hang")
{
    Editor editor;
    REQUIRE(editor.window);
    std::wstring dots(1000, L'.');
    for (const std::wstring& text : {L"Sub Main()\r\n  x = ((((a" + dots, std::wstring(L"Sub Main()\r\n  s = \"a.b"),
                                     std::wstring(L"Sub Main()\r\n  ' a comment q"), std::wstring(L"x = _\r\n  y")}) {
        editor.SetText(text);
        editor.Type(L".");
        CHECK(OpenList() == nullptr);
    }
}
