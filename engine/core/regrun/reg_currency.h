// What the run loop does with Currency registers: 64-bit counts of ten-thousandths, at the place of a Currency
// local's number or in a temporary. Each answers false where the nodes' kernels would raise or would need more than
// 64 bits, and the statement is then its node's, from its start.
#pragma once

#include "engine/core/arithmetic/currency.h"
#include "engine/core/arithmetic/number_rules.h"

#include <cstdint>
#include <cstring>

namespace kvb::regcurrency {

[[gnu::always_inline]] inline int64_t Read(const std::byte* place)
{
    int64_t units;
    std::memcpy(&units, place, sizeof units);
    return units;
}

[[gnu::always_inline]] inline void Write(std::byte* place, int64_t units) { std::memcpy(place, &units, sizeof units); }

/// A sum, difference or product as the kernels compute it, the product rounded half to even.
template <DyadicOp Op>
[[gnu::always_inline]] inline bool Apply(std::byte* result, const std::byte* left, const std::byte* right)
{
    int64_t units;
    if constexpr (Op == KV_OPNUM_MUL) {
        if (!MultiplyUnits(Read(left), Read(right), units)) return false;
    } else {
        if (!CheckedArithmetic<Op>(Read(left), Read(right), units)) return false;
    }
    Write(result, units);
    return true;
}

[[gnu::always_inline]] inline bool MultiplyByWhole(std::byte* result, const std::byte* amount, int32_t whole)
{
    int64_t units;
    if (!MultiplyUnitsByWhole(Read(amount), whole, units)) return false;
    Write(result, units);
    return true;
}

/// Int (down to the whole number below) or Fix (towards zero) of the amount; false where Int of the lowest amounts
/// has no count, which the nodes raise an overflow for.
inline bool DropFraction(MonadicOp op, const std::byte* amount, std::byte* result)
{
    int64_t whole;
    if (!DropFractionOfUnits(op, Read(amount), whole)) return false;
    Write(result, whole);
    return true;
}

/// Half to even, as the nodes make a Long of Currency.
inline bool ToLong(const std::byte* amount, int32_t& whole)
{
    return NumberToInteger<VT_CY>(CurrencyFromUnits(Read(amount)), whole);
}

inline bool FromDouble(double number, std::byte* amount)
{
    CY units;
    if (!DoubleToCurrency(number, units)) return false;
    Write(amount, units.int64);
    return true;
}

} // namespace kvb::regcurrency
