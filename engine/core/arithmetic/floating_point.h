// Floating-point arithmetic that reports errors by number, whichever exceptions the host has unmasked.
#pragma once

#include "engine/core/operators.h"

#include <optional>

namespace kvb {

/// Masks all floating-point exceptions for a scope and leaves none pending.
class [[nodiscard]] MaskedFloatingPoint : Pinned {
public:
    MaskedFloatingPoint();
    ~MaskedFloatingPoint();

private:
    uint32_t sseControl_;
    uint16_t x87Control_;
};

/// False for a NaN, on which an ordinary comparison could trap.
inline bool IsBelow(double left, double right) { return __builtin_isless(left, right); }

inline bool CompareFloats(DyadicOp op, double left, double right)
{
    return __builtin_isunordered(left, right) ? op == KV_OPNUM_NE : Compare(op, left, right);
}

/// Whether rounding to a Single stays finite; true for a NaN.
inline bool FitsSingle(double number) { return !__builtin_isgreaterequal(__builtin_fabs(number), 0x1.ffffffp127); }

/// To the nearest whole number, halves to the even one.
inline double RoundHalfEven(double number)
{
    constexpr double kNoFractionFrom = 0x1p52;
    const double size = __builtin_fabs(number);
    if (!IsBelow(size, kNoFractionFrom)) return number;
    return __builtin_copysign(size + kNoFractionFrom - kNoFractionFrom, number);
}

/// Toward zero.
inline double FixDouble(double number)
{
    const double size = __builtin_fabs(number);
    const double nearest = RoundHalfEven(size);
    return __builtin_copysign(IsBelow(size, nearest) ? nearest - 1 : nearest, number);
}

inline double FloorDouble(double number)
{
    const double nearest = RoundHalfEven(number);
    return IsBelow(number, nearest) ? nearest - 1 : nearest;
}

/// Half to even. Negative places round to tens, hundreds and so on.
double RoundDouble(double number, int digits);

/// `DoubleOpKernel` for every operand and operator.
double GuardedDoubleOp(DyadicOp op, double left, double right);

/// False unless the operation is a sum, difference, product or quotient of numbers with which it cannot trap.
[[gnu::always_inline]] inline bool TryDoubleOp(DyadicOp op, double left, double right, double& result)
{
    constexpr double kLarge = 0x1p500;
    constexpr double kSmall = 0x1p-500;
    if (!IsBelow(__builtin_fabs(left), kLarge) || !IsBelow(__builtin_fabs(right), kLarge)) [[unlikely]]
        return false;
    if (op == KV_OPNUM_ADD)
        result = left + right;
    else if (op == KV_OPNUM_SUB)
        result = left - right;
    else if (op == KV_OPNUM_MUL)
        result = left * right;
    else if (op == KV_OPNUM_DIV && __builtin_fabs(right) > kSmall)
        result = left / right;
    else
        return false;
    return true;
}

/// Zero after raising.
[[gnu::always_inline]] inline double DoubleOpKernel(DyadicOp op, double left, double right)
{
    double result;
    return TryDoubleOp(op, left, right, result) ? result : GuardedDoubleOp(op, left, right);
}

/// With `overflow`, a result beyond the range of a Single sets it instead of raising.
float SingleOpKernel(DyadicOp op, float left, float right, bool* overflow = nullptr);

constexpr bool IsMathFunction(MonadicOp op)
{
    return op == KV_OPNUM_ATN || op == KV_OPNUM_COS || op == KV_OPNUM_EXP || op == KV_OPNUM_LOG || op == KV_OPNUM_SIN ||
           op == KV_OPNUM_SQR || op == KV_OPNUM_TAN;
}

/// Nothing after raising.
std::optional<double> MathFunction(MonadicOp op, double argument);
/// The same without raising: nothing where MathFunction would raise.
std::optional<double> TryMathFunction(MonadicOp op, double argument);

} // namespace kvb
