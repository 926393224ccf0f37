// What each operator and numeric built-in makes of numbers of one type, written once for every way that code runs:
// the Variants, the kernels, the formulas and the register code all compute through these. Nothing here raises: an
// answer of false means that the result does not fit its type, or that the operator would fail, and the caller
// decides what follows.
#pragma once

#include "engine/core/arithmetic/number_conversion.h"

#include <concepts>
#include <limits>
#include <type_traits>

namespace kvb {

/// left op right for +, - and *, into `result` unless it overflows, which leaves `result` as it was.
template <DyadicOp Op, std::integral T>
[[gnu::always_inline]] inline bool CheckedArithmetic(T left, T right, T& result)
{
    static_assert(IsSumDifferenceOrProduct(Op));
    T value;
    bool overflows;
    if constexpr (Op == KV_OPNUM_ADD)
        overflows = __builtin_add_overflow(left, right, &value);
    else if constexpr (Op == KV_OPNUM_SUB)
        overflows = __builtin_sub_overflow(left, right, &value);
    else
        overflows = __builtin_mul_overflow(left, right, &value);
    if (overflows) [[unlikely]]
        return false;
    result = value;
    return true;
}

/// The lowest number of a type with a sign has no negative in it.
template <std::integral T>
[[gnu::always_inline]] inline bool CheckedNegate(T number, T& result)
{
    return CheckedArithmetic<KV_OPNUM_SUB>(T{0}, number, result);
}

/// A Single or a Double always has a negative: that of 0 is -0, and that of a NaN a NaN.
template <std::floating_point T>
[[gnu::always_inline]] inline bool CheckedNegate(T number, T& result)
{
    result = -number;
    return true;
}

/// A Decimal always has one too.
[[gnu::always_inline]] inline bool CheckedNegate(const DECIMAL& number, DECIMAL& result)
{
    result = DecimalNegate(number);
    return true;
}

/// -number in its own type, for every number type; false where the type has no room for it (the lowest number of a
/// whole type with a sign, the lowest Currency amount), and `result` is then as it was. The negative of a Date may lie
/// outside the calendar, which its caller checks.
template <VARTYPE Type>
[[gnu::always_inline]] inline bool NegateNumber(NumberOf<Type> number, NumberOf<Type>& result)
{
    if constexpr (Type == VT_CY)
        return CheckedNegate(number.int64, result.int64);
    else
        return CheckedNegate(number, result);
}

/// Abs negates what is below zero, which fails as a negation does.
template <class T>
[[gnu::always_inline]] inline bool CheckedAbs(T number, T& result)
{
    if (!IsBelowZero(number)) {
        result = number;
        return true;
    }
    return CheckedNegate(number, result);
}

/// -number of a Double, which always has one.
[[gnu::always_inline]] inline double NegateDouble(double number)
{
    double negative;
    CheckedNegate(number, negative);
    return negative;
}

/// Abs of a Double, which always has one.
[[gnu::always_inline]] inline double AbsDouble(double number)
{
    double size;
    CheckedAbs(number, size);
    return size;
}

/// Abs in its own type, for every number type, failing as NegateNumber does.
template <VARTYPE Type>
[[gnu::always_inline]] inline bool AbsOfNumber(NumberOf<Type> number, NumberOf<Type>& result)
{
    if constexpr (Type == VT_CY)
        return CheckedAbs(number.int64, result.int64);
    else
        return CheckedAbs(number, result);
}

/// Int rounds down, Fix toward zero.
[[gnu::always_inline]] inline double DropFraction(MonadicOp op, double number)
{
    return op == KV_OPNUM_FIX ? FixDouble(number) : FloorDouble(number);
}

/// Int or Fix of Currency, as its count of ten-thousandths; false where Int of the lowest amounts has no count.
[[gnu::always_inline]] inline bool DropFractionOfUnits(MonadicOp op, int64_t units, int64_t& result)
{
    const int64_t fraction = units % kCurrencyScale;
    int64_t whole = units - fraction;
    if (op == KV_OPNUM_INT && fraction < 0 && !CheckedArithmetic<KV_OPNUM_SUB>(whole, kCurrencyScale, whole))
        return false;
    result = whole;
    return true;
}

/// The count of ten-thousandths of a Long, which always fits, so that nothing need check it.
[[gnu::always_inline]] constexpr int64_t UnitsOfLong(int32_t whole) { return int64_t{whole} * kCurrencyScale; }

/// A Currency product of counts of ten-thousandths, rounded half to even; false where the product of the counts needs
/// more than 64 bits, which only a wider computation can finish.
[[gnu::always_inline]] inline bool MultiplyUnits(int64_t left, int64_t right, int64_t& result)
{
    int64_t exact;
    if (!CheckedArithmetic<KV_OPNUM_MUL>(left, right, exact)) return false;
    result = DivideRounded(exact, kCurrencyScale);
    return true;
}

/// A count of ten-thousandths times a whole number, which needs no rounding; false where the product needs more than
/// 64 bits, and `result` is then no count. It is written straight into `result`, which costs less than a checked
/// product that keeps it.
[[gnu::always_inline]] inline bool MultiplyUnitsByWhole(int64_t units, int32_t whole, int64_t& result)
{
    return !__builtin_mul_overflow(units, int64_t{whole}, &result);
}

/// left \ right or left Mod right: the quotient truncated toward zero, the remainder with the sign of `left`. False for
/// a zero divisor, and for the lowest number divided by -1, whose quotient does not fit (though its remainder is 0).
template <std::integral T>
[[gnu::always_inline]] inline bool CheckedQuotient(DyadicOp op, T left, T right, T& result)
{
    if (right == 0) return false;
    if (std::cmp_equal(right, -1)) {
        if (op == KV_OPNUM_MOD) {
            result = 0;
            return true;
        }
        if (left == std::numeric_limits<T>::min()) return false;
    }
    result = op == KV_OPNUM_IDV ? left / right : left % right;
    return true;
}

/// And, Or, Xor, Eqv and Imp work on the bits of whole numbers, Booleans among them.
template <std::integral T>
[[gnu::always_inline]] constexpr T Bitwise(DyadicOp op, T left, T right)
{
    switch (op) {
    case KV_OPNUM_AND: return left & right;
    case KV_OPNUM_OR: return left | right;
    case KV_OPNUM_XOR: return left ^ right;
    case KV_OPNUM_EQV: return ~(left ^ right);
    default: return ~left | right;
    }
}

/// A truth as the whole number of 32 bits that a Boolean widens to, -1 for True, as registers and plain numbers hold
/// it: made at that width, where the 16 bits of ToVariantBool would cost one more instruction to widen.
[[gnu::always_inline]] constexpr int32_t WholeOfTruth(bool truth) { return -static_cast<int32_t>(truth); }

/// Not, of whole numbers and Booleans alike.
template <std::integral T>
[[gnu::always_inline]] constexpr T BitwiseNot(T number)
{
    return ~number;
}

/// A shift takes the low bits of its count alone, so that it never shifts a number by its width or more.
template <std::integral T>
constexpr T kShiftMask = static_cast<T>(sizeof(T) * 8 - 1);

template <std::integral T>
[[gnu::always_inline]] constexpr T ShiftLeft(T number, T count)
{
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(number) << (count & kShiftMask<T>));
}

template <std::integral T>
[[gnu::always_inline]] constexpr T ShiftRight(T number, T count)
{
    return number >> (count & kShiftMask<T>);
}

/// Whether the counter of a For loop has gone past its limit in the direction of its step: below it for a step below
/// zero, above it for any other. `compare` compares the counter with the limit by the operator that it is given as
/// its template argument, as every form of the loop compares its numbers.
template <class CompareCounter>
[[gnu::always_inline]] constexpr bool IsCounterPast(bool stepIsBelowZero, const CompareCounter& compare)
{
    // Most loops count up, and their comparison is the one laid out on the straight path.
    if (stepIsBelowZero) [[unlikely]]
        return compare.template operator()<KV_OPNUM_LT>();
    return compare.template operator()<KV_OPNUM_GT>();
}

/// The same for a counter, step and limit of one type.
template <class T>
[[gnu::always_inline]] constexpr bool IsBeyondLimit(T counter, T step, T limit)
{
    return IsCounterPast(IsBelowZero(step), [&]<DyadicOp Op>() { return Compare(Op, counter, limit); });
}

/// The Next of a For loop over whole numbers: the counter goes on by its step, and `past` says whether it has then
/// gone past the limit; false where the sum overflows, and the counter is then as it was.
template <std::integral T>
[[gnu::always_inline]] inline bool AdvanceCounter(T& counter, T step, T limit, bool& past)
{
    if (!CheckedArithmetic<KV_OPNUM_ADD>(counter, step, counter)) [[unlikely]]
        return false;
    past = IsBeyondLimit(counter, step, limit);
    return true;
}

} // namespace kvb
