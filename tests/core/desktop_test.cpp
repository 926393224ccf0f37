// The engine on the user's desktop: the tray icon, the hooks over its dialogs, and the choice of their owner.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/core/engine_windows.h"
#include "engine/core/thread_info.h"
#include "engine/interop/extensions/special_settings.h"
#include "engine/runtime/dialogs/info.h"
#include "tests/runtime/user.h"

#include <doctest.h>

#include <shellapi.h>

using namespace kvb;

namespace {

constexpr char kAsk[] = "Sub Main\nDebug.Print MsgBox(\"Sure?\", vbYesNo)\nEnd Sub";

KV_CodeImp& ImpOf(test::Host& host) { return static_cast<KV_Code*>(host.unit.Get())->Imp(); }

long Special(test::Host& host, SpecialKind kind, long argument = 0)
{
    return CU_Special(host, ToNumber(kind), argument);
}

void GiveTrayIcon(test::Host& host)
{
    Special(host, SpecialKind::SetTrayIcon, HandleToLong(LoadIconW(nullptr, IDI_APPLICATION)));
}

/// The shell agrees to change only an icon that it has.
bool IsInTray(int codeUnitId, DWORD operation = NIM_MODIFY)
{
    NOTIFYICONDATAW icon{NOTIFYICONDATAW_V1_SIZE, GetThreadInfo().ShellWindow(), static_cast<UINT>(codeUnitId)};
    return Shell_NotifyIconW(operation, &icon);
}

WindowHandle MakeWindow(DWORD style, HWND parentOrOwner)
{
    return WindowHandle(CreateWindowW(L"STATIC", L"", style, 0, 0, 50, 50, parentOrOwner, nullptr, nullptr, nullptr));
}

} // namespace

TEST_CASE("the tray icon shows while it has a picture and something to offer")
{
    int id = 0;
    {
        test::Host host;
        id = ImpOf(host).Id();
        Special(host, SpecialKind::SetTrayFlags, ToNumber(TrayFlag::OffersEnd));
        CHECK(Special(host, SpecialKind::GetTrayFlags) == ToNumber(TrayFlag::OffersEnd));
        CHECK(!IsInTray(id));
        GiveTrayIcon(host);
        CHECK(IsInTray(id));
        Special(host, SpecialKind::SetTrayFlags, ToNumber(TrayFlag::OnDialogs));
        CHECK(!IsInTray(id));
        Special(host, SpecialKind::SetTrayFlags, ToNumber(TrayFlag::OffersPause));

        REQUIRE(IsInTray(id, NIM_DELETE)); // as a task bar that restarts forgets it
        SendMessageW(GetThreadInfo().ShellWindow(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        CHECK(IsInTray(id));

        SendMessageW(GetThreadInfo().ShellWindow(), kTrayIconMessage, id, WM_LBUTTONDBLCLK);
        CHECK(host.notifications.back() == ToNumber(Notification::ShowForm));
    }
    CHECK(!IsInTray(id));
}

TEST_CASE("the tray menu pauses and ends a running macro")
{
    for (const wchar_t key : {L'p', L'e'}) {
        test::Host host;
        const long offers = (TrayFlag::OffersPause | TrayFlag::OffersEnd).Bits();
        GiveTrayIcon(host);
        Special(host, SpecialKind::SetTrayFlags, offers);
        Special(host, SpecialKind::SetTrayFlags, LONG_MIN | offers); // enables them
        host.callback->Define(L"DebugPrint", [&](auto&) {
            const HWND window = GetThreadInfo().ShellWindow();
            PostMessageW(window, WM_CHAR, key, 0);
            SendMessageW(window, kTrayIconMessage, ImpOf(host).Id(), WM_RBUTTONDOWN);
        });
        host.Run("Sub Main\nDebug.Print\nErr.Raise 1\nEnd Sub");
        CHECK(host.errors.empty());
        CHECK(static_cast<bool>(CU_IsStopped(host)) == (key == L'p'));
    }
}

TEST_CASE("a message box offers Pause and End in its system menu, unless the host has turned that off")
{
    test::WindowedHost host;
    const auto offersEnd = [](HWND box) {
        return GetMenuState(GetSystemMenu(box, FALSE), ToNumber(CloseCode::End), MF_BYCOMMAND) != UINT_MAX;
    };
    test::User user{[&](HWND box) {
                        CHECK(offersEnd(box));
                        PostMessageW(box, WM_SYSCOMMAND, ToNumber(CloseCode::End), 0);
                    },
                    [&](HWND box) {
                        CHECK(!offersEnd(box));
                        test::Command(box, IDYES);
                    }};
    CHECK(host.Run(kAsk) == "");
    CHECK(CU_IsIdle(host));
    Special(host, SpecialKind::SetTrayFlags, 0);
    CHECK(host.Run(kAsk) == " 6\n");
}

TEST_CASE("Ctrl+Break pauses a macro that waits in a dialog")
{
    for (const char* macro : {kAsk, "Sub Main\nInputBox \"Name?\"\nEnd Sub"}) {
        test::WindowedHost host;
        test::User user{[](HWND dialog) {
            SetForegroundWindow(GetAncestor(dialog, GA_ROOT));
            keybd_event(VK_CANCEL, 0, 0, 0);
            keybd_event(VK_CANCEL, 0, KEYEVENTF_KEYUP, 0);
        }};
        CHECK(host.Run(macro) == "");
        CHECK(CU_IsStopped(host));
    }
}

TEST_CASE("dialogs are owned by the host's top-level window, by a usable one that this owns, or as the host says")
{
    test::Host host;
    const WindowHandle frame = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr);
    const WindowHandle pane = MakeWindow(WS_CHILD | WS_VISIBLE, frame.Get());
    CHECK(!GetModalOwnerWindow(ImpOf(host)));
    host.callback->Define(L"Window", [&](auto& call) { call.result = Variant(HandleToLong(pane.Get())); });
    CHECK(GetModalOwnerWindow(ImpOf(host)) == frame.Get());

    EnableWindow(frame.Get(), FALSE);
    CHECK(!GetModalOwnerWindow(ImpOf(host)));
    const WindowHandle first = MakeWindow(WS_POPUP | WS_VISIBLE | WS_DISABLED, frame.Get());
    const WindowHandle second = MakeWindow(WS_POPUP | WS_VISIBLE, first.Get());
    CHECK(GetModalOwnerWindow(ImpOf(host)) == second.Get());

    host.callback->Define(L"OverrideModalWindowOwner", [&](auto& call) {
        CHECK(std::exchange(*call[1].plVal, HandleToLong(first.Get())) == HandleToLong(second.Get()));
    });
    CHECK(GetModalOwnerWindow(ImpOf(host)) == first.Get());
}
