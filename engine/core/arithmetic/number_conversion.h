// Conversions between the number types. Fractions round half to even; false means overflow and leaves `out` alone.
#pragma once

#include "engine/core/arithmetic/currency.h"
#include "engine/core/arithmetic/decimal.h"
#include "engine/core/arithmetic/floating_point.h"
#include "engine/core/values/number_types.h"

#include <concepts>
#include <limits>
#include <utility>

namespace kvb {

/// The years 100 to 9999.
inline bool IsInDateRange(double days) { return IsBelow(-657435.0, days) && IsBelow(days, 2958466.0); }

/// Whether a whole number fits a narrower type, as every conversion to it asks.
template <std::integral To, std::integral From>
[[gnu::always_inline]] constexpr bool FitsInteger(From number)
{
    return std::in_range<To>(number);
}

template <std::integral To, std::integral From>
bool NarrowInteger(From number, To& out)
{
    if (!FitsInteger<To>(number)) return false;
    out = static_cast<To>(number);
    return true;
}

template <std::integral To>
bool RoundToInteger(double number, To& out)
{
    constexpr double kLowest = static_cast<double>(std::numeric_limits<To>::min());
    constexpr double kBeyond = 2.0 * static_cast<double>(std::numeric_limits<To>::max() / 2 + 1);
    const double whole = RoundHalfEven(number);
    if (!IsBelow(whole, kBeyond) || whole < kLowest) return false;
    out = static_cast<To>(whole);
    return true;
}

/// The number in units of its `places`th decimal place.
template <std::integral To>
bool DecimalToInteger(const DECIMAL& number, int places, To& out)
{
    const std::optional<uint64_t> size = DecimalMagnitude(number, places);
    To result;
    if (!size || __builtin_mul_overflow(*size, HasMinusSign(number) ? -1 : 1, &result)) return false;
    out = result;
    return true;
}

bool DoubleToCurrency(double number, CY& out);

template <VARTYPE Type>
bool IsZeroNumber(NumberOf<Type> number)
{
    if constexpr (Type == VT_CY)
        return number.int64 == 0;
    else if constexpr (Type == VT_DECIMAL)
        return IsZero(number);
    else
        return number == 0;
}

/// Below zero, for whole and floating-point numbers alike: neither -0 nor a NaN is.
template <class T>
[[gnu::always_inline]] constexpr bool IsBelowZero(T number)
{
    if constexpr (std::is_floating_point_v<T>)
        return IsBelow(number, 0);
    else
        return std::cmp_less(number, 0);
}

/// True is negative; a NaN is not, and a Decimal is by its sign, of zero too.
template <VARTYPE Type>
bool IsNegativeNumber(NumberOf<Type> number)
{
    if constexpr (Type == VT_BOOL)
        return number != 0;
    else if constexpr (Type == VT_CY)
        return IsBelowZero(number.int64);
    else if constexpr (Type == VT_DECIMAL)
        return HasMinusSign(number);
    else
        return IsBelowZero(number);
}

/// Sgn: zero is zero whatever its sign, True is negative, and NaN, which is not below zero, is positive.
template <VARTYPE Type>
[[gnu::always_inline]] inline int SignOfNumber(NumberOf<Type> number)
{
    return IsZeroNumber<Type>(number) ? 0 : IsNegativeNumber<Type>(number) ? -1 : 1;
}

/// A Decimal is below zero where Sgn says so: a zero with a minus sign is not.
[[gnu::always_inline]] inline bool IsBelowZero(const DECIMAL& number) { return SignOfNumber<VT_DECIMAL>(number) < 0; }

template <VARTYPE From>
double NumberToDouble(NumberOf<From> number)
{
    if constexpr (From == VT_CY)
        return static_cast<double>(number.int64) / kCurrencyScale;
    else if constexpr (From == VT_DECIMAL)
        return DecimalToDouble(number);
    else
        return static_cast<double>(number);
}

template <VARTYPE From, std::integral To>
bool NumberToInteger(NumberOf<From> number, To& out)
{
    if constexpr (From == VT_BOOL) {
        // True is all ones, also without a sign.
        out = static_cast<To>(number);
        return true;
    } else if constexpr (kIsIntegerType<From>)
        return NarrowInteger(number, out);
    else if constexpr (From == VT_CY)
        return NarrowInteger(DivideRounded(number.int64, kCurrencyScale), out);
    else if constexpr (From == VT_DECIMAL)
        return DecimalToInteger(number, 0, out);
    else
        return RoundToInteger(number, out);
}

template <VARTYPE From>
bool NumberToCurrency(NumberOf<From> number, CY& out)
{
    if constexpr (std::is_integral_v<NumberOf<From>>) {
        int64_t units;
        if (__builtin_mul_overflow(number, kCurrencyScale, &units)) return false;
        out.int64 = units;
        return true;
    } else if constexpr (From == VT_DECIMAL)
        return DecimalToInteger(number, kCurrencyPlaces, out.int64);
    else
        return DoubleToCurrency(number, out);
}

template <VARTYPE From>
bool NumberToDecimal(NumberOf<From> number, DECIMAL& out)
{
    if constexpr (std::is_integral_v<NumberOf<From>>) {
        out = MakeDecimal(Magnitude(number), std::cmp_less(number, 0));
    } else if constexpr (From == VT_CY) {
        out = MakeDecimal(Magnitude(number.int64), number.int64 < 0, kCurrencyPlaces);
    } else {
        const std::optional<DECIMAL> exact = DecimalFromDouble(number, From == VT_R4 ? 7 : 15);
        if (!exact) return false;
        out = *exact;
    }
    return true;
}

template <VARTYPE To, VARTYPE From>
bool ConvertNumber(NumberOf<From> number, NumberOf<To>& out)
{
    if constexpr (To == From)
        out = number;
    else if constexpr (To == VT_BOOL)
        out = ToVariantBool(!IsZeroNumber<From>(number));
    else if constexpr (kIsIntegerType<To>)
        return NumberToInteger<From>(number, out);
    else if constexpr (To == VT_CY)
        return NumberToCurrency<From>(number, out);
    else if constexpr (To == VT_DECIMAL)
        return NumberToDecimal<From>(number, out);
    else {
        const double wide = NumberToDouble<From>(number);
        if (To == VT_R4 && !FitsSingle(wide)) return false;
        if (To == VT_DATE && !IsInDateRange(wide)) return false;
        out = static_cast<NumberOf<To>>(wide);
    }
    return true;
}

constexpr bool IsIntegerVarType(VARTYPE type)
{
    return type == VT_I2 || type == VT_I4 || (type >= VT_I1 && type <= VT_UI8);
}

/// One of the fourteen, Boolean and Date among them.
constexpr bool IsNumberVarType(VARTYPE type)
{
    return (type >= VT_I2 && type <= VT_DATE) || type == VT_BOOL || type == VT_DECIMAL || IsIntegerVarType(type);
}

/// The same for types that are known only when running. Both must be number types; the addresses may overlap.
bool ConvertNumber(VARTYPE from, const void* number, VARTYPE to, void* out);

} // namespace kvb
