// Re-casing a line to the spelling its words are declared with.
#include "ide/editor/textarea/pretty_list.h"

#include "ide/editor/text/char_class.h"

#include <string>

namespace kvb::ide {

namespace {

/// Writes the tables' spellings over the words of `text`; stops at a comment.
void RecaseWords(std::wstring& text, WordLookup lookup)
{
    const int length = static_cast<int>(text.size());
    wchar_t previous = 0;
    int index = 0;
    while (index < length) {
        const wchar_t unit = text[index];
        if (unit == L'"' || unit == L'[') {
            const wchar_t close = unit == L'"' ? L'"' : L']';
            // A doubled quote inside a literal needs no case of its own: "a""b" reads as two
            // literals side by side. A literal or bracket that isn't closed runs to the end of the
            // line.
            ++index;
            while (index < length && text[index] != close) ++index;
            if (index < length) ++index;
            continue;
        }
        if (unit == L'\'') return;
        const bool startsWord = unit == L'.' || (IdentCharClass::IsIdentifierChar(unit) &&
                                                 !IdentCharClass::IsIdentifierChar(previous) && previous != L'.');
        if (!startsWord) {
            previous = unit;
            ++index;
            continue;
        }
        int end = index + 1;
        while (end < length && IdentCharClass::IsIdentifierChar(text[end])) ++end;
        KeywordHit hit;
        if (lookup(text.data() + index, end - index, hit) && hit.spelling) {
            // "Rem" may differ in length from the word found, which would make `length` stale.
            // Returning at once avoids that, and the rest of the line is a comment anyway.
            if (hit.isRem) {
                text.replace(index, end - index, L"Rem");
                return;
            }
            // The spelling is written in place, so `end` and `length` stay valid. A spelling
            // shorter than the word stops at its null and leaves the word's remaining characters
            // as typed.
            for (int at = index; at < end && hit.spelling[at - index]; ++at) text[at] = hit.spelling[at - index];
        }
        previous = L' ';
        index = end;
    }
}

} // namespace

WString PrettyListText(const WString& line, bool commit, bool tabAsSpaces, int tabWidth, WordLookup lookup)
{
    std::wstring text(line.Text(), static_cast<size_t>(line.Length()));
    if (text.empty()) return line;
    RecaseWords(text, lookup);
    WString result(text.c_str(), static_cast<int>(text.size()));
    if (!commit) return result;

    const int firstText = result.FindNonBlankOrEnd();
    WString rest = result.Mid(firstText);
    // The word must be all that follows the leading blanks: "    endif" becomes "    End If",
    // while "endif ' done" is longer than five characters and stays.
    if (rest.Length() == 5 && rest.CompareHead(L"endif", 5) == 0) {
        WString lead = result.Left(firstText);
        lead.Append(L"End If");
        result = lead;
    }
    // The limit `lead` confines the expansion to the indent. Tabs further on, such as those inside
    // a string literal, must keep their characters.
    if (tabAsSpaces) {
        const int lead = result.FindNonBlankOrEnd();
        if (result.Left(lead).FindChar(L'\t') >= 0) result.ExpandTabs(tabWidth, lead);
    }
    const int end = result.EndWithoutTrailingBlanks(result.Length());
    if (end < result.Length()) result.Truncate(end);
    return result;
}

} // namespace kvb::ide
