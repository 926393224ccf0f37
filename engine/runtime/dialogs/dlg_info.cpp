// Handles the messages of user dialogs, the input box among them.
#include "engine/runtime/dialogs/dlg_info.h"

#include "base/boundary.h"
#include "engine/core/waiting.h"

namespace kvb {
namespace {

/// A disabled dialog shows the hourglass, and beeps when it is clicked.
bool ShowWaitCursor(short hitTest, UINT mouseMessage)
{
    if (hitTest != HTCLIENT && hitTest != HTERROR) return false;
    const bool pressed =
        mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN || mouseMessage == WM_MBUTTONDOWN;
    if (hitTest == HTERROR && pressed) MessageBeep(UINT_MAX);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

} // namespace

bool KV_DlgInfo::PumpMessages() { return PumpDialogMessages(code_, PumpMode::One); }

bool KV_DlgInfo::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool visible = IsWindowVisible(window_);
    switch (message) {
    case WM_COMMAND: return visible && OnCommand(static_cast<short>(LOWORD(wParam)), HIWORD(wParam));
    case WM_SETFOCUS:
        if (visible) OnSetFocus();
        return visible;
    case WM_SETCURSOR: return visible && !IsDialogEnabled() && ShowWaitCursor(LOWORD(lParam), HIWORD(lParam));
    case WM_SYSCOMMAND:
    case kOfferSysCommandMessage: return visible && HandleDialogSysCommand(wParam);
    case kFunctionKeyMessage:
        if (visible) OnFunctionKey(wParam);
        return true;
    default: return false;
    }
}

} // namespace kvb

KVB_API(INT_PTR) KV_DynamicDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* guard = reinterpret_cast<kvb::KV_DlgInfo*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!guard) return FALSE;

    return kvb::Boundary(false, [&] {
        if (message == WM_INITDIALOG) {
            guard->InitDialog(dialog);
            return true;
        }
        if (!guard->HandleMessage(message, wParam, lParam)) return false;
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE); // what the sender gets to see
        return true;
    });
}
