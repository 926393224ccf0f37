// Formats of digits alone, written here digit by digit.
#include "engine/runtime/format/plain_number.h"

#include "engine/runtime/format/locale_text.h"

#include <korvane/automation.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvb {
namespace {

/// A Currency's four decimals, and so the most that a number shows exactly.
constexpr int kExactDecimals = 4;
constexpr int kMostWholeDigits = 24;

/// Whether the locale writes numbers as these formats are written: a point, commas between groups of three, and a
/// minus. Asked once for the locale that was last asked about.
bool WritesPlainNumbers(LCID locale)
{
    constexpr uint64_t kAsked = uint64_t{1} << 33, kPlain = uint64_t{1} << 32;
    static std::atomic<uint64_t> last{0};
    const uint64_t known = last.load(std::memory_order_relaxed);
    if ((known & kAsked) && static_cast<LCID>(known) == locale) return (known & kPlain) != 0;
    const bool plain = LocaleText(locale, LOCALE_SDECIMAL) == L"." && LocaleText(locale, LOCALE_STHOUSAND) == L"," &&
                       LocaleText(locale, LOCALE_SGROUPING) == L"3;0" &&
                       LocaleText(locale, LOCALE_SNEGATIVESIGN) == L"-";
    last.store(kAsked | (plain ? kPlain : 0) | locale, std::memory_order_relaxed);
    return plain;
}

/// A number as the format shows it: its magnitude in units of its last fraction digit, and whether it is below zero.
struct ScaledNumber {
    uint64_t magnitude;
    bool negative;
};

uint64_t PowerOfTen(int exponent)
{
    uint64_t power = 1;
    while (exponent-- > 0) power *= 10;
    return power;
}

/// `magnitude` divided by ten to the power of `exponent`, rounded half away from zero.
uint64_t DividedRounding(uint64_t magnitude, int exponent)
{
    constexpr int kMostPowerOfTen = 19;
    if (exponent > kMostPowerOfTen) return 0;
    const uint64_t unit = PowerOfTen(exponent);
    return magnitude / unit + (magnitude % unit >= unit - unit / 2 ? 1 : 0);
}

std::optional<ScaledNumber> OfTenThousandths(int64_t scaled, PlainNumberFormat format)
{
    const bool negative = scaled < 0;
    // The magnitude of the least Currency is one beyond the greatest.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    // A format without fraction digits shows a number below one as zero, as the system's does, which rounds only
    // where the number has a whole digit or the format a fraction digit.
    constexpr uint64_t kOne = 10000;
    if (format.fractionDigits == 0 && magnitude < kOne) return ScaledNumber{0, negative};
    return ScaledNumber{DividedRounding(magnitude, kExactDecimals - format.fractionDigits), negative};
}

/// The system's formatter shows a Double by its text of 15 significant digits, rounded half away from zero, which it
/// rounds again to the format's digits. Nothing for a number of more whole digits than that, or one that lies too
/// near halfway between two such texts to tell by 17 digits which one it is.
std::optional<ScaledNumber> OfDouble(double number, PlainNumberFormat format)
{
    constexpr int kShownDigits = 15;
    constexpr double kLeastUnshown = 1e15;
    const double magnitude = std::fabs(number);
    if (!(magnitude < kLeastUnshown) || (number == 0 && std::signbit(number))) return std::nullopt;
    if (number == 0) return ScaledNumber{0, false};
    // Where the text has no whole digits either, it stays so; below and near one, the 15 digits might be one's.
    constexpr double kSurelyBelowOne = 0.99;
    if (format.fractionDigits == 0 && magnitude < 1)
        return magnitude < kSurelyBelowOne ? std::optional(ScaledNumber{0, number < 0}) : std::nullopt;
    // Two digits beyond those shown, and the exponent of the first.
    char text[32];
    std::snprintf(text, sizeof text, "%.*e", kShownDigits + 1, magnitude);
    uint64_t shown = 0;
    const char* next = text;
    for (int digits = 0; digits < kShownDigits; ++next)
        if (*next >= '0' && *next <= '9') shown = shown * 10 + static_cast<uint64_t>(*next - '0'), ++digits;
    const int beyond = (next[0] - '0') * 10 + (next[1] - '0');
    constexpr int kHalfway = 50;
    if (beyond == kHalfway) return std::nullopt;
    if (beyond > kHalfway) ++shown;
    // `shown` is in units of ten to the power of `exponent`.
    const int exponent = std::atoi(std::strchr(text, 'e') + 1) - (kShownDigits - 1);
    const int scale = exponent + format.fractionDigits;
    const uint64_t scaled = scale >= 0 ? shown * PowerOfTen(scale) : DividedRounding(shown, -scale);
    return ScaledNumber{scaled, number < 0};
}

} // namespace

PlainNumberFormat ReadPlainNumberFormat(std::wstring_view format)
{
    PlainNumberFormat plain;
    const size_t point = format.find(L'.');
    const std::wstring_view whole = format.substr(0, point);
    const std::wstring_view fraction = point == format.npos ? std::wstring_view() : format.substr(point + 1);
    const auto allZeros = [](std::wstring_view digits) { return digits.find_first_not_of(L'0') == digits.npos; };
    if (!allZeros(fraction) || fraction.size() > kExactDecimals || (point != format.npos && fraction.empty()))
        return {};
    if (whole == L"#,##0") {
        plain.grouped = true;
        plain.wholeDigits = 1;
    } else if (!whole.empty() && whole.size() <= kMostWholeDigits && allZeros(whole)) {
        plain.wholeDigits = static_cast<uint8_t>(whole.size());
    } else {
        return {};
    }
    plain.fractionDigits = static_cast<uint8_t>(fraction.size());
    return plain;
}

std::optional<Bstr> FormatPlainNumber(const Variant& value, PlainNumberFormat format)
{
    if (!format) return std::nullopt;
    std::optional<ScaledNumber> number;
    switch (value.vt) {
    case VT_UI1: number = OfTenThousandths(int64_t{value.bVal} * 10000, format); break;
    case VT_I2: number = OfTenThousandths(int64_t{value.iVal} * 10000, format); break;
    case VT_I4: number = OfTenThousandths(int64_t{value.lVal} * 10000, format); break;
    case VT_CY: number = OfTenThousandths(value.cyVal.int64, format); break;
    case VT_R8: number = OfDouble(value.dblVal, format); break;
    default: break;
    }
    if (!number || !WritesPlainNumbers(OA_NlsGetThreadLocale())) return std::nullopt;

    // Written from the last digit back.
    uint64_t magnitude = number->magnitude;
    wchar_t text[64];
    wchar_t* start = std::end(text);
    for (int i = 0; i < format.fractionDigits; ++i, magnitude /= 10)
        *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
    if (format.fractionDigits) *--start = L'.';
    for (int digits = 0; digits < format.wholeDigits || magnitude != 0; ++digits, magnitude /= 10) {
        if (format.grouped && digits > 0 && digits % 3 == 0) *--start = L',';
        *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
    }
    if (number->negative) *--start = L'-';
    return Bstr(std::wstring_view(start, static_cast<size_t>(std::end(text) - start)));
}

} // namespace kvb
