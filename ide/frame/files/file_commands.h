// How modules come into sheets and leave them: new modules, opening, saving, closing, the recent files, the current
// sheet and the window title. These are the frame's operations on its sheets; the menus and the host messages call
// them.
#pragma once

#include <windows.h>

#include "ide/editor/text/wstring.h"
#include "ide/frame/files/file_strings.h"

namespace kvb::ide {

class EditorFrame;
class Sheet;

namespace files {

// ---- The sheet list (1-based positions in tab order) ----
Sheet* FindSheet(const EditorFrame& frame, const wchar_t* name);
int IndexOfSheet(const EditorFrame& frame, const Sheet* sheet);
/// 0 unless the frame has sheet tabs or project mode.
int CountSheets(const EditorFrame& frame);
/// Whether the sheet's module is loaded in the engine (null: the current sheet).
bool IsMacroSheet(EditorFrame& frame, Sheet* sheet);

// ---- New modules ----
WString UntitledName(const EditorFrame& frame, int kind);
void ReleaseUntitledName(EditorFrame& frame, Sheet& sheet);
Sheet* NewSheet(EditorFrame& frame, bool reuseUntitled, bool showErrors);
/// Fills the sheet (null: the current one) with a new module of the kind.
void NewModule(EditorFrame& frame, int kind, Sheet* sheet);
/// Commands 300-303.
void NewModuleCommand(EditorFrame& frame, int kind);

// ---- Opening ----
/// The module's text as the engine or the host gives it; empty when there is none.
WString ReadModuleText(EditorFrame& frame, const wchar_t* name, bool* holdsNul = nullptr);
/// Opens a module in a sheet; null when it is not opened. Why not is shown in a box with `showErrors`, and given in
/// `refusal` when asked for (empty when the user declined to save the sheet it was to replace).
Sheet* OpenFile(EditorFrame& frame, const wchar_t* name, bool showErrors, Sheet* sheet, WString* refusal = nullptr);
/// Replaces the sheet's text (null: the current sheet); `newName` gives it the name too.
void LoadSheetText(EditorFrame& frame, bool newName, const wchar_t* name, const wchar_t* text, Sheet* sheet);
/// A form-file module takes the header its host gives it, asked once; the host then holds its properties.
void RefreshHeaderFromHost(EditorFrame& frame, Sheet& sheet);
/// Hands the host the sheet's module properties (without text: takes them back) while the code unit counts what
/// the host adds as the module's own references. True when the engine reads them itself; true without a host.
bool WriteSheetProperties(EditorFrame& frame, Sheet& sheet, bool withText);
/// A file for opening (null sheet) or for saving that sheet; empty when none was chosen.
WString ChooseMacroFile(EditorFrame& frame, Sheet* sheet);
/// Command 304.
void OpenCommand(EditorFrame& frame);
/// The remote engine's answer to the Open command: its folder (quoted, with the extensions after a '|') and its
/// files, one a line. Runs the remote Open dialog and opens what the user chose.
void OnOpenDialogReply(EditorFrame& frame, const wchar_t* arguments, const wchar_t* data);

// ---- Saving ----
bool SaveMacro(EditorFrame& frame, const wchar_t* name, bool showMessages, Sheet* sheet);
bool SaveSheet(EditorFrame& frame, Sheet& sheet);
bool SaveSheetAs(EditorFrame& frame, Sheet& sheet);
/// Command 308: every modified sheet in list order, stopping at the first failure.
bool SaveAllSheets(EditorFrame& frame);

// ---- Closing and the current sheet ----
bool QuerySaveSheet(EditorFrame& frame, bool canCancel, bool skipHost, Sheet* sheet);
bool CloseSheet(EditorFrame& frame, Sheet* sheet, bool keepLast);
/// Closes without asking; 0 is the current sheet.
bool CloseSheetAt(EditorFrame& frame, int position);
bool CloseAllSheets(EditorFrame& frame, bool canCancel, bool skipHost);
void ActivateSheet(EditorFrame& frame, Sheet* sheet);
bool ActivateSheetAt(EditorFrame& frame, int position);

// ---- Recent files ----
void AddRecentFile(EditorFrame& frame, const wchar_t* name);
void RemoveRecentFile(EditorFrame& frame, int index);
/// Commands 311-319: `index` 0 is the newest entry.
void OpenRecentFile(EditorFrame& frame, int index);

// ---- Captions and the title ----
WString GetMacroCaption(EditorFrame& frame, const wchar_t* name);
WString GetSheetCaption(EditorFrame& frame, Sheet* sheet);
WString DefaultExtension(const EditorFrame& frame, const Sheet* sheet);
/// Makes the decorated title from the host's text and keeps it in the frame's title.
void BuildTitle(EditorFrame& frame, const wchar_t* text);
/// The host's part of a decorated title.
WString StripTitle(const EditorFrame& frame, const wchar_t* text);
/// Sets the title and, when it changed, the window text.
void SetTitle(EditorFrame& frame, const wchar_t* text);

} // namespace files
} // namespace kvb::ide

/// The dialog procedure of the remote Open dialog.
extern "C" INT_PTR CALLBACK OpenFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
