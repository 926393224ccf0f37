// The platform knows how a locale writes numbers and hands over their digits; their value is computed here.
#include "engine/core/variant/number_text.h"

#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/variant/access.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace kvb {
namespace {

/// More than any type can tell apart, for the texts that fit on the stack.
constexpr size_t kDigitsOnStack = 100;

template <VARTYPE From>
Error StoreParsed(NumberOf<From> number, VARTYPE type, VARIANT& out)
{
    out.vt = type;
    return ConvertNumber(From, &number, type, VariantGetDataPtr(out)) ? Error::None : Error::Overflow;
}

std::wstring_view WithoutOuterSpace(std::wstring_view text)
{
    constexpr std::wstring_view kSpace = L" \t\r\n";
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

/// The commonest text of all, which reads the same in every locale.
std::optional<int32_t> ParseSmallInteger(std::wstring_view text)
{
    const std::wstring_view digits = text.substr(text.starts_with(L'-'));
    if (digits.empty() || digits.size() > std::numeric_limits<int32_t>::digits10) return std::nullopt;
    if (!std::ranges::all_of(digits, [](wchar_t unit) { return DigitValue(unit) < 10; })) return std::nullopt;
    return ToInt(text);
}

/// Gives a pattern of bits: where it just fills a signed type it is negative. Fractional types read it as a Long does.
Error ParseRadixLiteral(std::wstring_view text, VARTYPE type, VARIANT& out)
{
    const unsigned radix = text.size() > 2 ? RadixOfLetter(text[1]) : 0;
    if (!radix) return Error::TypeMismatch;
    uint64_t bits = 0;
    for (const wchar_t unit : text.substr(2)) {
        if (DigitValue(unit) >= radix) return Error::TypeMismatch;
        if (__builtin_mul_overflow(bits, radix, &bits)) return Error::Overflow;
        bits += DigitValue(unit);
    }

    if (type == VT_I1 && bits <= UINT8_MAX) return StoreParsed<VT_I1>(static_cast<int8_t>(bits), type, out);
    if (type == VT_I2 && bits <= UINT16_MAX) return StoreParsed<VT_I2>(static_cast<int16_t>(bits), type, out);
    if (type == VT_I8) return StoreParsed<VT_I8>(static_cast<int64_t>(bits), type, out);
    if ((type == VT_I4 || !IsIntegerVarType(type)) && bits <= UINT32_MAX)
        return StoreParsed<VT_I4>(static_cast<int32_t>(bits), type, out);
    return StoreParsed<VT_UI8>(bits, type, out);
}

/// Where a D stands for the E of an exponent, or `npos`.
size_t FindDoubleExponent(std::wstring_view text)
{
    const size_t letter = text.find_last_of(L"dD");
    if (letter == text.npos || letter == 0) return text.npos;
    const wchar_t before = text[letter - 1];
    return DigitValue(before) < 10 || before == L'.' || before == L',' ? letter : text.npos;
}

/// Every digit counts in the rounding.
std::optional<double> DoubleFromDigits(std::span<const uint8_t> digits, int exponent, bool negative)
{
    constexpr size_t kRoomAround = 16; // a leading zero, the exponent
    char onStack[kDigitsOnStack + kRoomAround];
    std::string onHeap(digits.size() > kDigitsOnStack ? digits.size() + kRoomAround : 0, '\0');
    const std::span<char> text = onHeap.empty() ? std::span(onStack) : std::span(onHeap);
    text[0] = '0';
    char* end = std::ranges::transform(digits, text.data() + 1, [](uint8_t digit) { return char('0' + digit); }).out;
    *end++ = 'e';
    end = std::to_chars(end, text.data() + text.size(), exponent).ptr;

    const MaskedFloatingPoint masked;
    double size = 0;
    if (std::from_chars(text.data(), end, size).ec != std::errc() && exponent > 0) return std::nullopt;
    return negative && size != 0 ? -size : size;
}

} // namespace

Error ParseNumber(WideText text, LCID locale, ULONG flags, VARTYPE type, VARIANT& out)
{
    const std::wstring_view trimmed = WithoutOuterSpace(text);
    if (const std::optional<int32_t> number = ParseSmallInteger(trimmed)) return StoreParsed<VT_I4>(*number, type, out);
    if (trimmed.starts_with(L'&')) return ParseRadixLiteral(trimmed, type, out);

    OwnedWString respelled;
    if (const size_t letter = FindDoubleExponent(text); letter != text.npos) {
        respelled = text;
        respelled[letter] = L'E';
        text = respelled;
    }

    // The text has no more digits than characters, so the platform keeps them all and places the point right.
    uint8_t onStack[kDigitsOnStack];
    std::vector<uint8_t> onHeap(text.size() > kDigitsOnStack ? text.size() : 0);
    const std::span<uint8_t> buffer = onHeap.empty() ? std::span(onStack) : std::span(onHeap);
    if (buffer.size() > INT_MAX) return Error::Overflow;
    NUMPARSE parse{};
    parse.cDig = static_cast<INT>(buffer.size());
    parse.dwInFlags = NUMPRS_STD & ~NUMPRS_HEX_OCT;
    const HRESULT result = VarParseNumFromStr(const_cast<wchar_t*>(text.c_str()), locale, flags, &parse, buffer.data());
    if (FAILED(result)) return result == DISP_E_OVERFLOW ? Error::Overflow : Error::TypeMismatch;

    const std::span<const uint8_t> digits = buffer.first(std::clamp<size_t>(parse.cDig, 0, buffer.size()));
    const bool negative = parse.dwOutFlags & NUMPRS_NEG;
    if (type == VT_R4 || type == VT_R8) {
        const std::optional<double> number = DoubleFromDigits(digits, parse.nPwr10, negative);
        return number ? StoreParsed<VT_R8>(*number, type, out) : Error::Overflow;
    }
    const std::optional<DECIMAL> number =
        type == VT_DECIMAL ? DecimalFromDigits(digits, parse.nPwr10, negative)
                           : DecimalFromDigits(digits, parse.nPwr10, negative, type == VT_CY ? kCurrencyPlaces : 0);
    return number ? StoreParsed<VT_DECIMAL>(*number, type, out) : Error::Overflow;
}

} // namespace kvb
