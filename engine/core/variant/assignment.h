// The statements that have a Variant as their target.
#pragma once

#include "engine/core/operators.h"
#include "engine/core/variant/access.h"

namespace kvb {

class KV_Value;

void VariantAssignOp(VARIANT& target, CodeUnit& unit, KV_Value& source, AssignKind kind);

/// The Mid statement; `start` counts from 0.
void VariantMidAssign(VARIANT& target, std::wstring_view source, uint32_t start);

/// The Variant and, above it, the bounds are on the stack; all are popped. `elementType` may be none.
void VariantRedim(VARIANT& target, CodeUnit& unit, int dims, bool preserve, TypeMask elementType);
void VariantEraseArray(VARIANT& target);

/// LSet or RSet: fills `field` with the text, padded with blanks or cut.
void AlignText(std::span<wchar_t> field, std::wstring_view text, AssignKind kind);

} // namespace kvb
