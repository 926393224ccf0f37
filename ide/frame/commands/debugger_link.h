// The run-control commands' link to the debugger channel: the request texts the command table sends.
#pragma once

#include "ide/editor/text/wstring.h"
#include "ide/frame/window/edit_pane.h"

namespace kvb::ide {

class EditorFrame;

namespace debugger {

/// Sends the request of a run-control command (361-375) for the current sheet's macro.
void RunDebugCommand(EditorFrame& frame, int id);

/// The selected text of a pane: a code text area or an EDIT pane.
WString PaneSelectedText(const EditPane& pane);

/// The selection of a pane, or the expression at its caret.
WString SelectionOrWordAtCaret(const EditPane& pane);

} // namespace debugger
} // namespace kvb::ide
