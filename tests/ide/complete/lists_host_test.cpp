// The object and procedure lists above the code pane: they name the caret's procedure and, dropped down, offer the
// module's procedures.
#include <doctest.h>

#include "tests/support/host.h"

#include <korvane/editor.h>
#include <korvane/interfaces.h>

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

    const std::wstring text =
        L"Dim counter\r\nSub First()\r\nEnd Sub\r\nFunction Second()\r\n  x = 1\r\nEnd Function\r\n";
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

    // Choosing a procedure moves the caret into its body; "(declarations)" goes to the top.
    const auto choose = [&](const wchar_t* name) {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kProcList, CBN_DROPDOWN), reinterpret_cast<LPARAM>(procedures));
        Settle();
        SendMessageW(procedures, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kProcList, CBN_SELENDOK), reinterpret_cast<LPARAM>(procedures));
        Settle();
        return static_cast<int>(SendMessageW(pane, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    };
    CHECK(choose(L"Second") == 4);
    CHECK(choose(L"First") == 2);
    CHECK(choose(L"(declarations)") == 0);
    DestroyWindow(window);
}

TEST_CASE("symbol information names where a procedure of the module is declared")
{
    HWND window = JM_CreateOverlappedWindow(20, 20, 800, 600);
    REQUIRE(window);
    HWND pane = GetDlgItem(window, kCodePane);
    const wchar_t* text = L"Dim counter\r\nFunction Twice(a As Long) As Long\r\nEnd Function\r\n";
    SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    Settle();

    const auto ask = [&](const wchar_t* symbol) {
        SAFEARRAY* arguments = SafeArrayCreateVector(VT_VARIANT, 0, 1);
        LONG index = 0;
        VARIANT argument;
        argument.vt = VT_BSTR;
        argument.bstrVal = SysAllocString(symbol);
        SafeArrayPutElement(arguments, &index, &argument);
        VariantClear(&argument);
        SendMessageW(window, JMM_QUERYTEXTPUT, 0, reinterpret_cast<LPARAM>(L"GetSymbolInfo"));
        auto* result =
            reinterpret_cast<_Result*>(SendMessageW(window, JMM_QUERY, 0, reinterpret_cast<LPARAM>(arguments)));
        SafeArrayDestroy(arguments);
        return result;
    };
    const auto item = [](_Result* result, const wchar_t* key) {
        VARIANT name, value;
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(key);
        VariantInit(&value);
        std::wstring answer = L"<none>";
        if (SUCCEEDED(result->get_Item(name, &value)) && value.vt != VT_EMPTY &&
            SUCCEEDED(VariantChangeType(&value, &value, VARIANT_ALPHABOOL, VT_BSTR)))
            answer = value.bstrVal ? value.bstrVal : L"";
        VariantClear(&value);
        VariantClear(&name);
        return answer;
    };

    _Result* result = ask(L"Twice");
    REQUIRE(result);
    CHECK(item(result, L"SymbolName") == L"Twice");
    CHECK(item(result, L"UserDefined") == L"True");
    CHECK(item(result, L"LineNumber") == L"2");
    CHECK(item(result, L"SheetNumber") == L"1");
    CHECK(item(result, L"Definition").find(L"Twice(a As Long) As Long") != std::wstring::npos);
    result->Release();

    // A name nobody declares is named and nothing more.
    result = ask(L"Nowhere");
    REQUIRE(result);
    CHECK(item(result, L"SymbolName") == L"Nowhere");
    CHECK(item(result, L"UserDefined") == L"<none>");
    result->Release();
    DestroyWindow(window);
}
