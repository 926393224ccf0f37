// Lays out a dialog and creates its controls.
#include "engine/runtime/dialogs/dlg.h"

#include "engine/core/system_helpers.h"
#include "engine/runtime/dialogs/dlg_info.h"

#include <korvane/automation.h>

#include <atomic>

namespace kvb {
namespace {

/// That of the button class, which all buttons share.
std::atomic<WNDPROC> g_buttonProcedure;

/// MapDialogRect works in quarters of a character's width and eighths of its height.
DialogRect ToPixels(HWND dialog, DialogRect units)
{
    RECT mapped{units.x, 2 * units.y, units.width, 2 * units.height};
    MapDialogRect(dialog, &mapped);
    return {mapped.left / 2, mapped.top / 3, mapped.right / 2, mapped.bottom / 3};
}

void CreateDialogControl(const KV_DlgItem& item, HWND dialog, HFONT font)
{
    const DWORD extendedStyle = WS_EX_NOPARENTNOTIFY | (item.style & WS_BORDER ? WS_EX_CLIENTEDGE : 0);
    const HWND control =
        CreateWindowExW(extendedStyle, item.windowClass, item.caption.c_str(), item.style | WS_CHILD | WS_VISIBLE, 0, 0,
                        0, 0, dialog, reinterpret_cast<HMENU>(item.id), ThisModule(), nullptr);
    if (!control) return;

    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const DialogRect place = ToPixels(dialog, item.place);
    SetWindowPos(control, nullptr, place.x - item.inflation, place.y - item.inflation, place.width + 2 * item.inflation,
                 place.height + 2 * item.inflation, SWP_NOZORDER);
    if (EqualsNoCase(item.windowClass, kButtonClass)) {
        g_buttonProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KV_ButtonWndProc));
    }
}

} // namespace

void KV_Dlg::AddItem(KV_DlgItem item)
{
    item.style |= std::exchange(pendingStyle_, 0);
    items_.push_back(std::move(item));
}

void KV_Dlg::CreateControls(HWND dialog, int defaultButtonId)
{
    PlaceFrame(dialog);
    if (!font_ && !fontSpec_.empty()) font_ = CreateFontFromSpec(fontSpec_);
    const HFONT font = font_ ? font_.Get() : reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (const KV_DlgItem& item : items_) CreateDialogControl(item, dialog, font);

    if (const HWND button = GetDlgItem(dialog, defaultButtonId)) {
        SendMessageW(dialog, DM_SETDEFID, defaultButtonId, 0);
        SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void KV_Dlg::PlaceFrame(HWND dialog) const
{
    const HWND frame = DialogFrameOf(dialog);
    RECT outer, client;
    GetWindowRect(frame, &outer);
    GetClientRect(frame, &client);

    DialogRect place = ToPixels(dialog, place_);
    place.width += outer.right - outer.left - client.right;
    place.height += outer.bottom - outer.top - client.bottom;
    if (place_.x == kCentred && place_.y == kCentred) {
        RECT area;
        OA_GetDesktopRect(&area, dialog);
        place.x = (area.right - area.left - place.width) / 2;
        place.y = (area.bottom - area.top - place.height) / 2;
    }
    MoveWindow(frame, place.x, place.y, place.width, place.height, FALSE);
    if (frame != dialog) {
        GetClientRect(frame, &client);
        MoveWindow(dialog, 0, 0, client.right, client.bottom, FALSE);
    }
    SetWindowTextW(frame, title_.c_str());
}

} // namespace kvb

KVB_API(LRESULT) KV_ButtonWndProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS) {
        const WPARAM command = MAKEWPARAM(GetDlgCtrlID(button), kvb::kButtonFocusedCode);
        PostMessageW(GetParent(button), WM_COMMAND, command, reinterpret_cast<LPARAM>(button));
    }
    return CallWindowProcW(kvb::g_buttonProcedure, button, message, wParam, lParam);
}
