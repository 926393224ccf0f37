// Formats of digits alone, such as "000" or "#,##0.00", which show an exact number without the system's formatter.
#pragma once

#include "base/bstr.h"
#include "base/variant.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvb {

/// A format of zeros with at most one point, whose whole part may instead be "#,##0" for digits in groups of three.
/// Empty for any other format.
struct PlainNumberFormat {
    uint8_t wholeDigits = 0; ///< the fewest digits before the point
    uint8_t fractionDigits = 0;
    bool grouped = false;

    explicit operator bool() const { return wholeDigits != 0; }
};

PlainNumberFormat ReadPlainNumberFormat(std::wstring_view format);

/// What the system's formatter gives for a Byte, an Integer, a Long, a Currency or a Double by `format` in the
/// thread's locale: the sign of a number below zero even where its digits round to zeros, the digits rounded half away
/// from zero. Nothing for another value, or in a locale whose separators or sign this does not know to be the system's.
std::optional<Bstr> FormatPlainNumber(const Variant& value, PlainNumberFormat format);

} // namespace kvb
