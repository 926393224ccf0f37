// What the register code's run needs for the numeric functions of typed numbers: Abs, Sgn, Int and Fix, the math
// functions of Doubles, and the range of CInt. Each computes as the nodes' kernels do and answers false where those
// would raise, so that the statement goes to its node, which raises what it raises.
#pragma once

#include "engine/core/arithmetic/floating_point.h"
#include "engine/core/operators.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace kvb::regmath {

/// The `n` of an AbsLong: the bits of its number, a Long's or an Integer's.
inline constexpr uint16_t kLongBits = 32;
inline constexpr uint16_t kIntegerBits = 16;

/// A math function that the nodes compute with the processor's exceptions masked, whose result must be finite.
[[gnu::always_inline]] inline bool Function(MonadicOp op, double argument, double& result)
{
    const std::optional<double> value = TryMathFunction(op, argument);
    if (!value) [[unlikely]]
        return false;
    result = *value;
    return true;
}

/// Int rounds down, Fix toward zero.
[[gnu::always_inline]] inline double DropFraction(MonadicOp op, double number)
{
    return op == KV_OPNUM_FIX ? FixDouble(number) : FloorDouble(number);
}

/// The nodes negate a number that is below zero, and leave -0 and NaN as they are.
[[gnu::always_inline]] inline double Abs(double number) { return number < 0 ? -number : number; }

/// False where the negation overflows the number's type.
[[gnu::always_inline]] inline bool Abs(int32_t number, uint16_t bits, int32_t& result)
{
    const int32_t smallest = bits == kIntegerBits ? INT16_MIN : INT32_MIN;
    if (number == smallest) [[unlikely]]
        return false;
    result = number < 0 ? -number : number;
    return true;
}

/// Zero is zero whatever its sign, and NaN, which is not below zero, is positive, as the nodes tell signs.
[[gnu::always_inline]] inline int32_t Sign(double number) { return number < 0 ? -1 : number == 0 ? 0 : 1; }

[[gnu::always_inline]] inline int32_t Sign(int32_t number) { return number > 0 ? 1 : number < 0 ? -1 : 0; }

} // namespace kvb::regmath
