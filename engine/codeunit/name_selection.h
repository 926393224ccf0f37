// The names by which a host refers to modules: "project>module|rest", where each part may be missing.
#pragma once

#include "engine/codeunit/modules/project.h"

namespace kvb {

class KV_CodeImp;

/// Selects the project that a name begins with, or else the default one, for a scope. A project that does not exist
/// yet is created; the selection is empty when that fails.
class [[nodiscard]] NameSelection : public ProjectSelection {
public:
    enum class Form {
        Macro,  ///< A module, up to any "|".
        Run,    ///< A module, which may be quoted, and after blanks its arguments.
        Prefix, ///< A text that may begin with a module and "|".
    };

    NameSelection(KV_CodeImp& code, std::wstring_view text, Form form = Form::Macro);

    /// As the host has mapped it; empty when the text names none.
    const OwnedWString& MacroName() const { return macroName_; }
    /// The arguments, or what follows the module. It is part of the text.
    std::wstring_view Rest() const { return rest_; }

private:
    OwnedWString macroName_;
    std::wstring_view rest_;
};

/// Splits off the first word, or a leading text in double quotes, and leaves what follows its blanks.
std::wstring_view TakeQuotedWord(std::wstring_view& text);
std::wstring_view SkipBlanks(std::wstring_view text);

} // namespace kvb
