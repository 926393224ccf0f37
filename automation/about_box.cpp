// The about box, and the work area in which it and other windows are placed.
#include "automation/digits.h"
#include "automation/logo.h"
#include "automation/strings.h"
#include "base/boundary.h"
#include "resources/resource_ids.h"

#include <atomic>

namespace kvb {
namespace {

/// The next box takes up the turn where the last one left it.
std::atomic<int> keptAngle;

class AboutBox {
public:
    AboutBox(const wchar_t* product, int lifetime) : product_(product ? product : L""), timeLeft_(lifetime) {}

    bool ShowAboutBox(HWND owner)
    {
        return DialogBoxParamW(ThisModule(), L"DL_ABOUT", owner, DialogProcedure, reinterpret_cast<LPARAM>(this)) ==
               IDOK;
    }

private:
    static constexpr UINT_PTR kTimer = 1;
    static constexpr DWORD kStepTime = 50;

    static AboutBox* Of(HWND dialog) { return reinterpret_cast<AboutBox*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Boundary([&] { Of(dialog)->Open(dialog); });
            return TRUE;
        case WM_TIMER: Of(dialog)->Step(); return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            KillTimer(dialog, kTimer);
            keptAngle = Of(dialog)->angle_;
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default: return FALSE;
        }
    }

    static LRESULT CALLBACK LogoProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const AboutBox& box = *Of(GetParent(control));
        if (message != WM_PAINT) return CallWindowProcW(box.iconProcedure_, control, message, wParam, lParam);
        PAINTSTRUCT paint;
        box.logo_.Paint(BeginPaint(control, &paint), box.angle_);
        EndPaint(control, &paint);
        return 0;
    }

    void Open(HWND dialog)
    {
        dialog_ = dialog;
        Place();
        if (SetTimer(dialog, kTimer, kStepTime, nullptr)) {
            const HWND control = GetDlgItem(dialog, KVB_ABOUT_LOGO);
            iconProcedure_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogoProcedure)));
            SetWindowPos(control, nullptr, 0, 0, DrumLogo::kSize, DrumLogo::kSize, SWP_NOMOVE | SWP_NOZORDER);
        }
        SetWindowTextW(dialog, (L"About " + product_).c_str());
        SetDlgItemTextW(dialog, KVB_ABOUT_PRODUCT, product_.c_str());

        wchar_t version[16] = L"";
        GetDlgItemTextW(dialog, KVB_ABOUT_VERSION, version, std::size(version));
        const std::wstring locales = HexDigits(OA_NlsGetLangID(), 3) + L'/' + HexDigits(OA_NlsGetThreadLocale(), 3);
        SetDlgItemTextW(dialog, KVB_ABOUT_VERSION,
                        (std::wstring(L"Version ") + version + L" [" + locales + L"] 1400").c_str());

        wchar_t file[MAX_PATH];
        if (!GetModuleFileNameW(OA_NlsGetInstance(), file, MAX_PATH)) return;
        const std::wstring path = file;
        SetDlgItemTextW(dialog, KVB_ABOUT_LOCALIZATION,
                        (L"Localized with " + path.substr(path.rfind(L'\\') + 1)).c_str());
    }

    void Place() const
    {
        RECT area, box;
        OA_GetDesktopRect(&area, dialog_);
        GetWindowRect(dialog_, &box);
        const int freeWidth = (area.right - area.left) - (box.right - box.left);
        const int freeHeight = (area.bottom - area.top) - (box.bottom - box.top);
        SetWindowPos(dialog_, nullptr, area.left + freeWidth / 2, area.top + freeHeight / 3, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }

    void Step()
    {
        const DWORD steps = (GetTickCount() - lastStep_) / kStepTime;
        if (steps == 0) return;
        lastStep_ += steps * kStepTime;
        angle_ = DrumLogo::Wrap(angle_ + steps % DrumLogo::kStepsPerTurn);
        if (timeLeft_ > 0 && (timeLeft_ -= steps * kStepTime) <= 0) PostMessageW(dialog_, WM_COMMAND, IDOK, 0);

        // The dialog repaints what the drum has uncovered, and the control the drum, so that nothing flickers.
        const HWND control = GetDlgItem(dialog_, KVB_ABOUT_LOGO);
        const GdiObject<HRGN> covered = logo_.Region(angle_),
                              uncovered(CreateRectRgn(0, 0, DrumLogo::kSize, DrumLogo::kSize));
        CombineRgn(uncovered.Get(), uncovered.Get(), covered.Get(), RGN_DIFF);
        POINT origin{};
        MapWindowPoints(control, dialog_, &origin, 1);
        OffsetRgn(uncovered.Get(), origin.x, origin.y);
        InvalidateRgn(dialog_, uncovered.Get(), TRUE);
        InvalidateRgn(control, covered.Get(), FALSE);
    }

    std::wstring product_;
    int timeLeft_; ///< the box stays when this is not positive from the start
    DrumLogo logo_;
    HWND dialog_ = nullptr;
    WNDPROC iconProcedure_ = nullptr;
    DWORD lastStep_ = GetTickCount();
    int angle_ = keptAngle;
};

} // namespace

KVB_API(RECT*) OA_GetDesktopRect(RECT* area, HWND window)
{
    if (!area) return nullptr;
    MONITORINFO monitor{.cbSize = sizeof monitor};
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        *area = monitor.rcWork;
    else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, area, 0))
        GetWindowRect(GetDesktopWindow(), area);
    return area;
}

KVB_API(BOOL) OA_KorvaneAboutBoxW(HWND owner, LPCWSTR product, int lifetime)
{
    return Boundary(false, [&] { return AboutBox(product, lifetime).ShowAboutBox(owner); });
}

KVB_API(BOOL) OA_KorvaneAboutBoxA(HWND owner, LPCSTR product, int lifetime)
{
    return OA_KorvaneAboutBoxW(owner, ToWide(product).Text(), lifetime);
}

} // namespace kvb
