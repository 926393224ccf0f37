// Text work behind the host control messages: module name arguments, the version text and the object-module setting.
// Knows no window.
#pragma once

#include <string>
#include <string_view>

namespace kvb::ide {

/// How a module name argument is read.
enum class NameArgMode {
    WholeOrQuoted = 0, ///< the whole text is the name, unless it starts with a double quote
    FirstToken = 1,    ///< the first token is the name (quoted, or up to the first blank); the rest follows
    ModuleAndRest = 2, ///< a module name, a vertical bar and a rest
};

/// The text to pass on, and its second part (the arguments, or the module name alone in mode 2).
struct NameArg {
    std::wstring text;
    std::wstring second;
};

/// Reads a module name argument. `fallback` stands for an empty argument; `currentName` is the current sheet's macro
/// name (mode 2 uses it for an empty module part). Names of files are made full paths.
NameArg ResolveMacroNameArg(std::wstring_view text, std::wstring_view fallback, NameArgMode mode, bool projectMode,
                            std::wstring_view currentName);

/// "v" + the version up to its first '/', " [", the language id in lower-case hexadecimal of at least three digits,
/// and "]".
std::wstring FormatVersionText(std::wstring_view version, unsigned languageId);

/// The object-module setting "Name.ext|Kind": empty parts leave the current values as they are, except that a missing
/// kind is "Object".
struct ObjectModuleWords {
    std::wstring name = L"Object";
    std::wstring extension = L"obm";
    std::wstring kind = L"Object";
};
void ApplyObjectModuleText(std::wstring_view text, ObjectModuleWords& words);

/// The filter of the file dialogs: pairs of names and patterns, each entry up to its '|', every '|' a NUL in the end.
/// `defaultExtension` is put first in the first pattern; `allModules` (list mode 2) adds the other module kinds.
std::wstring BuildFileFilter(std::wstring_view names, std::wstring_view patterns, bool allModules,
                             std::wstring_view objectExtension, std::wstring_view defaultExtension);

} // namespace kvb::ide
