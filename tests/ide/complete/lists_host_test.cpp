// The object and procedure lists above the code pane: they name the caret's procedure and, dropped down, offer the
// module's procedures.
#include <doctest.h>

#include "tests/support/host.h"

#include <korvane/editor.h>

#include <string>
#include <vector>

namespace {

constexpr int kCodePane = 106, kObjectList = 109, kProcList = 110;

void Settle(DWORD ms = 200)
{
    const DWORD until = GetTickCount() + ms;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

std::wstring Entry(HWND list, int index)
{
    wchar_t buffer[256] = {};
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::wstring Shown(HWND list)
{
    const int index = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    return index < 0 ? std::wstring() : Entry(list, index);
}

std::vector<std::wstring> Entries(HWND list)
{
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(Entry(list, i));
    return entries;
}

} // namespace

TEST_CASE("the procedure list names the caret's procedure and, dropped down, lists the module's procedures")
{
    HWND window = JM_CreateOverlappedWindow(20, 20, 800, 600);
    REQUIRE(window);
    ShowWindow(window, SW_SHOW);
    Settle();
    HWND pane = GetDlgItem(window, kCodePane);
    HWND objects = GetDlgItem(window, kObjectList);
    HWND procedures = GetDlgItem(window, kProcList);
    REQUIRE(objects);
    REQUIRE(procedures);
    wchar_t className[64] = {};
    GetClassNameW(procedures, className, 64);
    CHECK(std::wstring(className) == L"KorvaneFancyCombobox.9");

    const std::wstring text = L"Dim counter\r\nSub First()\r\nEnd Sub\r\nFunction Second()\r\n  x = 1\r\nEnd Function\r\n";
    SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(pane, EM_SETSEL, 52, 52); // inside Second
    Settle();
    CHECK(Shown(objects) == L"(General)");
    CHECK(Shown(procedures) == L"Second");

    SendMessageW(pane, EM_SETSEL, 3, 3); // the declarations
    Settle();
    CHECK(Shown(procedures) == L"(declarations)");

    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kProcList, CBN_DROPDOWN), reinterpret_cast<LPARAM>(procedures));
    Settle();
    CHECK(Entries(procedures) == std::vector<std::wstring>{L"(declarations)", L"First", L"Second"});
    CHECK(Shown(procedures) == L"(declarations)");
    // Existing procedures are marked, so that the list draws them in bold.
    CHECK(SendMessageW(procedures, CB_GETITEMDATA, 1, 0) == 1);
    DestroyWindow(window);
}
