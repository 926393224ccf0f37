// Texts as the text area's tests compare them and print them when a check fails.
#pragma once

#include <string>
#include <string_view>

namespace kvb::ide::testing {

/// Printable ASCII as it is, line breaks and tabs escaped, anything else as \uXXXX.
inline std::string ShownText(std::wstring_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const wchar_t c : text) {
        if (c == L'\r')
            out += "\\r";
        else if (c == L'\n')
            out += "\\n";
        else if (c == L'\t')
            out += "\\t";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
        }
    }
    return out;
}

} // namespace kvb::ide::testing
