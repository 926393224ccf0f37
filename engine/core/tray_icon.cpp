// The icons belong to the thread's shell window, a hidden top-level window that hears the task bar start again, and
// carry the id of their code unit.
#include "engine/core/tray_icon.h"

#include "engine/codeunit/code.h"
#include "engine/core/engine_windows.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/dialogs/info.h"
#include "resources/string_ids.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <shellapi.h>

namespace kvb {
namespace {

constexpr Flags<TrayFlag> kTrayOffers = TrayFlag::OffersPause | TrayFlag::OffersEnd;
constexpr Flags<TrayFlag> kTraySettings = kTrayOffers | TrayFlag::OnDialogs | TrayFlag::OffersNoDefaults;

bool TellShell(HWND window, CodeUnit& code, DWORD operation)
{
    // The oldest form of the structure, which every shell knows.
    constexpr size_t kTipCapacity = 64;
    const TrayIcon& tray = code.Tray();
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = window;
    data.uID = code.Id();
    data.uFlags = NIF_MESSAGE | NIF_TIP | (tray.icon ? NIF_ICON : 0);
    data.uCallbackMessage = kTrayIconMessage;
    data.hIcon = tray.icon;
    CopyTo(tray.tip, data.szTip, kTipCapacity);
    return Shell_NotifyIconW(operation, &data);
}

void ShowTrayMenu(HWND window, CodeUnit& code)
{
    const Flags<TrayFlag> state = code.Tray().state;
    const MenuHandle menu(CreatePopupMenu());
    const auto offer = [&](TrayFlag offered, TrayFlag enabled, CloseCode command, StringId text) {
        if (!state.Has(offered)) return;
        AppendMenuW(menu.Get(), MF_STRING | (state.Has(enabled) ? MF_ENABLED : MF_GRAYED), ToNumber(command),
                    LoadStringResource(ToNumber(text)).c_str());
    };
    offer(TrayFlag::OffersPause, TrayFlag::PauseEnabled, CloseCode::Pause, StringId::Pause);
    offer(TrayFlag::OffersEnd, TrayFlag::EndEnabled, CloseCode::End, StringId::End);

    // Without the foreground and the message afterwards, the menu would not close when the user clicks elsewhere.
    POINT cursor{};
    GetCursorPos(&cursor);
    SetForegroundWindow(window);
    const auto command = static_cast<CloseCode>(TrackPopupMenu(
        menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr));
    if (command == CloseCode::Pause) CU_Stop(&code.Owner());
    if (command == CloseCode::End) CU_HaltAll(&code.Owner());
    PostMessageW(window, WM_NULL, 0, 0);
}

} // namespace

void CodeUnit::UpdateTray(Flags<TrayFlag> wanted)
{
    const bool show = tray_.icon && wanted.Has(kTrayOffers);
    if (show || tray_.isShown) {
        HWND window = Thread().ShellWindow();
        if (!window || !TellShell(window, *this, !show ? NIM_DELETE : tray_.isShown ? NIM_MODIFY : NIM_ADD)) return;
        tray_.isShown = show;
    }
    tray_.state = tray_.state.Without(kTraySettings) | (wanted & kTraySettings);
}

void ReAddTrayIcons()
{
    for (CodeUnit* code : GetThreadInfo().codeUnits) {
        code->Tray().isShown = false;
        code->UpdateTray(code->Tray().state);
    }
}

void HandleTrayMouse(HWND window, CodeUnit& code, UINT mouseMessage)
{
    if (mouseMessage == WM_RBUTTONDOWN) ShowTrayMenu(window, code);
    if (mouseMessage == WM_LBUTTONDBLCLK && code.Host().Callback())
        CB_Notify(code.Host().Callback(), code.Host().GetDispatch(), ToNumber(Notification::ShowForm));
}

} // namespace kvb
