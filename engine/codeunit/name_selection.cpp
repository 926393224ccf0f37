// The names by which a host refers to modules.
#include "engine/codeunit/name_selection.h"

#include "engine/codeunit/code_imp.h"
#include "engine/interop/extensions/installer.h"

#include <algorithm>

namespace kvb {

std::wstring_view SkipBlanks(std::wstring_view text)
{
    return text.substr(std::min(text.find_first_not_of(L' '), text.size()));
}

std::wstring_view TakeQuotedWord(std::wstring_view& text)
{
    const bool quoted = text.starts_with(L'"');
    if (quoted) text.remove_prefix(1);
    const std::wstring_view word = text.substr(0, text.find(quoted ? L'"' : L' '));
    text = SkipBlanks(text.substr(std::min(word.size() + 1, text.size())));
    return word;
}

NameSelection::NameSelection(KV_CodeImp& code, std::wstring_view text, Form form) : ProjectSelection(nullptr)
{
    if (form == Form::Run) {
        rest_ = text;
        text = TakeQuotedWord(rest_);
    }
    if (form == Form::Prefix) {
        Select(TakeProjectPrefix(code, text));
        macroName_ = code.TakeMacroPathPart(text).value_or(L"");
        rest_ = text;
    } else {
        macroName_ = SelectForMacro(code, text);
    }
}

OwnedWString ProjectSelection::SelectForMacro(CodeUnit& code, std::wstring_view path, std::wstring_view baseName)
{
    Select(TakeProjectPrefix(code, path));
    return code.Host().MapMacroName(path.substr(0, path.find(L'|')), baseName);
}

} // namespace kvb
