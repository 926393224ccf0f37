// The editor's own query commands, answered over the same result as the engine's: a host (through its control
// messages) or the user (through "$" lines in the Immediate pane) asks about the editors and the IDE's feature.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

#include <korvane/interfaces.h>

namespace kvb::ide {

class EditorFrame;

namespace query {

/// The engine's answer with the editor's added, with one reference for the caller; null when nobody answered.
_Result* RunQuery(EditorFrame& frame, const wchar_t* command, SAFEARRAY* arguments);
/// Runs the editor's table over a result; true when the result holds an answer.
bool AnswerQuery(EditorFrame& frame, _Result* result);
/// An item read as text (empty when absent or not convertible).
WString ResultText(_Result* result, const wchar_t* key);

} // namespace query
} // namespace kvb::ide
