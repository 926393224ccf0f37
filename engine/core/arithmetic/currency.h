// Exact arithmetic on Currency, a 64-bit count of ten-thousandths. A failure raises and answers zero.
#pragma once

#include "engine/core/operators.h"

namespace kvb {

constexpr int kCurrencyPlaces = 4;
constexpr int64_t kCurrencyScale = 10000;

template <class Integer>
constexpr uint64_t Magnitude(Integer number)
{
    return number > 0 ? static_cast<uint64_t>(number) : 0 - static_cast<uint64_t>(number);
}

inline CY CurrencyFromUnits(int64_t units)
{
    CY amount;
    amount.int64 = units;
    return amount;
}

/// Rounds half to even.
CY CurrencyMultiply(CY left, CY right);
/// Truncates.
CY CurrencyDivide(CY left, CY right);
CY CurrencyOpKernel(DyadicOp op, CY left, CY right);

CY CurrencyTruncate(CY amount);
CY CurrencyFloor(CY amount);
/// Half to even; only 0 to 3 digits change anything.
CY CurrencyRound(CY amount, int digits);

/// Half to even; `divisor` is positive.
constexpr int64_t DivideRounded(int64_t number, int64_t divisor)
{
    const int64_t quotient = number / divisor;
    const int64_t twiceRest = 2 * (number < 0 ? -(number % divisor) : number % divisor);
    if (twiceRest < divisor || (twiceRest == divisor && quotient % 2 == 0)) return quotient;
    return number < 0 ? quotient - 1 : quotient + 1;
}

} // namespace kvb
