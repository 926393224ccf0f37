// The host events that the debugger, the panes and the callback object raise: each goes to the host's event object
// by dispatch id when the host gave one, else to the matching C callback, else the frame's own default applies.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

#include <string>
#include <string_view>

namespace kvb::ide {

class EditorFrame;

namespace host_events {

/// Debug output for the host; the Immediate pane shows it whatever the host does.
void DebugPrint(EditorFrame& frame, std::wstring_view text);
void DebugTrace(EditorFrame& frame, int type, const wchar_t* text);
/// True when the host lets the design mode change; false without a host.
bool DesignModeChanging(EditorFrame& frame, bool designMode);
/// Lets the host pump its messages; without a host the frame pumps them itself.
void DoEvents(EditorFrame& frame);
/// The host's mapping of a module name; false when no host takes it.
bool MapMacroName(EditorFrame& frame, const wchar_t* name, const wchar_t* baseName, WString& mapped);
/// The host's object for a new instance of a host module, with one reference; null when none.
IDispatch* NewInstance(EditorFrame& frame, const wchar_t* name, const wchar_t* parameter);
/// True when the engine should parse a host module's properties itself.
bool ParseModuleProperties(EditorFrame& frame, const wchar_t* name, const wchar_t* properties, bool& asked);
/// True when the host showed the status text itself.
bool ShowStatus(EditorFrame& frame, const wchar_t* text, bool important);
/// The window to report as the application's: the host's answer, else the frame's own.
HWND HostWindow(EditorFrame& frame);
/// The host may replace the owner the engine chose for its modal windows.
void OverrideModalOwner(EditorFrame& frame, HWND& owner);
/// A debugger text for the host (a remote front end), with its id; dropped without a host.
void DebuggerText(EditorFrame& frame, std::wstring_view text, int id);

/// Up to 100 waiting messages, the dialog's own first; false after WM_QUIT, which is posted again.
bool PumpFrameMessages(HWND dialog);

} // namespace host_events
} // namespace kvb::ide
