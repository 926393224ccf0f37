// Frame operations of the command table that other parts of the editor reach too: tab settings, the list mode, the
// font dialog, help, the new-module popup and the menu description.
#pragma once

#include <windows.h>

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class EditorFrame;

/// The code pane is asked first; only when it accepts do the frame and every sheet take the settings.
void SetTabWidth(EditorFrame& frame, bool asSpaces, int width);
/// 0 no lists, 1 the procedure list, 2 both; a top-level frame gets a new menu bar.
void SetDialogMode(EditorFrame& frame, int mode);
void ChooseEditorFont(EditorFrame& frame);
/// Help on the code unit's help file at a context number; nothing without a code unit.
void ShowCodeUnitHelp(EditorFrame& frame, int context);
bool ShowNewModuleMenu(EditorFrame& frame, bool askHost);
/// The "*menus*" text: menu 101 with nine bare recent-file and sheet entries.
WString DescribeMenus(EditorFrame& frame);
/// Prepares a submenu by the id of its first item (File, Edit, Macro, Sheet, View).
void PrepareSubMenu(EditorFrame& frame, HMENU menu, bool accelerators, bool templateMode);
/// Prepares a whole menu whose Macro popup is at `runPosition` and Sheet popup at `sheetPosition`.
void PrepareMenu(EditorFrame& frame, HMENU menu, bool exitItem, int runPosition, int sheetPosition);

} // namespace kvb::ide
