// New-module texts, untitled names and window titles.
#include <windows.h>

#include "ide/frame/files/module_names.h"

namespace kvb::ide {
namespace {

constexpr std::wstring_view kCrLf = L"\r\n";

std::wstring Upper(std::wstring text)
{
    // LCMapStringW fails on a length of zero, so empty text is left alone. Changing case in place
    // is allowed for this mapping and keeps the length.
    if (!text.empty())
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), text.data(),
                     static_cast<int>(text.size()));
    return text;
}

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()), text.data(),
                     static_cast<int>(text.size()));
    return text;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end)
{
    // An empty ending never matches. The copies below are needed because lstrcmpiW wants
    // terminated strings and a view may stop in the middle of one.
    if (end.empty() || end.size() > text.size()) return false;
    std::wstring tail(text.substr(text.size() - end.size()));
    std::wstring wanted(end);
    return lstrcmpiW(tail.c_str(), wanted.c_str()) == 0;
}

// The number of lines made here fixes the caret lines in MakeNewModuleText: four for language 1
// (two texts, each with a blank line after it), two otherwise. Change both together.
std::wstring LanguageHeader(int language)
{
    std::wstring header = L"'#Language \"";
    header += language == 1 ? L"KVB-COM" : L"KVB.NET";
    header += L"\"\r\n\r\n";
    if (language == 1) header += L"Option Explicit\r\n\r\n";
    return header;
}

} // namespace

NewModuleText MakeNewModuleText(const NewModuleSettings& settings)
{
    NewModuleText result;
    // The column after the body's indent. The text itself holds a tab in either case. Modules
    // other than macros reset this to 0 below.
    result.caretColumn = settings.tabAsSpaces ? settings.tabWidth : 1;
    std::wstring& text = result.text;
    int kind = settings.kind;
    if (kind == 2)
        text += L"VERSION 1.0 " + Upper(settings.objectKindName) +
                L"\r\nBEGIN\r\n  MultiUse = -1 'True\r\nEND\r\nAttribute VB_PredeclaredId = True\r\n";
    else if (kind == 3)
        text += L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1 'True\r\nEND\r\nAttribute VB_PredeclaredId = False\r\n";
    if (kind != 0 && kind != 1)
        text += L"Attribute VB_Creatable = True\r\nAttribute VB_Exposed = False\r\n"
                L"Attribute VB_GlobalNameSpace = False\r\n";
    // All kinds but the macro end here, without a body. Their language header appears whenever the
    // language is 1 or 2, even if it is the default. The caret line skips the Attribute lines,
    // which the sheet does not count: 1 without a header, 1 + 4 = 5 or 1 + 2 = 3 with one.
    if (kind != 0) {
        text += L"Attribute VB_Name = \"" + settings.caption + L"\"";
        text += kCrLf;
        result.caretColumn = 0;
        result.caretLine = 1;
        if (settings.appLanguage == 1 || settings.appLanguage == 2) {
            text += LanguageHeader(settings.appLanguage);
            result.caretLine = settings.appLanguage == 1 ? 5 : 3;
        }
        return result;
    }
    if (settings.projectMode) return result;
    if (settings.appLanguage != settings.defaultLanguage && (settings.appLanguage == 1 || settings.appLanguage == 2)) {
        text += LanguageHeader(settings.appLanguage);
        result.caretLine = settings.appLanguage == 1 ? 6 : 4;
    }
    text += L"Sub Main\r\n\t\r\nEnd Sub\r\n";
    return result;
}

std::wstring UntitledName(int kind, int counter)
{
    std::wstring name = L"?";
    // The mask keeps the letter within A-D whatever the kind: 3 gives 'D', and 5 wraps round to
    // 'B'.
    name += static_cast<wchar_t>(L'A' + (kind & 3));
    name += std::to_wstring(counter);
    return name;
}

std::wstring UntitledCaption(std::wstring_view name, const CaptionWords& words)
{
    if (name.size() < 2 || name[0] != L'?') return std::wstring(name);
    const std::wstring* word = &words.macro;
    switch (name[1]) {
    case L'B': word = &words.module; break;
    case L'C': word = &words.object; break;
    case L'D': word = &words.classWord; break;
    default: break;
    }
    return *word + std::wstring(name.substr(2));
}

std::wstring ComposeTitle(const TitleParts& parts)
{
    std::wstring caption = parts.caption;
    // Without the test for an empty extension, a caption that ends in a bare dot would lose it.
    // The extra 1 in the new length is the dot.
    if (EndsWithNoCase(caption, L"." + parts.defaultExtension) && !parts.defaultExtension.empty())
        caption.resize(caption.size() - parts.defaultExtension.size() - 1);
    // StripTitle cuts at the last " - ", which in the old look could otherwise lie inside the
    // caption. "A - B" becomes "A -- B", and the search resumes after the four characters just
    // written.
    for (size_t at = caption.find(L" - "); at != std::wstring::npos; at = caption.find(L" - ", at + 4))
        caption.replace(at, 3, L" -- ");
    // The order matters: the extension must go before the star hides the end of the name. A
    // modified "Foo.bas" with extension "bas" and kind "Macro" becomes "Foo * (macro)".
    if (parts.modified) caption += L" *";
    caption += L" (" + Lower(parts.kindText) + L")";
    if (parts.projectMode) return caption;
    if (parts.newLook) {
        std::wstring title = caption + L" - " + parts.base;
        if (!parts.state.empty()) title += L" " + parts.state;
        return title;
    }
    std::wstring title = parts.base + L" - ";
    if (!parts.state.empty()) title += parts.state + L" ";
    return title + caption;
}

std::wstring StripTitle(std::wstring_view title, bool newLook)
{
    std::wstring_view looked = title.substr(0, 256);
    size_t dash = looked.rfind(L" - ");
    // A title without a separator carries no decoration and is returned whole, even beyond 256
    // characters.
    if (dash == std::wstring_view::npos) return std::wstring(title);
    if (!newLook) return std::wstring(looked.substr(0, dash));
    std::wstring_view after = looked.substr(dash + 3);
    size_t cut = std::wstring_view::npos;
    for (std::wstring_view state : {L"[design]", L"[run]", L"[break]"}) {
        size_t at = after.find(state);
        // The earliest state word wins. From "Foo (macro) - App [run]" the rest is "App [run]",
        // the cut is at 4, and dropping the space before it leaves "App".
        if (at != std::wstring_view::npos && (cut == std::wstring_view::npos || at < cut)) cut = at;
    }
    if (cut != std::wstring_view::npos) {
        after = after.substr(0, cut);
        if (!after.empty() && after.back() == L' ') after.remove_suffix(1);
    }
    return std::wstring(after);
}

} // namespace kvb::ide
