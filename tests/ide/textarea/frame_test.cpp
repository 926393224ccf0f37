// The code pane inside a real editor window, typed into as a host's user would: the frame sees each key first and
// hands it back, and the pane then edits, indents and closes blocks.
#include <doctest.h>

#include "tests/ide/textarea/shown_text.h"
#include "tests/support/host.h"

#include <korvane/editor.h>

#include <string>

namespace {

constexpr int kCodePane = 106;

void Settle()
{
    const DWORD until = GetTickCount() + 200;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

/// The window's text, escaped so that a failure shows it.
std::string TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return kvb::ide::testing::ShownText(text);
}

/// Real keystrokes through the system's input queue: characters as Unicode input, '\n' as the Enter key.
void TypeKeys(const wchar_t* text)
{
    for (; *text; ++text) {
        INPUT keys[2] = {};
        for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
        if (*text == L'\n') {
            keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
        } else {
            keys[0].ki.wScan = keys[1].ki.wScan = *text;
            keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
            keys[1].ki.dwFlags = KEYEVENTF_UNICODE;
        }
        keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Settle();
    }
}

} // namespace

TEST_CASE("Typed into the editor window's code pane, a procedure gets its indentation and its End Sub")
{
    const HWND frame = JM_CreateOverlappedWindow(20, 20, 700, 500);
    REQUIRE(frame);
    ShowWindow(frame, SW_SHOW);
    Settle();
    const HWND code = GetDlgItem(frame, kCodePane);
    REQUIRE(code);
    SetWindowTextW(code, L"");
    SetFocus(code);
    Settle();
    REQUIRE(GetFocus() == code);
    TypeKeys(L"sub main\nx = 1\n");
    // The frame's keyword tables give the keyword its declared spelling.
    CHECK(TextOf(code) == "Sub main\\r\\n\\tx = 1\\r\\n\\t\\r\\nEnd Sub\\r\\n");
    DestroyWindow(frame);
    Settle();
}
