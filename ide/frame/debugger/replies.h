// The reply table: what each reply of the engine does to the frame, its sheets and its panes.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class EditorFrame;

namespace debugger {

/// Runs the first handler whose word equals `word` without regard to case; an unknown word does nothing.
void RunReplyHandler(EditorFrame& frame, const wchar_t* word, const WString& arguments, const WString& data);
/// Answers a '>' query about the editor's popups with a '<' text for the host.
void AnswerRemoteQuery(EditorFrame& frame, const wchar_t* text, int id);

} // namespace debugger
} // namespace kvb::ide
