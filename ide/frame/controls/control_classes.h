// The window classes of the editor frame's own controls: toolbar, pane tab bar, sheet tabs and status bar.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// Registers the four control classes and the toolbar's command message with the library's module; called once
/// when the IDE attaches to the process. False when a class could not be registered.
bool RegisterControlClasses(HINSTANCE module);
void UnregisterControlClasses(HINSTANCE module);

} // namespace kvb::ide

// The exported window procedures of the controls.
extern "C" {
LRESULT CALLBACK ToolBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SheetTabsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StatusBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
