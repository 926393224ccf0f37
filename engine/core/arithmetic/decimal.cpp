// Every Decimal operation is carried out exactly on a wide number, and rounded once.
#include "engine/core/arithmetic/decimal.h"

#include "engine/core/arithmetic/floating_point.h"
#include "engine/core/arithmetic/wide_int.h"
#include "engine/core/errors.h"

#include <algorithm>
#include <cfloat>
#include <charconv>

namespace kvb {
namespace {

// Unpacks each DECIMAL into a DecimalWide, computes there without losing digits, and packs the
// answer again. ToDecimal is the common way back: it rounds half to even, cuts places until the
// mantissa fits, and answers nothing if whole digits are still too many. ResultOf turns that into
// a raised Overflow and a zero, while the conversions pass the empty answer on. Modulo chains
// several finished operations, and powers go through Double.
constexpr int kMaxPlaces = 28;
// 2^96 - 1 is 79228162514264337593543950335, which has 29 digits.
constexpr int kMaxDigits = 29;
constexpr int kMantissaBits = 96;

// Stands for mantissa / 10^scale, with the sign apart. Between steps the mantissa may outgrow 96
// bits and the scale 28 places; only ToDecimal needs them back in range.
struct DecimalWide {
    WideInt mantissa;
    int scale = 0;
    bool negative = false;
    /// Something that was not zero has been cut off behind the mantissa.
    bool inexact = false;

    DecimalWide() = default;
    explicit DecimalWide(const DECIMAL& number)
        : mantissa(number.Lo64, number.Hi32), scale(std::min<int>(number.scale, kMaxPlaces)),
          negative(HasMinusSign(number))
    {
    }

    // Keeps the value and appends zeros: 1.5 raised to 3 places is 1500 with scale 3. A scale
    // already that high stays as it is.
    void RaiseScaleTo(int places)
    {
        for (; scale < places; ++scale) mantissa.MultiplyAdd(10);
    }

    // Cuts the last digit without rounding and returns it, so the caller must account for a digit
    // that is not zero.
    uint32_t DropDigit()
    {
        --scale;
        return mantissa.DivideSmall(10);
    }

    void DropTrailingZeros()
    {
        // Each cut is tried on a copy, because the division destroys the digit; the copy is
        // adopted only if that digit was zero.
        for (DecimalWide shorter = *this; scale > 0 && shorter.DropDigit() == 0;) *this = shorter;
    }

    bool IsTooWide() const { return mantissa.BitLength() > kMantissaBits; }

    /// To at most that many places, and to fewer for as long as the mantissa does not fit.
    void Round(int places)
    {
        uint32_t dropped = 0;
        while (scale > places || (scale > 0 && IsTooWide())) {
            // Only the last digit cut decides the rounding; earlier ones merely tell whether a
            // final 5 is a true tie.
            inexact |= dropped != 0;
            dropped = DropDigit();
        }
        // 2.5 stays 2 and 3.5 becomes 4, but 2.51 cut to a whole number becomes 3, since the 1
        // behind the 5 has set `inexact`.
        if (dropped < 5 || (dropped == 5 && !inexact && !mantissa.IsOdd())) return;
        mantissa += 1;
        // Rounding up 2^96 - 1 gives 2^96, one bit too wide, so another place has to go.
        if (scale > 0 && IsTooWide()) Round(places);
    }

    std::optional<DECIMAL> ToDecimal(int places = kMaxPlaces)
    {
        Round(places);
        if (IsTooWide()) return std::nullopt;
        // Any zero comes out without sign or places, so a result never is a negative zero.
        if (mantissa.IsZero()) return MakeDecimal();
        DECIMAL number = MakeDecimal(mantissa.Low64(), negative, static_cast<uint8_t>(scale));
        number.Hi32 = mantissa.High32();
        return number;
    }
};

DECIMAL ResultOf(DecimalWide wide, int places = kMaxPlaces)
{
    if (const std::optional<DECIMAL> number = wide.ToDecimal(places)) return *number;
    RaiseError(Error::Overflow);
    return MakeDecimal();
}

DecimalWide WideSum(const DECIMAL& left, const DECIMAL& right)
{
    DecimalWide larger(left);
    DecimalWide smaller(right);
    // One of these two calls does nothing; afterwards both mantissas count the same unit.
    larger.RaiseScaleTo(smaller.scale);
    smaller.RaiseScaleTo(larger.scale);
    // The mantissas have no sign, so the smaller must be taken from the larger, whose sign the
    // result gets. 1.5 - 2.25 compares 150 with 225 and gives -0.75.
    if (larger.mantissa < smaller.mantissa) std::swap(larger, smaller);
    if (larger.negative == smaller.negative)
        larger.mantissa += smaller.mantissa;
    else
        larger.mantissa -= smaller.mantissa;
    return larger;
}

DecimalWide WholePart(const DECIMAL& number)
{
    DecimalWide wide(number);
    while (wide.scale > 0) wide.inexact |= wide.DropDigit() != 0;
    return wide;
}

/// What is left of the dividend when the quotient is rounded down, cut to a whole number: it has the sign of the
/// divisor.
DECIMAL DecimalModulo(const DECIMAL& left, const DECIMAL& right)
{
    DECIMAL rest = DecimalSubtract(left, DecimalMultiply(DecimalTruncate(DecimalDivide(left, right)), right));
    // -7 mod 3 leaves -1 after the quotient -2, and adding 3 gives 2. A rest of zero must stay
    // out, or 6 mod 3 would be able to give the divisor.
    if (!IsZero(rest) && HasMinusSign(rest) != HasMinusSign(right)) rest = DecimalAdd(rest, right);
    return DecimalTruncate(rest);
}

} // namespace

DECIMAL MakeDecimal(uint64_t mantissa, bool negative, uint8_t scale)
{
    DECIMAL number{};
    number.wReserved = VT_DECIMAL;
    number.scale = scale;
    number.sign = negative ? DECIMAL_NEG : 0;
    // Fills the low 64 bits only; ToDecimal sets `Hi32` itself afterwards.
    number.Lo64 = mantissa;
    return number;
}

DECIMAL DecimalAdd(const DECIMAL& left, const DECIMAL& right) { return ResultOf(WideSum(left, right)); }

DECIMAL DecimalSubtract(const DECIMAL& left, const DECIMAL& right) { return DecimalAdd(left, DecimalNegate(right)); }

DECIMAL DecimalMultiply(const DECIMAL& left, const DECIMAL& right)
{
    DecimalWide product(left);
    const DecimalWide factor(right);
    product.mantissa = product.mantissa * factor.mantissa;
    // The scale can reach 56 here; ResultOf brings it down. Trailing zeros stay: 1.5 * 2.0 is 300
    // with scale 2.
    product.scale += factor.scale;
    product.negative ^= factor.negative;
    return ResultOf(product);
}

DECIMAL DecimalDivide(const DECIMAL& left, const DECIMAL& right)
{
    if (IsZero(right)) {
        RaiseError(Error::DivideByZero);
        return MakeDecimal();
    }
    DecimalWide quotient(left);
    const DecimalWide divisor(right);
    // One place more than can be kept, and the remainder, decide the rounding.
    quotient.RaiseScaleTo(kMaxPlaces + 1 + divisor.scale);
    // Divide leaves the quotient in the mantissa and returns the remainder.
    quotient.inexact = !quotient.mantissa.Divide(divisor.mantissa).IsZero();
    // The scale is now exactly 29, whatever the operands had.
    quotient.scale -= divisor.scale;
    quotient.negative ^= divisor.negative;
    quotient.Round(kMaxPlaces);
    // Must follow the rounding, which can create new zeros. 1 / 4 shrinks to 0.25 here.
    quotient.DropTrailingZeros();
    return ResultOf(quotient);
}

DECIMAL DecimalOpKernel(DyadicOp op, const DECIMAL& left, const DECIMAL& right)
{
    switch (op) {
    case KV_OPNUM_ADD: return DecimalAdd(left, right);
    case KV_OPNUM_SUB: return DecimalSubtract(left, right);
    case KV_OPNUM_MUL: return DecimalMultiply(left, right);
    case KV_OPNUM_DIV: return DecimalDivide(left, right);
    case KV_OPNUM_IDV: return DecimalTruncate(DecimalDivide(left, right));
    // DecimalDivide raises for the zero divisor and answers zero; going on with DecimalModulo
    // would answer the whole part of the dividend.
    case KV_OPNUM_MOD: return IsZero(right) ? DecimalDivide(left, right) : DecimalModulo(left, right);
    case KV_OPNUM_POW: {
        const double power = GuardedDoubleOp(op, DecimalToDouble(left), DecimalToDouble(right));
        // A power that has already raised arrives as zero and converts to zero, so it does not
        // raise again.
        if (const std::optional<DECIMAL> number = DecimalFromDouble(power, DBL_DIG)) return *number;
        RaiseError(Error::Overflow);
        return MakeDecimal();
    }
    default: return MakeDecimal();
    }
}

bool DecimalCompare(DyadicOp op, const DECIMAL& left, const DECIMAL& right)
{
    const DecimalWide difference = WideSum(left, DecimalNegate(right));
    // The difference is exact and never rounded, so 1.0 equals 1.00.
    return Compare(op, difference.mantissa.IsZero() ? 0 : difference.negative ? -1 : 1, 0);
}

DECIMAL DecimalNegate(DECIMAL number)
{
    if (!IsZero(number)) number.sign ^= DECIMAL_NEG;
    number.wReserved = VT_DECIMAL;
    return number;
}

DECIMAL DecimalTruncate(const DECIMAL& number) { return ResultOf(WholePart(number)); }

DECIMAL DecimalFloor(const DECIMAL& number)
{
    DecimalWide whole = WholePart(number);
    // -2.7 was cut to -2 and has to become -3, while -2.0 lost nothing and stays.
    if (whole.negative && whole.inexact) whole.mantissa += 1;
    return ResultOf(whole);
}

DECIMAL DecimalRound(const DECIMAL& number, int places) { return ResultOf(DecimalWide(number), std::max(places, 0)); }

std::optional<DECIMAL> DecimalFromDigits(std::span<const uint8_t> digits, int exponent, bool negative, int maxPlaces)
{
    while (!digits.empty() && digits.front() == 0) digits = digits.subspan(1);
    const int count = static_cast<int>(digits.size());
    // The number is below 10^(exponent + count), here less than a tenth of the last place kept, so
    // it rounds to zero.
    if (count == 0 || exponent < -(count + maxPlaces)) return MakeDecimal();
    // From 10^29 on nothing fits, as 2^96 is about 7.9 * 10^28. Both checks also bound the scaling
    // below.
    if (exponent > kMaxDigits - count) return std::nullopt;

    // What lies beyond the digit that decides the rounding only matters by being there.
    const int kept = std::min(count, kMaxDigits + 1);
    DecimalWide wide;
    for (const uint8_t digit : digits.first(kept)) wide.mantissa.MultiplyAdd(10, digit);
    wide.inexact = std::ranges::any_of(digits.subspan(kept), [](uint8_t digit) { return digit != 0; });
    wide.negative = negative;
    wide.scale = -(exponent + count - kept);
    // Whole numbers with a positive exponent start with a negative scale: the digits 12 with
    // exponent 3 become 12000.
    wide.RaiseScaleTo(0);
    wide.Round(maxPlaces);
    wide.DropTrailingZeros();
    return wide.ToDecimal();
}

std::optional<DECIMAL> DecimalFromDouble(double number, int significantDigits)
{
    // Also turns away NaN and the infinities.
    if (!IsBelow(__builtin_fabs(number), 0x1p96)) return std::nullopt;

    // d.ddde+xx
    char text[32];
    const char* end = std::to_chars(text, std::end(text), __builtin_fabs(number), std::chars_format::scientific,
                                    significantDigits - 1)
                          .ptr;
    uint8_t digits[std::size(text)];
    size_t count = 0;
    const char* at = text;
    for (; *at != 'e'; ++at)
        if (*at != '.') digits[count++] = static_cast<uint8_t>(*at - '0');
    int exponent = 0;
    // `from_chars` accepts a minus sign but no plus sign.
    std::from_chars(at + (at[1] == '+' ? 2 : 1), end, exponent);
    // The digits count as one whole number, so the exponent drops by the digits behind the point.
    // With 15 digits, 0.1 is 100000000000000 times 10^-15.
    return DecimalFromDigits({digits, count}, exponent - (significantDigits - 1), number < 0);
}

double DecimalToDouble(const DECIMAL& number)
{
    // Going through the digits gives the nearest Double; dividing by a power of ten would round twice.
    DecimalWide wide(number);
    char text[48];
    char* const exponent = text + kMaxDigits;
    char* first = exponent;
    // Writes the digits backwards from the exponent mark; the loop runs at least once, so zero
    // gives "0".
    do *--first = static_cast<char>('0' + wide.mantissa.DivideSmall(10));
    while (!wide.mantissa.IsZero());
    *exponent = 'e';
    double size = 0;
    std::from_chars(first, std::to_chars(exponent + 1, std::end(text), -wide.scale).ptr, size);
    // A zero loses its sign.
    return wide.negative && size != 0 ? -size : size;
}

std::optional<uint64_t> DecimalMagnitude(const DECIMAL& number, int places)
{
    DecimalWide wide(number);
    wide.Round(places);
    // Rounding leaves at most `places` places and this fills up to exactly that many: 2.5 in units
    // of the 4th place is 25000. The sign is left to the caller.
    wide.RaiseScaleTo(places);
    if (wide.mantissa.BitLength() > 64) return std::nullopt;
    return wide.mantissa.Low64();
}

} // namespace kvb
