// The item property dialog and the grid settings of the dialog editor.
#pragma once

#include "ide/dialogs/dialog_editor/editor.h"

namespace kvb::ide::dialogs {

/// Message that puts the focus into the caption (or the field) with an optional first character in wParam.
inline constexpr UINT kFocusFirstField = WM_USER + 259;

/// Shows the selected item's properties over `owner` and waits until the dialog has applied them and closed; an
/// open dialog is only brought to the top.
void OpenPropertyDialog(DialogEditor& editor, HWND owner);
/// The grid settings, modal over `owner`; true when they were changed.
bool OpenGridSettings(DialogEditor& editor, HWND owner);

} // namespace kvb::ide::dialogs

extern "C" {
INT_PTR CALLBACK PropDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GridSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
