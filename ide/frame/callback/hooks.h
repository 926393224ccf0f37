// The IDE's two thread hooks: F1 anywhere in an editor asks for help, and a menu item being tracked shows its tip.
// One of each exists per process; the latest installer owns it.
#pragma once

#include "base/platform.h"

namespace kvb::ide::hooks {

/// Removes the keyboard hook, and with `on` installs it for the calling thread and `window`. A top-level window's
/// message filter follows the same switch.
void SetKeyboardHook(HWND window, bool on);
/// False when no filter is installed afterwards.
bool SetMsgFilterHook(HWND window, bool on);

} // namespace kvb::ide::hooks

// The exported hook procedures, and the callbacks that send a host object's events to its methods by name.
extern "C" {
LRESULT __stdcall KeyboardHookFunc(int code, WPARAM key, LPARAM data);
LRESULT __stdcall MsgFilterFunc(int code, WPARAM wParam, LPARAM lParam);
BOOL __stdcall CallBack_Help(HWND window, LPCWSTR text);
int __stdcall CallBack_Notify(HWND window, int code);
HWND __stdcall CallBack_WindowHandle(HWND window);
void __stdcall CallBack_DoEvents(HWND window);
void __stdcall CallBack_AboutBox(HWND window);
}
