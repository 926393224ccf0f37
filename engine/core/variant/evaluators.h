// The operators on Variants.
#pragma once

#include "engine/core/operators.h"
#include "engine/core/variant/access.h"

namespace kvb {

class KV_Value;

/// `left` becomes `left op right`. Both are the caller's working copies: either may be converted in place, and where
/// one is a reference, it is replaced and not written through. `folding` says that the compiler evaluates.
void VariantDyadicOp(VARIANT& left, CodeUnit& unit, DyadicOp op, VARIANT& right, bool folding = false);

/// The same for a variable: the result goes through references and into default members, and not at all after an error.
void VariantDyadicOpWriteBack(VARIANT& target, CodeUnit& unit, DyadicOp op, VARIANT& right);

bool VariantCompare(const VARIANT& left, CodeUnit& unit, DyadicOp op, KV_Value& right, bool nullIsFalse);
/// target = target op source
void VariantDyadicAssign(VARIANT& target, CodeUnit& unit, DyadicOp op, KV_Value& source);
/// target = left op right
void VariantDyadicStore(VARIANT& target, CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right);
void VariantIncrement(VARIANT& target, CodeUnit& unit);

/// A typed operand is already a number, and overflows where a Variant would widen.
enum class OperandKind { Typed, Variant };

/// In place; a reference is replaced and not written through.
void VariantMonadicOp(VARIANT& operand, CodeUnit& unit, MonadicOp op, OperandKind kind);

} // namespace kvb
