// The object browser as a user meets it: opened from the editor on a blank line, it lists libraries, types and
// members, shows a property with both accessors once, and pastes the expression with the line's indentation.
#include <doctest.h>

#include "tests/support/host.h"

#include <korvane/automation.h>
#include <korvane/editor.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Drives a modal dialog from the thread that opens it. The Browse command is sent and does not
// return until the dialog closes, so the checks are stored in a callback and a timer is started
// beforehand. The timer fires inside the dialog's own message loop, finds the dialog by its title
// and runs the checks, which end by pressing OK. The test then reads the code pane to see what was
// pasted.
constexpr int kCodePane = 106;
constexpr int kBrowseCommand = 373;
constexpr int kLibraries = 109, kTypes = 110, kMembers = 111, kKind = 112, kExpression = 120;

void Settle(DWORD ms = 150)
{
    const DWORD until = GetTickCount() + ms;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

std::wstring TextOf(HWND window)
{
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return buffer;
}

std::wstring ListText(HWND list, int index)
{
    wchar_t buffer[1024] = {};
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// A timer procedure gets no pointer of the caller's, so the checks reach OnTimer through this
// variable.
std::function<void(HWND)> inspect;

void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"ActiveX Automation Members");
    if (!dialog) return;
    // The timer stops before the checks run, because they may pump messages and would otherwise be
    // entered again.
    KillTimer(nullptr, timer);
    auto run = std::move(inspect);
    run(dialog);
}

} // namespace

TEST_CASE("the object browser lists members once each and pastes the chosen call with the line's indentation")
{
    HWND window = JM_CreateOverlappedWindow(20, 20, 800, 600);
    REQUIRE(window);
    ShowWindow(window, SW_SHOW);
    Settle();
    HWND pane = GetDlgItem(window, kCodePane);
    const std::wstring text = L"Sub Main()\r\n    \r\nEnd Sub\r\n";
    SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetForegroundWindow(window);
    SetFocus(pane);
    // Offset 16 is the first line's ten characters, its two line end characters and the four
    // blanks.
    SendMessageW(pane, EM_SETSEL, 16, 16); // the blank line, after its indentation
    Settle();
    REQUIRE(GetFocus() == pane);

    bool inspected = false;
    std::wstring expression;
    inspect = [&](HWND dialog) {
        inspected = true;
        CHECK(SendDlgItemMessageW(dialog, kLibraries, CB_GETCOUNT, 0, 0) >= 1);
        CHECK(SendDlgItemMessageW(dialog, kTypes, CB_GETCOUNT, 0, 0) >= 1);
        HWND members = GetDlgItem(dialog, kMembers);
        const int count = static_cast<int>(SendMessageW(members, LB_GETCOUNT, 0, 0));
        CHECK(count > 0);
        std::set<std::wstring> heads;
        int chosen = -1;
        for (int i = 0; i < count; ++i) {
            const std::wstring line = ListText(members, i);
            const size_t colon = line.find(L':');
            // The insertion reports false for a name already seen, so a property listed once for
            // each accessor would fail here.
            if (colon != std::wstring::npos) CHECK(heads.insert(line.substr(0, colon)).second);
            SendMessageW(members, LB_SETCURSEL, i, 0);
            // A list box does not notify its parent of a selection set by message, so the
            // notification is sent by hand to make the dialog show this member.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kMembers, LBN_SELCHANGE), reinterpret_cast<LPARAM>(members));
            const std::wstring kind = TextOf(GetDlgItem(dialog, kKind));
            CHECK((kind == L"Sub:" || kind == L"Function:" || kind == L"Property:" || kind == L"Property Get:" ||
                   kind == L"Property Let:" || kind == L"Const:"));
            if (chosen < 0 && kind == L"Sub:") chosen = i;
        }
        if (GetEnvironmentVariableW(L"KVB_SHOT", nullptr, 0)) Settle(5000);
        if (chosen < 0) chosen = 0;
        SendMessageW(members, LB_SETCURSEL, chosen, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kMembers, LBN_SELCHANGE), reinterpret_cast<LPARAM>(members));
        expression = TextOf(GetDlgItem(dialog, kExpression));
        CHECK(!expression.empty());
        CHECK(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
    SetTimer(nullptr, 0, 100, OnTimer);
    // The test host keeps dialogs away; this one is the subject.
    const BOOL ignoring = OA_IgnoreDialogsGet();
    OA_IgnoreDialogsSet(FALSE);
    SendMessageW(window, WM_COMMAND, kBrowseCommand, 0);
    OA_IgnoreDialogsSet(ignoring);
    CHECK(inspected);
    std::vector<wchar_t> buffer(4096);
    GetWindowTextW(pane, buffer.data(), static_cast<int>(buffer.size()));
    const std::wstring after = buffer.data();
    std::string shown;
    for (wchar_t unit : after) shown += unit == L'\r' ? '<' : unit == L'\n' ? '>' : static_cast<char>(unit);
    CAPTURE(shown);
    CAPTURE(std::string(expression.begin(), expression.end()));
    // The expression stands on the blank line behind its four blanks, and a new line with the same
    // indentation follows it.
    CHECK(after.find(L"    " + expression + L"\r\n    \r\n") != std::wstring::npos);
    DestroyWindow(window);
}
