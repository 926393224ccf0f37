// What the user does to a dialog in the editor, as far as it concerns the items and their order rather than the
// windows: selecting by keys, reordering, deleting, dragging, and the values the property dialogs take back.
#pragma once

#include "ide/dialogs/dialog_editor/editor.h"

namespace kvb::ide::dialogs {

/// Directions in item order.
inline constexpr int kTowardsEnd = 1;
inline constexpr int kTowardsBegin = 0;

/// The next item, or the dialog past either end; from the dialog, the first or the last item.
void SelectAdjacent(DialogEditor& editor, int direction);
/// As SelectAdjacent, with an option group as one stop that is entered at its first button; wraps around.
void SelectAdjacentGroup(DialogEditor& editor, int direction);
/// The neighbour inside the selection's option group.
void SelectWithinGroup(DialogEditor& editor, int direction);
/// Swaps a button with its neighbour in the same group; otherwise moves the selection's whole group run past the
/// next item, or past the whole run of a group that stands there. Nothing for the dialog.
void MoveSelected(DialogEditor& editor, int direction);
/// Removes the selected item and selects the one before it (the dialog when there is none).
void DeleteSelected(DialogEditor& editor);

/// The control number of an item: the items before it, each option group counting once more; with `countLines`
/// also the kept lines before it, which gives the offset of its line from the Begin Dialog line. -1 for the dialog.
int ControlIndex(const DialogEditor& editor, const Grab& item, bool countLines);
/// The number of a PushButton among the PushButtons; -2 for other items.
int PushButtonNumber(const DialogEditor& editor, const Grab& item);
/// "n: ", "[n] " for a PushButton, and the item's source line: what the status bar shows of an item.
WString ItemDescription(const DialogEditor& editor, const Grab& item);

/// The rectangle rounded to the grid when snapping is on.
UnitRect SnapRect(const DialogEditor& editor, const UnitRect& rect);

/// Drag modes: pressed, moving, the hit codes of the handles, and drawing a new item.
enum DragMode : int { kDragNone = 0, kDragPressed = 1, kDragMove = 2, kDragCreate = 18 };

/// A drag of `dx`, `dy` pixels in `mode` applied to the pixel rectangle `start` inside `bounds`: a move stays
/// inside, edges are held to the bounds and an item is never smaller than 5 x 5 pixels.
RECT DragPixels(const RECT& start, int mode, int dx, int dy, const RECT& bounds);
/// The dialog's own drag: its right and bottom edges only, snapped, and never cutting an item off.
UnitRect DialogDragResult(const DialogEditor& editor, const UnitRect& start, int mode, int dxUnits, int dyUnits);

/// The property dialog's rectangle for an item: no negative position, no size below one grid step.
UnitRect PropertyRect(const DialogEditor& editor, int x, int y, int w, int h);
/// A new option group name typed for the button at `index`: it joins an existing group (moving next to it), or its
/// whole group takes the name.
void RenameOptionGroup(DialogEditor& editor, int index, const wchar_t* typed);
/// Grid values as the grid settings take them: 2 to 50.
int ClampGridStep(int value);

} // namespace kvb::ide::dialogs
