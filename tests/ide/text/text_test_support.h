// What the editor's text tests share: texts shown readably when a check fails.
#pragma once

#include "ide/editor/text/wstring.h"

#include <string>

namespace kvb::ide::testing {

/// UTF-8, so that doctest prints it.
inline std::string U8(const wchar_t* text)
{
    if (!text || !*text) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

inline std::string U8(const WString& text) { return U8(text.Get()); }

} // namespace kvb::ide::testing
