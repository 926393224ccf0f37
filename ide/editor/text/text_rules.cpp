// The lexical rules of the source the editor reads: word ends, keywords in either case, comments and attributes.
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

bool EqualsNoCase(const wchar_t* left, const wchar_t* right)
{
    return CompareStringOrdinal(left ? left : L"", -1, right ? right : L"", -1, TRUE) == CSTR_EQUAL;
}

bool IsWordDelimiter(wchar_t unit)
{
    switch (unit) {
    case 0:
    case L'\t':
    case L'\r':
    case L' ':
    case L'"':
    case L'\'':
    case L'(':
    case L')': return true;
    default: return false;
    }
}

bool MatchKeywordTail(const wchar_t* text, const wchar_t* upper, const wchar_t* lower)
{
    if (!text || !upper || !lower) return false;
    for (; *upper && *lower; ++text, ++upper, ++lower)
        if (*text != *upper && *text != *lower) return false;
    return !*upper && !*lower && IsWordDelimiter(*text);
}

void SkipBlanks(const wchar_t*& cursor)
{
    while (cursor && IsBlankChar(*cursor)) ++cursor;
}

bool StartsWithEnd(const wchar_t* line)
{
    if (!line) return false;
    SkipBlanks(line);
    return MatchKeywordTail(line, L"END", L"end");
}

bool StartsWithRem(const wchar_t* text) { return MatchKeywordTail(text, L"REM", L"rem"); }

bool IsBlankOrCommentLine(const wchar_t* line)
{
    if (!line) return true;
    SkipBlanks(line);
    return !*line || *line == L'\r' || *line == L'\n' || *line == L'\'' || StartsWithRem(line);
}

void SkipAttributeBrackets(const wchar_t*& cursor)
{
    if (!cursor || *cursor != L'<') return;
    bool inLiteral = false, inName = false;
    const wchar_t* start = cursor;
    for (++cursor; *cursor; ++cursor) {
        const wchar_t here = *cursor;
        // A block goes on to the next line only after " _": a line that never closes one does not swallow the
        // lines after it.
        const bool continued =
            cursor[-1] == L'_' || (here == L'\n' && cursor - start >= 2 && cursor[-1] == L'\r' && cursor[-2] == L'_');
        if ((here == L'\r' || here == L'\n') && !continued) return;
        if (here == L'"' && !inName)
            inLiteral = !inLiteral;
        else if (inLiteral)
            continue;
        else if (here == L'[')
            inName = true;
        else if (here == L']')
            inName = false;
        else if (here == L'>' && !inName) {
            ++cursor;
            SkipBlanks(cursor);
            return;
        }
    }
}

} // namespace kvb::ide
