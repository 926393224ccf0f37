// Registration of the controls' classes, and what the controls share about tooltips.
#include "ide/frame/controls/control_classes.h"

#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/control_window.h"
#include "ide/frame/controls/toolbar_protocol.h"

#include <commctrl.h>

namespace kvb::ide {
namespace {

/// Every version of the tooltip control reads this much of a TOOLINFO.
constexpr UINT kToolInfoSize = 44;
// ToolInfo reports this size in `cbSize` of a full TOOLINFOW, so the structure must never be
// shorter than the size it claims.
static_assert(sizeof(TOOLINFOW) >= kToolInfoSize);

// Attach, Of and Detach meet only through this name; the property's value is the bare ControlHost
// pointer.
constexpr wchar_t kHostProperty[] = L"KorvaneControlHost";

// One row per window class. For a class run by RunControlWindow the extra bytes must not be zero,
// because the object pointer is kept at offset 0 of them.
struct ClassEntry {
    const wchar_t* name;
    UINT style;
    WNDPROC procedure;
    int extraBytes;
};

constexpr ClassEntry kClasses[] = {
    {L"KorvaneStatusbar.9", CS_HREDRAW, StatusBarWindowProc, sizeof(LONG)},
    {L"KorvaneTabbar.9", 0, TabBarWindowProc, sizeof(LONG)},
    {L"KorvaneSheetTabs.9", CS_DBLCLKS, SheetTabsWindowProc, sizeof(LONG)},
    {L"KorvaneToolbar.9", 0, ToolBarWindowProc, 9 * sizeof(LONG)},
};

UINT toolbarMessage = 0;

} // namespace

UINT ToolbarNotifyMessage()
{
    // Zero means not registered yet, which is also what a failed registration returns, so a
    // failure is simply tried again on the next call.
    if (!toolbarMessage) toolbarMessage = RegisterWindowMessageW(L"KorvaneToolbar.9");
    return toolbarMessage;
}

bool RegisterControlClasses(HINSTANCE module)
{
    ToolbarNotifyMessage();
    bool registered = true;
    for (const ClassEntry& entry : kClasses) {
        const WNDCLASSW windowClass = ControlClass(module, entry.name, entry.style, entry.procedure, entry.extraBytes);
        // A class left from an earlier registration counts as success. A real failure is
        // remembered but does not stop the loop, so the remaining classes still get registered.
        if (!RegisterWindowClass(windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) registered = false;
    }
    return registered;
}

void UnregisterControlClasses(HINSTANCE module)
{
    for (const ClassEntry& entry : kClasses) UnregisterWindowClass(entry.name, module);
}

WNDCLASSW ControlClass(HINSTANCE module, const wchar_t* name, UINT style, WNDPROC procedure, int extraBytes)
{
    // Zeroing leaves the icon and background brush null. With no class brush the system erases
    // nothing, and the controls fill their own background when they paint.
    WNDCLASSW windowClass{};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = extraBytes;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    return windowClass;
}

TOOLINFOW ToolInfo(HWND window, UINT_PTR id, const RECT& rect, wchar_t* text)
{
    TOOLINFOW info{};
    info.cbSize = kToolInfoSize;
    info.hwnd = window;
    info.uId = id;
    info.rect = rect;
    info.lpszText = text;
    return info;
}

void RelayToTooltip(HWND tooltip, HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!tooltip) return;
    // GetParent returns null for a top-level window without an owner, hence the second test. Once
    // the owner is set, later relays skip this step.
    if (GetParent(tooltip) == GetDesktopWindow() || !GetParent(tooltip))
        SetWindowLongPtrW(tooltip, GWLP_HWNDPARENT,
                          reinterpret_cast<LONG_PTR>(WindowRef(control).GetTopLevel().Handle()));
    MSG relayed{};
    relayed.hwnd = control;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    // The casts keep the sign: a low word of 0xFFFE must become -2, not 65534, when the mouse is
    // left of or above the client area.
    relayed.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

ControlHost* ControlHost::Of(HWND control)
{
    HWND parent = GetParent(control);
    return parent ? static_cast<ControlHost*>(GetPropW(parent, kHostProperty)) : nullptr;
}

// Call this before creating the tab controls, since they ask the host for its fonts during
// WM_CREATE. The pointer is not owned, so Detach must come before the host is destroyed.
void ControlHost::Attach(HWND parent, ControlHost* host) { SetPropW(parent, kHostProperty, host); }

void ControlHost::Detach(HWND parent) { RemovePropW(parent, kHostProperty); }

} // namespace kvb::ide
