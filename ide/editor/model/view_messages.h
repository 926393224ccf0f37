// The private messages of a code text area, listed once. The frame, the panes and hosts that make text areas of their
// own edit text only through these and the EDIT messages a view answers; the view handles the text messages and the
// text area handles those marked "area".
#pragma once

#include "base/platform.h"

namespace kvb::ide::view_message {

// Lines and offsets are 0-based unless a message says otherwise.

/// lParam: the line of the execution highlight; an invalid line clears it.
inline constexpr UINT kSetExecutionLine = 0x480;
/// lParam: the call-stack line; the caret goes there.
inline constexpr UINT kSetStackLine = 0x481;
/// As EM_GETSEL.
inline constexpr UINT kGetSelection = 0x482;
/// 1 when anchor and caret differ.
inline constexpr UINT kHasSelection = 0x483;
/// wParam: low word a signed character index in the line (-1 the line's text with the caret at its start, -2 the
/// whole line with its break), high word the scroll mode; lParam: the line.
inline constexpr UINT kSetCaret = 0x484;
/// Answers the first selected line and stores the last one at lParam.
inline constexpr UINT kGetSelectedLines = 0x485;
/// As EM_SETSEL; a negative offset means the end of the text.
inline constexpr UINT kSetSelection = 0x486;
/// Selects lines wParam..lParam with the last line's break.
inline constexpr UINT kSelectLines = 0x487;
/// wParam: buffer size, lParam: buffer; the selected text.
inline constexpr UINT kGetSelectedText = 0x488;
inline constexpr UINT kCanRedo = 0x489;
/// Area first (hides the popups), then the sheet redoes one step.
inline constexpr UINT kRedo = 0x48A;
/// wParam: 1 for tabs as spaces, lParam: tab width 1..8.
inline constexpr UINT kSetTabWidth = 0x48B;
/// wParam: start, lParam: a LineWalk.
inline constexpr UINT kWalkLines = 0x48C;
/// wParam: buffer size, lParam: buffer or 0; the whole text.
inline constexpr UINT kGetText = 0x48D;
/// Area: brings the caret into view with the mode in wParam.
inline constexpr UINT kScrollCaret = 0x48E;
/// Area: the has-focus look of the selection.
inline constexpr UINT kSetFocusLook = 0x48F;
/// Area: the screen rectangle over the selected rows.
inline constexpr UINT kGetSelectionRect = 0x490;
/// Area: whether the completion list (0) or parameter-info (1) object exists.
inline constexpr UINT kHasPopup = 0x491;
/// Area: 0 complete the word, 1 parameter info, 2 data tip.
inline constexpr UINT kShowPopup = 0x492;
/// Area: nonzero moves the open popups to the caret, 0 hides both.
inline constexpr UINT kMovePopups = 0x493;
/// Area: the tooltip control for data tips.
inline constexpr UINT kSetTooltip = 0x494;
/// Area: hides the data tip and switches hover evaluation.
inline constexpr UINT kSetHoverEvaluation = 0x495;
/// wParam: buffer size, lParam: buffer or 0; the caret line with tabs expanded.
inline constexpr UINT kGetCaretLine = 0x496;
/// Area: the hide-selection flag.
inline constexpr UINT kSetHideSelection = 0x497;
/// wParam: an offset (-1 the caret); answers its line.
inline constexpr UINT kLineFromOffset = 0x498;
/// wParam: a line (-1 the caret line); answers the offset of its first character.
inline constexpr UINT kLineIndex = 0x499;
inline constexpr UINT kGetLineCount = 0x49A;
/// wParam: a 1-based line (0 the caret line); lParam: a buffer whose first 16-bit word holds its size.
inline constexpr UINT kGetLine = 0x49B;
/// wParam: scroll mode, lParam: the text that replaces the selection as a new undo step.
inline constexpr UINT kReplaceSelection = 0x49C;

/// Area: lParam is the Sheet to show.
inline constexpr UINT kShowSheet = 0x500;
/// Area: creates the caret when the window is visible and focused.
inline constexpr UINT kCreateCaret = 0x501;
/// Area: updates the caret; a nonzero scroll mode in wParam first brings it into view.
inline constexpr UINT kUpdateCaret = 0x502;
/// Area: wParam a device context, lParam a PaintRequest.
inline constexpr UINT kPaintInto = 0x503;
/// Area: a synthetic left-button press at client point (wParam, lParam).
inline constexpr UINT kClickAt = 0x504;

inline constexpr UINT kFirst = kSetExecutionLine;
inline constexpr UINT kLastText = kReplaceSelection;
inline constexpr UINT kFirstArea = kShowSheet;
inline constexpr UINT kLastArea = kClickAt;

/// Message 0x00C9, the line of a character offset.
inline constexpr UINT kEditLineFromChar = EM_LINEFROMCHAR;
/// What EM_GETLIMITTEXT answers for a view without a limit.
inline constexpr LRESULT kNoTextLimit = 2000000000;

} // namespace kvb::ide::view_message

namespace kvb::ide {

/// How a caret update brings the caret into view (carried in kUpdateCaret's wParam).
enum class ScrollMode : int {
    /// Leaves the scroll position alone.
    kNone = 0,
    /// Just into view, from whichever side it left.
    kNearest = 1,
    /// The caret line at the top.
    kTop = 2,
    /// The caret line at the bottom.
    kBottom = 3,
    /// The caret line in the middle.
    kCenter = 4,
};

} // namespace kvb::ide
