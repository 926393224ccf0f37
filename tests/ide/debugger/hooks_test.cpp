// The IDE's thread hooks: F1 asks for help, and a tracked menu item shows its tip.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

using namespace debugging;

namespace {

using HookProc = LRESULT(__stdcall*)(int, WPARAM, LPARAM);

HookProc Export(const char* name)
{
    return reinterpret_cast<HookProc>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kvb9_32w.dll"), name)));
}

void SetKey(int key, bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

/// The command a posted toolbar request carries, or 0 when none is waiting.
WPARAM TakeCommandRequest(HWND window, UINT message)
{
    MSG posted;
    return PeekMessageW(&posted, window, message, message, PM_REMOVE) ? posted.wParam : 0;
}

} // namespace

TEST_CASE("F1 posts a help command unless Ctrl or Alt is down, and a menu's system item shows its tip")
{
    Editor editor;
    REQUIRE(editor.window);
    SetFocus(editor.Pane(kCode)); // the frame installs its hooks while one of its panes has the focus
    Settle();
    const HookProc keyboard = Export("_KeyboardHookFunc@12");
    const HookProc filter = Export("_MsgFilterFunc@12");
    REQUIRE((keyboard && filter));
    const UINT request = RegisterWindowMessageW(L"KorvaneToolbar.9");

    struct Case {
        int modifier;
        WPARAM command; // 0: swallowed without a command
    };
    for (const Case& c : {Case{0, 389}, Case{VK_SHIFT, 388}, Case{VK_CONTROL, 0}, Case{VK_MENU, 0}}) {
        CAPTURE(c.modifier);
        if (c.modifier) SetKey(c.modifier, true);
        CHECK(keyboard(HC_ACTION, VK_F1, 1) == 1);
        if (c.modifier) SetKey(c.modifier, false);
        CHECK(TakeCommandRequest(editor.window, request) == c.command);
    }
    // A released key is swallowed too.
    CHECK(keyboard(HC_ACTION, VK_F1, static_cast<LPARAM>(0x80000001u)) == 1);
    CHECK(TakeCommandRequest(editor.window, request) == 0);

    MSG select{};
    select.message = WM_MENUSELECT;
    select.wParam = MAKEWPARAM(SC_CLOSE, MF_SYSMENU);
    filter(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&select));
    CHECK(TakeCommandRequest(editor.window, JMM_STATUSTEXTPUT) == 0xF060);
}
