// The engine's own window classes, and the owner of its modal windows.
#pragma once

#include "base/handles.h"

namespace kvb {

class CodeUnit;

/// The window's text names a bitmap file, or its style says that the picture is on the clipboard.
constexpr const wchar_t* kPictureWindowClass = L"KorvaneBasicPictureWindow.6";
constexpr DWORD kPictureFromFile = 0;
constexpr DWORD kPictureFromClipboard = 3;
/// A style that makes `kReloadPictureMessage` answer non-zero when there is no picture.
constexpr DWORD kPictureReportsFailure = 0x10;
constexpr UINT kReloadPictureMessage = WM_USER;

/// What a thread's timer window (or, for the tray icons, its shell window) is sent. But for the last, the wParam is
/// the id of a code unit.
enum TimerWindowMessage : UINT {
    kTrayIconMessage = WM_USER,
    kRunActionsMessage,
    kRunDeferredCallMessage,
    kPrototypeChangeMessage,
};

// Exported.
extern "C" {
LRESULT CALLBACK KV_DynDlgWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KV_PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KV_TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KV_CbtHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KV_KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
}

void RegisterEngineWindowClasses();
void UnregisterEngineWindowClasses();

/// The hidden window that owns a modeless user dialog.
HWND CreateDynDlgShell(HWND owner);
/// A window for messages alone. A one-shot window destroys itself at its first WM_TIMER.
HWND CreateTimerWindow(bool oneShot);
/// A hidden top-level window that handles what a timer window handles.
HWND CreateShellWindow();

/// `FindOwnerWindow`, unless the host overrides it. May be null.
HWND GetModalOwnerWindow(CodeUnit& code);
/// The host's top-level window or, when that is disabled or hidden, a usable window that it owns.
HWND FindOwnerWindow(CodeUnit& code);

} // namespace kvb
