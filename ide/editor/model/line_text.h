// Display columns and breaks over counted spans of text, which may hold NULs: the view's lines are spans of its text
// or private copies, never zero-terminated on their own.
#pragma once

#include "ide/editor/text/wstring.h"

#include <string>

namespace kvb::ide::line_text {

inline int NextColumn(int column, wchar_t unit, int tab)
{
    return unit == L'\t' ? (column / tab + 1) * tab : column + 1;
}

/// The column reached after the first `index` units (all of them for -1).
inline int ColumnOfIndex(const wchar_t* text, int count, int tab, int index)
{
    if (index < 0 || index > count) index = count;
    int column = 0;
    for (int i = 0; i < index; ++i) column = NextColumn(column, text[i], tab);
    return column;
}

/// The index of the unit under a display column; the length when the text ends first.
inline int IndexOfColumn(const wchar_t* text, int count, int tab, int column)
{
    if (column <= 0) return 0;
    int reached = 0;
    for (int i = 0; i < count; ++i) {
        int next = NextColumn(reached, text[i], tab);
        if (next > column) return i;
        reached = next;
    }
    return count;
}

/// A copy with the tabs replaced by blanks up to the next stop.
inline std::wstring ExpandTabs(const wchar_t* text, int count, int tab)
{
    std::wstring out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (text[i] == L'\t')
            out.append(NextColumn(static_cast<int>(out.size()), L'\t', tab) - out.size(), L' ');
        else
            out.push_back(text[i]);
    }
    return out;
}

/// The CR of the next CR LF at or after `from`, or `end`.
inline const wchar_t* FindBreak(const wchar_t* from, const wchar_t* end)
{
    for (const wchar_t* p = from; p + 1 < end; ++p)
        if (p[0] == L'\r' && p[1] == L'\n') return p;
    return end;
}

inline int CountBreaks(const wchar_t* text, int count)
{
    int breaks = 0;
    for (int i = 0; i + 1 < count; ++i)
        if (text[i] == L'\r' && text[i + 1] == L'\n') ++breaks, ++i;
    return breaks;
}

/// A holder of a counted text (it may hold NULs).
inline WString MakeString(const wchar_t* text, int count)
{
    WString result;
    if (count <= 0) return result;
    wchar_t* buffer = WString::AllocateBuffer(count);
    if (!buffer) return result;
    for (int i = 0; i < count; ++i) buffer[i] = text[i];
    buffer[count] = 0;
    result.Attach(buffer);
    return result;
}

inline WString MakeString(const std::wstring& text) { return MakeString(text.data(), static_cast<int>(text.size())); }

} // namespace kvb::ide::line_text
