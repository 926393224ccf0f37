// What the register code's run needs for the numeric functions of typed numbers beyond the rules that every form
// shares (number_rules.h): the math functions of Doubles, and Abs of the whole numbers in registers. Each answers false
// where the nodes would raise, so that the statement goes to its node, which raises what it raises.
#pragma once

#include "engine/core/arithmetic/number_rules.h"
#include "engine/core/operators.h"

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

/// Abs of a whole number in a register, which holds a Long's number or an Integer's widened, as `bits` says; false
/// where the negation overflows the number's type.
[[gnu::always_inline]] inline bool AbsOfWhole(int32_t number, uint16_t bits, int32_t& result)
{
    if (bits != kIntegerBits) return CheckedAbs(number, result);
    int16_t size;
    if (!CheckedAbs(static_cast<int16_t>(number), size)) [[unlikely]]
        return false;
    result = size;
    return true;
}

} // namespace kvb::regmath
