// What all dialog editors of the process share: their window classes, pictures and cursors, the class procedures
// the items' controls hand on to, and the timing of clicks. The first editor to open makes them and the last to
// close frees them, under one lock that lives as long as the library is loaded.
#pragma once

#include "base/platform.h"

namespace kvb::ide::dialogs {

/// Creates the lock; the library calls it when it loads. Without it no editor opens.
void DialogEditorProcessAttach();
/// Deletes the lock when the library unloads.
void DialogEditorProcessDetach();

/// The cursors the editor shows, in the order of the shared table.
enum class EditorCursor : int { kArrow, kSizeNS, kSizeWE, kSizeNESW, kSizeNWSE, kMove, kAdd, kCount };

/// Counts an editor in; the first one registers the classes and loads the pictures and cursors. False when the
/// library has not been attached or the classes cannot be registered: the editor cannot run.
bool EnterDialogEditor();
/// Counts an editor out; the last one unregisters the classes and frees what the first one loaded.
void LeaveDialogEditor();
/// The number of editors open in the process.
int OpenDialogEditorCount();

HBITMAP PaletteBitmap();
HBITMAP CommandBitmap();
HCURSOR GetEditorCursor(EditorCursor cursor);

/// The class procedures of the editor template's hidden controls, taken by each editor as it opens.
void TakeClassProcedures(HWND editorWindow);
/// What subclass procedure `index` (0-9) hands on to.
WNDPROC ClassProcedure(int index);

/// Reads the double-click time of the user's settings again.
void ReadDoubleClickTime();
UINT DoubleClickTime();
/// When the last click on an item was; a selection change moves it out of reach, so that the next click cannot end
/// a double click.
DWORD LastClickTime();
void SetLastClickTime(DWORD ticks);

} // namespace kvb::ide::dialogs
