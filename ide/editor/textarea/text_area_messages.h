// What the code text area says to its frame, and the few helpers its source files share.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// The registered message with which the area, like the toolbar, asks its frame to run a command (wParam the
/// command, lParam -1).
inline constexpr wchar_t kCommandMessageName[] = L"KorvaneToolbar.9";
UINT TextAreaCommandMessage();

/// The messages the completion popups send their owner before they close.
inline constexpr wchar_t kAutoFillEventName[] = L"Korvane.AutoFillEvent.9";
inline constexpr wchar_t kAutoParmEventName[] = L"Korvane.AutoParmEvent.9";

/// EDIT notification codes that the area sends its parent as WM_COMMAND.
inline constexpr int kNotifySetFocus = EN_SETFOCUS;
inline constexpr int kNotifyKillFocus = EN_KILLFOCUS;

/// What WM_GETDLGCODE answers: arrows, tabs, every key and every character.
inline constexpr LRESULT kDialogCode = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;

/// The columns the horizontal scroll bar offers.
inline constexpr int kMaxLeftColumn = 1024;
/// The longest text a pane keeps before it drops lines from its top.
inline constexpr int kPaneCharLimit = 100000;

/// The control id of the Immediate pane; Enter there runs the line instead of the Watch pane's refresh.
inline constexpr int kImmediatePaneId = 102;

HCURSOR LoadMarginCursor(HINSTANCE instance);

} // namespace kvb::ide
