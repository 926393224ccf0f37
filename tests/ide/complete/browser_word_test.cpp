// The object browser opened from the code on a word: a library's name shows that library with its types and the
// members of its first type, and a constant's value reads as code would write it.
#include <doctest.h>

#include "tests/ide/complete/completion_host.h"
#include "tests/ide/complete/user_input.h"

#include <korvane/automation.h>

#include <functional>
#include <string>

using namespace completion_host;

namespace {

constexpr int kLibraries = 109, kTypes = 110, kMembers = 111, kKind = 112, kValue = 116;

std::wstring TextOf(HWND window)
{
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

std::wstring ComboText(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    wchar_t buffer[512] = {};
    if (index >= 0) SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::function<void(HWND)> g_inspect;

void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"ActiveX Automation Members");
    if (!dialog) return;
    KillTimer(nullptr, timer);
    auto run = std::move(g_inspect);
    run(dialog);
    if (GetEnvironmentVariableW(L"KVB_SHOT", nullptr, 0)) Settle(3000);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

/// Opens the browser with the caret at the end of the code's last line (before the final line break), as a host's
/// Browse command does, and inspects it.
bool Browse(Editor& editor, const std::wstring& code, std::function<void(HWND)> inspect)
{
    // The host puts the module in whole, reference lines and all; the user goes to the end of its last line.
    SendMessageW(editor.window, JMM_MACROTEXTPUT, 2, reinterpret_cast<LPARAM>(code.c_str()));
    Settle();
    if (!user_input::FocusCodePane(editor)) return false;
    user_input::Send({user_input::Key(VK_CONTROL, false), user_input::Key(VK_END, false), user_input::Key(VK_END, true),
                      user_input::Key(VK_CONTROL, true)});
    user_input::Press(VK_UP);
    user_input::Press(VK_END);
    bool inspected = false;
    g_inspect = [&](HWND dialog) {
        inspected = true;
        inspect(dialog);
    };
    SetTimer(nullptr, 0, 100, OnTimer);
    const BOOL ignoring = OA_IgnoreDialogsGet();
    OA_IgnoreDialogsSet(FALSE);
    SendMessageW(editor.window, JMM_HOSTCOMMAND, JM_CMD_BROWSE, 1);
    const DWORD until = GetTickCount() + 5000;
    test::PumpUntil([&] { return inspected || GetTickCount() > until; });
    OA_IgnoreDialogsSet(ignoring);
    Settle();
    return inspected;
}

} // namespace

TEST_CASE("the browser opened on a library's name shows the library, its types and its first type's members")
{
    Editor editor;
    REQUIRE(editor.window);
    const std::wstring reference = L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE\r\n";
    std::wstring library;
    REQUIRE(Browse(editor, reference + L"Sub Main()\r\n  ", [&](HWND dialog) {
        const int count = static_cast<int>(SendDlgItemMessageW(dialog, kLibraries, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count && library.empty(); ++i) {
            wchar_t buffer[512] = {};
            SendDlgItemMessageW(dialog, kLibraries, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
            if (buffer[0] != L'(') library = buffer;
        }
    }));
    REQUIRE(!library.empty());
    CAPTURE(Narrow(library));
    REQUIRE(Browse(editor, reference + L"Sub Main()\r\n  x = " + library, [&](HWND dialog) {
        CHECK(Narrow(ComboText(dialog, kLibraries)) == Narrow(library));
        CHECK(SendDlgItemMessageW(dialog, kTypes, CB_GETCOUNT, 0, 0) > 0);
        CHECK(!ComboText(dialog, kTypes).empty());
        CHECK(SendDlgItemMessageW(dialog, kMembers, LB_GETCOUNT, 0, 0) > 0);
    }));
}

TEST_CASE("the browser shows a string constant's control characters as the code that makes them")
{
    Editor editor;
    REQUIRE(editor.window);
    REQUIRE(Browse(editor, L"Sub Main()\r\n  x = vbCrLf", [&](HWND dialog) {
        CHECK(Narrow(TextOf(GetDlgItem(dialog, kKind))) == "Const:");
        CHECK(Narrow(TextOf(GetDlgItem(dialog, kValue))) == "Chr$(13) & Chr$(10)");
    }));
}
