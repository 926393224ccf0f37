// Message boxes as wide as their captions: a hook sees the box once it has laid itself out, widens it and moves its
// controls with its middle.
#include "ide/editor/winutil/caption_fit.h"

namespace kvb::ide {
namespace {

thread_local CaptionFit* shownFit = nullptr;

/// The caption's width in the system's caption font.
int CaptionWidth(HWND window, const wchar_t* caption)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    if (font) DeleteObject(font);
    return extent.cx;
}

struct Shift {
    HWND box;
    int dx;
};

BOOL CALLBACK ShiftChild(HWND child, LPARAM parameter)
{
    const auto& shift = *reinterpret_cast<const Shift*>(parameter);
    if (GetParent(child) != shift.box) return TRUE;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, shift.box, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(child, nullptr, r.left + shift.dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

} // namespace

CaptionFit::CaptionFit(const wchar_t* caption) : caption_(caption), outer_(shownFit)
{
    if (!caption_ || !*caption_) return;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
    if (hook_) shownFit = this;
}

CaptionFit::~CaptionFit()
{
    if (!hook_) return;
    UnhookWindowsHookEx(hook_);
    shownFit = outer_;
}

LRESULT CALLBACK CaptionFit::AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    CaptionFit* fit = shownFit;
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && fit && !fit->done_ && message->message == WM_INITDIALOG) {
        wchar_t className[16] = {};
        if (GetClassNameW(message->hwnd, className, 16) && lstrcmpW(className, L"#32770") == 0) {
            fit->done_ = true;
            fit->Widen(message->hwnd);
        }
    }
    return CallNextHookEx(fit ? fit->hook_ : nullptr, code, wParam, lParam);
}

void CaptionFit::Widen(HWND box)
{
    // Room for the caption, the window's icon, its three buttons and the frame around them, with a quarter more for
    // the caption and the room between the buttons that a window manager drawing the title bar may take.
    const int needed =
        CaptionWidth(box, caption_) * 5 / 4 + 7 * GetSystemMetrics(SM_CXSIZE) + 4 * GetSystemMetrics(SM_CXFRAME);
    RECT r{};
    GetWindowRect(box, &r);
    const int width = r.right - r.left;
    if (width >= needed) return;
    const int added = needed - width;
    // Kept on the screen's work area, around the same middle.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int left = r.left - added / 2;
    if (left + needed > work.right) left = work.right - needed;
    if (left < work.left) left = work.left;
    SetWindowPos(box, nullptr, left, r.top, needed, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Shift shift{box, added / 2};
    EnumChildWindows(box, ShiftChild, reinterpret_cast<LPARAM>(&shift));
}

} // namespace kvb::ide
