// The texts of new modules, the names and captions of untitled ones and the decorated window title. Pure text work,
// tested without a window.
#pragma once

#include <string>
#include <string_view>

namespace kvb::ide {

/// Module kinds are numbered as sheets and hosts number them: 0 macro, 1 code module, 2 object module, 3 class module.
constexpr int kKindMacro = 0, kKindCodeModule = 1, kKindObjectModule = 2, kKindClassModule = 3;

/// What decides the text of a new module.
struct NewModuleSettings {
    int kind = kKindMacro;
    std::wstring objectKindName = L"Object"; ///< the VERSION word of an object module
    std::wstring caption;                    ///< the caption of the new name, for the VB_Name line
    int appLanguage = 0;                     ///< the language new modules get (0, 1 or 2)
    int defaultLanguage = 0;                 ///< the code unit's default language
    bool projectMode = false;
    bool tabAsSpaces = false;
    int tabWidth = 4;
};

/// The text of a new module and where its caret goes; lines count from the first line that the sheet shows (the
/// VERSION and Attribute lines form the header, which the sheet keeps apart), and the column is a character index
/// in that line (1 stands after the body's tab).
struct NewModuleText {
    std::wstring text;
    int caretLine = 2;
    int caretColumn = 1;
};
NewModuleText MakeNewModuleText(const NewModuleSettings& settings);

/// "?A".."?D" + the counter.
std::wstring UntitledName(int kind, int counter);

/// The words an untitled caption is made of.
struct CaptionWords {
    std::wstring macro = L"Macro";
    std::wstring module = L"Module";
    std::wstring object = L"Object";
    std::wstring classWord = L"Class";
};
/// The caption of an untitled name: the kind's word followed by the text after the letter ("?D1" gives "Class1"); a
/// letter outside A-D takes the macro word. Any other name is returned as it is.
std::wstring UntitledCaption(std::wstring_view name, const CaptionWords& words);

/// What the window title is made of.
struct TitleParts {
    std::wstring base;             ///< the host's title, already stripped of earlier decoration
    std::wstring caption;          ///< the current sheet's caption
    std::wstring defaultExtension; ///< dropped from the end of the caption
    std::wstring kindText;         ///< the sheet's kind text, shown in lower case
    std::wstring state;            ///< "[run]", "[break]", "[design]" or empty
    bool modified = false;
    bool projectMode = false;
    bool newLook = true;
};
/// "Foo (macro) - App [run]" in the new look, "App - [run] Foo (macro)" in the old one.
std::wstring ComposeTitle(const TitleParts& parts);

/// The host's part of a decorated title: in the new look the text after the last " - ", cut before the state; in the
/// old look the text before it. Only the first 256 characters are looked at.
std::wstring StripTitle(std::wstring_view title, bool newLook);

} // namespace kvb::ide
