// The four debug panes above the code pane: Immediate (evaluate, run statements, receive Debug.Print output),
// Watch (expressions evaluated again whenever execution stops), Stack (the call stack while paused) and Loaded (the
// modules the code unit has loaded); and the Stack pane's choice of the frame every evaluation runs in.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

#include <string_view>

namespace kvb::ide {

class EditorFrame;

namespace panes {

/// Debug output: offered to the host, then put at the end of the Immediate pane, each NUL as U+0001.
void DebugPrint(EditorFrame& frame, std::wstring_view text);
/// Puts what a run writes at the end of the Immediate pane, a line too long for it cut with a note.
void AppendToImmediate(EditorFrame& frame, std::wstring_view text);
/// The result of "?get" at the Immediate selection; that of "?getq" (Quick Watch) at the end of the pane, with the
/// pane brought in front first.
void PutEvaluationResult(EditorFrame& frame, const wchar_t* text, bool quickWatch);
void ShowDataTip(EditorFrame& frame, const wchar_t* text);
void ClearImmediatePane(EditorFrame& frame);
void ReplaceWatchText(EditorFrame& frame, const WString& text);
/// Fills the Loaded pane: locally from the code unit, remotely from the "!loaded" data lines.
void RebuildLoadedPane(EditorFrame& frame, const WString& data);

/// One frame of the call stack: its text from the "#" on, its module's name and its line.
struct CallerLine {
    WString text;
    WString module;
    int line = 0;
};
/// The frame at an index (0 the innermost); an empty text when there is none.
CallerLine GetCallerLine(EditorFrame& frame, int index);
/// The Stack pane's text: at most `maxFrames` frames, lines of at most `maxLength` characters.
WString BuildStackText(EditorFrame& frame, int maxFrames, int maxLength);
/// Shows the frame of a Stack pane line (0 the innermost) in its module's sheet; false when none can be shown.
bool HighlightStackLine(EditorFrame& frame, int paneLine);
/// Takes the selected frame from the Stack pane's caret, while execution is stopped.
void SyncSelectedDepth(EditorFrame& frame);
/// The depth every evaluation runs in: at least 1.
int GetSelectedDepth(EditorFrame& frame);

/// Brings the editor forward; the host may do it instead. `allowed` false lets it run once nested.
void ActivateHost(EditorFrame& frame, bool allowed, bool skipCheck);

} // namespace panes
} // namespace kvb::ide
