// Currency products and quotients go through a wide integer whenever 64 bits would lose digits.
#include "engine/core/arithmetic/currency.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/arithmetic/wide_int.h"

namespace kvb {
namespace {

// Works on amounts as whole counts of units: sums go through the checked integer kernel, while
// products and quotients try 64 bits first and fall back to a wide integer. The wide paths compute
// on magnitudes, and SignedAmount then puts the sign back and raises for a size beyond 63 bits.
// Powers go through Double instead.
CY SignedAmount(const WideInt& units, bool negative)
{
    if (units.BitLength() > 63) return Failure<CY>(Error::Overflow);
    const auto size = static_cast<int64_t>(units.Low64());
    return CurrencyFromUnits(negative ? -size : size);
}

/// A whole number, which has the sign of the divisor.
CY CurrencyModulo(CY left, CY right)
{
    if (right.int64 == 0) return Failure<CY>(Error::DivideByZero);
    // 7.5 mod 2 is 75000 % 20000 = 15000 units, and cutting 1.5 leaves 1.
    return CurrencyTruncate(SignedAmount(Magnitude(left.int64) % Magnitude(right.int64), right.int64 < 0));
}

CY CurrencyPower(CY base, CY exponent)
{
    CY power;
    const double result = GuardedDoubleOp(KV_OPNUM_POW, NumberToDouble<VT_CY>(base), NumberToDouble<VT_CY>(exponent));
    return DoubleToCurrency(result, power) ? power : Failure<CY>(Error::Overflow);
}

} // namespace

CY CurrencyMultiply(CY left, CY right)
{
    if (int64_t units; MultiplyUnits(left.int64, right.int64, units)) return CurrencyFromUnits(units);

    WideInt product = WideInt(Magnitude(left.int64)) * Magnitude(right.int64);
    const uint32_t rest = product.DivideSmall(kCurrencyScale);
    // A tie rounds up only an odd quotient: a rest of 5000 plus 1 exceeds 5000, while 5000 plus 0
    // does not.
    if (rest + product.IsOdd() > kCurrencyScale / 2) product += 1;
    return SignedAmount(product, (left.int64 < 0) != (right.int64 < 0));
}

CY CurrencyDivide(CY left, CY right)
{
    if (right.int64 == 0) return Failure<CY>(Error::DivideByZero);
    // A multiple of 10000 is never the lowest int64_t, whose division by -1 would overflow. 1 / 3
    // becomes 100000000 / 30000 = 3333 units.
    if (int64_t scaled; !__builtin_mul_overflow(left.int64, kCurrencyScale, &scaled))
        return CurrencyFromUnits(scaled / right.int64);

    WideInt quotient = WideInt(Magnitude(left.int64)) * kCurrencyScale;
    quotient.Divide(Magnitude(right.int64));
    return SignedAmount(quotient, (left.int64 < 0) != (right.int64 < 0));
}

CY CurrencyOpKernel(DyadicOp op, CY left, CY right)
{
    switch (op) {
    case KV_OPNUM_ADD: return CurrencyFromUnits(IntegerOpKernel(KV_OPNUM_ADD, left.int64, right.int64));
    case KV_OPNUM_SUB: return CurrencyFromUnits(IntegerOpKernel(KV_OPNUM_SUB, left.int64, right.int64));
    case KV_OPNUM_MUL: return CurrencyMultiply(left, right);
    case KV_OPNUM_DIV: return CurrencyDivide(left, right);
    case KV_OPNUM_IDV: return CurrencyTruncate(CurrencyDivide(left, right));
    case KV_OPNUM_MOD: return CurrencyModulo(left, right);
    case KV_OPNUM_POW: return CurrencyPower(left, right);
    default: return {};
    }
}

CY CurrencyTruncate(CY amount)
{
    int64_t whole = 0;
    DropFractionOfUnits(KV_OPNUM_FIX, amount.int64, whole);
    return CurrencyFromUnits(whole);
}

CY CurrencyFloor(CY amount)
{
    int64_t whole;
    // The floor of an amount near the lower end of the range can lie below it, so this can fail.
    return DropFractionOfUnits(KV_OPNUM_INT, amount.int64, whole) ? CurrencyFromUnits(whole)
                                                                  : Failure<CY>(Error::Overflow);
}

CY CurrencyRound(CY amount, int digits)
{
    constexpr int64_t kSteps[kCurrencyPlaces] = {10000, 1000, 100, 10};
    if (digits < 0 || digits >= kCurrencyPlaces) return amount;
    // Multiplying back is checked because rounding up can pass the end of the range. 2.5 to 0
    // digits is a tie that goes to 2.
    return CurrencyFromUnits(
        IntegerOpKernel(KV_OPNUM_MUL, DivideRounded(amount.int64, kSteps[digits]), kSteps[digits]));
}

} // namespace kvb
