// Exact arithmetic on DECIMAL. Results keep as many digits as fit in 96 bits and 28 places, rounded half to even.
#pragma once

#include "engine/core/operators.h"

#include <optional>
#include <span>

namespace kvb {

/// Marked as a Decimal, as are all results, because a DECIMAL overlays the type word of a VARIANT.
DECIMAL MakeDecimal(uint64_t mantissa = 0, bool negative = false, uint8_t scale = 0);

inline bool IsZero(const DECIMAL& number) { return number.Lo64 == 0 && number.Hi32 == 0; }
inline bool HasMinusSign(const DECIMAL& number) { return number.sign & DECIMAL_NEG; }

// A failure raises and answers zero.
DECIMAL DecimalAdd(const DECIMAL& left, const DECIMAL& right);
DECIMAL DecimalSubtract(const DECIMAL& left, const DECIMAL& right);
DECIMAL DecimalMultiply(const DECIMAL& left, const DECIMAL& right);
DECIMAL DecimalDivide(const DECIMAL& left, const DECIMAL& right);
DECIMAL DecimalOpKernel(DyadicOp op, const DECIMAL& left, const DECIMAL& right);

bool DecimalCompare(DyadicOp op, const DECIMAL& left, const DECIMAL& right);
DECIMAL DecimalNegate(DECIMAL number);
DECIMAL DecimalTruncate(const DECIMAL& number);
DECIMAL DecimalFloor(const DECIMAL& number);
DECIMAL DecimalRound(const DECIMAL& number, int places);

// Conversions answer nothing for a number that does not fit, and do not raise.

/// The digits, with values 0 to 9 and the most significant first, times ten to the `exponent`.
std::optional<DECIMAL> DecimalFromDigits(std::span<const uint8_t> digits, int exponent, bool negative,
                                         int maxPlaces = 28);
/// Keeps only the digits that the binary number can vouch for.
std::optional<DECIMAL> DecimalFromDouble(double number, int significantDigits);
double DecimalToDouble(const DECIMAL& number);
/// The size of the number in units of its `places`th place, rounded.
std::optional<uint64_t> DecimalMagnitude(const DECIMAL& number, int places);

} // namespace kvb
