// Small helpers that the text files share; not for use outside this folder.
#pragma once

#include "ide/editor/text/wstring.h"

#include <cwchar>

namespace kvb::ide::units {

inline const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

inline bool InSet(const wchar_t* set, wchar_t unit) { return unit && set && std::wcschr(set, unit); }

/// The units of the character at `index`, which is not the terminator: 2 for a surrogate pair, else 1.
inline int CharSize(const wchar_t* text, int index)
{
    return IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]) ? 2 : 1;
}

/// The column after one more unit.
inline int NextColumn(int column, wchar_t unit, int tab)
{
    return unit == L'\t' ? (column / tab + 1) * tab : column + 1;
}

} // namespace kvb::ide::units
