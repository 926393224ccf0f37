// Numbers in the texts of the automation layer.
#pragma once

#include <cstdint>
#include <string>

namespace kvb {

/// Lower-case hexadecimal, padded with zeros to `width` digits.
inline std::wstring HexDigits(uint32_t value, size_t width)
{
    std::wstring digits;
    do {
        digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0 || digits.size() < width);
    return digits;
}

} // namespace kvb
