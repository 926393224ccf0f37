// A module's '#Reference lines as the editor keeps them: read from the module, handed to the code unit while the
// module is open in a sheet, written back when the references dialog or the code changes them; and the '#Uses line
// that names another module file.
#pragma once

#include <windows.h>

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

class EditorFrame;
class Sheet;

namespace files {

inline constexpr int kModuleNotSavedString = 572;

// ---- Texts (no window) ----

/// The part of a macro name up to and including its first '>', for a name that does not start with '*'; else empty.
WString MacroContainerPrefix(const wchar_t* macroName);
/// The leading lines that begin with an apostrophe, each with its line end.
WString LeadingCommentLines(const wchar_t* text);
/// The text with its leading apostrophe lines replaced by `lines`.
WString ReplaceLeadingCommentLines(const wchar_t* text, const wchar_t* lines);
/// A chosen module file as a '#Uses line names it from the sheet's module: relative when both share a folder
/// below the drive, else the whole path.
WString RelativeUsesPath(const wchar_t* sheetName, const wchar_t* chosen);
/// The '#Uses line for a chosen file.
WString UsesLine(const wchar_t* sheetName, const wchar_t* chosen);

// ---- The frame ----

/// The reference lines of a named module (its leading comment lines), else of the sheet (null: the current one).
WString ReadReferenceText(EditorFrame& frame, Sheet* sheet, const wchar_t* name);
/// Hands the sheet's (or the named container's) reference lines to the code unit, or takes them back. A line the
/// engine refuses is reported, and then none of the group's lines stays applied.
void ApplySheetReferences(EditorFrame& frame, Sheet* sheet, const wchar_t* name, bool apply);
/// Writes a new reference block: into the container module through the host when there is a prefix, else into the
/// current sheet.
void ApplyReferenceText(EditorFrame& frame, const wchar_t* prefix, const wchar_t* text);
/// Reloads the current sheet with this reference block when it differs, and marks the sheet modified.
void ReplaceReferenceText(EditorFrame& frame, const wchar_t* text);
/// Command 296: replaces the caret line by a '#Uses line for a module file the user picks.
bool InsertUsesLine(EditorFrame& frame, bool ask);

} // namespace files
} // namespace kvb::ide
