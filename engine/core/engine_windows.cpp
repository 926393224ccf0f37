// The hidden windows, and the search for a window that can own a dialog.
#include "engine/core/engine_windows.h"

#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/core/thread_info.h"
#include "engine/core/tray_icon.h"
#include "engine/runtime/dialogs/info.h"

#include <korvane/automation.h>

#include <ranges>

namespace kvb {
namespace {

constexpr const wchar_t* kDynDlgWindowClass = L"KorvaneBasicDynDlgWindow.9";
constexpr const wchar_t* kTimerWindowClass = L"KorvaneBasicTimerWindow.9";

constexpr DWORD kOneShotStyle = 1;
constexpr UINT_PTR kTimerWindowTimer = 1;

struct WindowClass {
    const wchar_t* name;
    WNDPROC procedure;
    int extraBytes;
};

constexpr WindowClass kWindowClasses[] = {
    {kDynDlgWindowClass, KV_DynDlgWindowProc, 0},
    {kTimerWindowClass, KV_TimerWindowProc, 0},
    {kPictureWindowClass, KV_PictureWindowProc, sizeof(HBITMAP)},
};

UINT g_taskbarCreatedMessage;

bool IsOneShot(HWND window) { return GetWindowLongW(window, GWL_STYLE) & kOneShotStyle; }

/// False for a message that is left to Windows.
bool HandleTimerWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto codeUnitId = static_cast<int>(wParam);
    switch (message) {
    case kRunActionsMessage: RunQueuedActions(codeUnitId); return true;
    case kRunDeferredCallMessage: RunQueuedEvents(codeUnitId); return true;
    case kPrototypeChangeMessage: GetThreadInfo().DeliverPrototypeChange(); return true;
    case kTrayIconMessage:
        if (const ComPtr<KV_Code> unit = FindCodeUnitById(codeUnitId); unit && unit->IsOwnerThread())
            HandleTrayMouse(window, unit->Unit(), static_cast<UINT>(lParam));
        return true;
    case WM_DESTROY:
        if (IsOneShot(window)) KillTimer(window, kTimerWindowTimer);
        return true;
    case WM_TIMER:
        if (IsOneShot(window))
            DestroyWindow(window);
        else
            KillTimer(window, kTimerWindowTimer);
        return true;
    }
    if (!g_taskbarCreatedMessage || message != g_taskbarCreatedMessage) return false;
    ReAddTrayIcons();
    return true;
}

bool IsUsableOwner(HWND window) { return window && IsWindowEnabled(window) && IsWindowVisible(window); }

HWND FindOwnedWindow(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;

        static BOOL CALLBACK Visit(HWND window, LPARAM context)
        {
            auto& search = *reinterpret_cast<Search*>(context);
            if (window != search.owner && GetWindow(window, GW_OWNER) == search.owner) search.found = window;
            return !search.found;
        }
    } search{owner};
    EnumWindows(Search::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND OfferOwnerToHost(CodeUnit& code, HWND owner)
{
    const ComPtr<IDispatch> callback(code.Host().Callback());
    const DISPID member = callback ? OA_GetDispatchIDW(callback.Get(), L"OverrideModalWindowOwner") : DISPID_UNKNOWN;
    if (member == DISPID_UNKNOWN) return owner;

    long handle = HandleToLong(owner);
    OA_ArgBlock arguments;
    OA_ArgStart(2, &arguments);
    OA_ArgAddDisp(&arguments, code.Host().GetDispatch());
    OA_ArgAddI4Ref(&arguments, &handle);
    OA_Invoke(callback.Get(), member, &arguments, nullptr);
    return static_cast<HWND>(LongToHandle(handle));
}

} // namespace

void RegisterEngineWindowClasses()
{
    g_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    for (const WindowClass& description : kWindowClasses) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = description.procedure;
        windowClass.cbWndExtra = description.extraBytes;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = description.name;
        RegisterClassW(&windowClass);
    }
}

void UnregisterEngineWindowClasses()
{
    for (const WindowClass& description : kWindowClasses | std::views::reverse)
        UnregisterClassW(description.name, ThisModule());
}

HWND CreateDynDlgShell(HWND owner)
{
    constexpr SIZE kInitialSize{500, 400};
    return CreateWindowExW(0, kDynDlgWindowClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0,
                           kInitialSize.cx, kInitialSize.cy, owner, nullptr, ThisModule(), nullptr);
}

HWND CreateTimerWindow(bool oneShot)
{
    return CreateWindowExW(0, kTimerWindowClass, L"", WS_POPUP | (oneShot ? kOneShotStyle : 0), 0, 0, 0, 0,
                           HWND_MESSAGE, nullptr, ThisModule(), nullptr);
}

HWND CreateShellWindow()
{
    return CreateWindowExW(0, kTimerWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ThisModule(), nullptr);
}

LRESULT CALLBACK KV_TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool handled = Boundary(true, [&] { return HandleTimerWindowMessage(window, message, wParam, lParam); });
    return handled ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK KV_DynDlgWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto dialog = [&] { return GetWindow(window, GW_CHILD); };
    switch (message) {
    case WM_SETFOCUS:
        if (dialog()) SetFocus(dialog());
        return 0;
    case WM_CLOSE:
        if (dialog()) PostMessageW(dialog(), message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        if (dialog() && SendMessageW(dialog(), kOfferSysCommandMessage, wParam, lParam)) return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND GetModalOwnerWindow(CodeUnit& code)
{
    ThreadInfo& thread = GetThreadInfo();
    if (!thread.m_modal) thread.m_modalwindowownerhwnd = OfferOwnerToHost(code, FindOwnerWindow(code));
    return thread.m_modalwindowownerhwnd;
}

HWND FindOwnerWindow(CodeUnit& code)
{
    HWND host = code.Host().Callback() ? CB_Window(code.Host().Callback()) : nullptr;
    if (!host) return nullptr;
    while ((GetWindowLongW(host, GWL_STYLE) & WS_CHILD) && GetParent(host)) host = GetParent(host);
    for (HWND window = host; window; window = FindOwnedWindow(window))
        if (IsUsableOwner(window)) return window;
    HWND popup = GetLastActivePopup(host);
    return IsUsableOwner(popup) ? popup : nullptr;
}

} // namespace kvb
