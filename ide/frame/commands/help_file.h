// Finding the help file that a help command opens: beside the named file, in its language's folder, in the current
// folder or beside the program.
#pragma once

#define IDE_STR_HELP_NOT_FOUND 511 // "Help file '<FILE>' not found."

#ifndef RC_INVOKED

#include <windows.h>

#include "base/function_ref.h"

#include <string>
#include <string_view>

namespace kvb::ide {

class EditorFrame;

struct HelpFileChoice {
    std::wstring file;   ///< the file to open, or the last one tried when none exists
    std::wstring window; ///< the help window part from '>' on, or empty
    bool found = false;
};

/// Where a help file is looked for: the name itself; for a name with a folder, the folder's sub-folder named by the
/// language id in decimal, then the bare file name in the current folder; for a bare name, the program's folder.
HelpFileChoice FindHelpFile(std::wstring_view text, unsigned languageId, std::wstring_view programFolder,
                            FunctionRef<bool(const std::wstring&)> exists);

/// The help keyword of a source line's directive: "'#Uses", "'#Language " and the language, or "#" and the name of
/// a preprocessor line; empty when the line has no directive.
std::wstring DirectiveKeyword(std::wstring_view line);

/// The identifier around a character index of a line; empty when there is none.
std::wstring WordAround(std::wstring_view line, size_t index);

/// HTML Help's command that opens a topic of a file by its name (HH_DISPLAY_TOPIC); WinHelp has no command 0.
constexpr UINT kHelpDisplayTopic = 0;

/// The topic that a help context opens in the engine's own help file (a "kvb9_*.chm"), whose compiler writes no
/// context map that works, so that its contexts are opened by name; null for another file or an unknown context.
const char* OwnHelpTopic(std::wstring_view file, long context);

/// Keyword help on what the caret of the focused pane is on (command 389).
void TopicSearch(EditorFrame& frame);

/// Shows help from a file for the frame; a missing file is reported in a message box. Answers the help call's result,
/// or 0.
LRESULT ShowHelpFile(EditorFrame& frame, HWND owner, const wchar_t* file, UINT command, ULONG_PTR data);

/// Help at a context of a file, as `ShowHelpFile` shows it; the engine's own file opens the context's topic by name.
LRESULT ShowHelpContext(EditorFrame& frame, HWND owner, const wchar_t* file, long context);

} // namespace kvb::ide

#endif // RC_INVOKED
