// Operands that are constants. A literal is its own value: running it pushes that without a copy.
#pragma once

#include "engine/compiler/nodes/op.h"

namespace kvb {

class KV_Elem;
class KV_Parse;

/// Writes a constant as source.
void WriteConstant(KV_Value& value, TextBuffer& out);

/// The literal of the value's own type; null for a type that has none.
KV_FactorOp* MakeLiteralOperand(KV_Parse& parser, const VARIANT& value);
/// An untyped literal: a Variant, or a box in the .NET dialect.
KV_FactorOp* MakeVariantOperand(KV_Parse& parser, const VARIANT& value);

KV_FactorOp* MakeBoolOperand(KV_Parse& parser, bool value);
KV_FactorOp* MakeInt32Operand(KV_Parse& parser, int32_t value);
KV_FactorOp* MakeStringOperand(KV_Parse& parser, std::wstring_view text);
/// The marker of an omitted argument.
KV_FactorOp* MakeMissingOperand(KV_Parse& parser);
/// Stands in for a lower bound that is left out, following Option Base.
KV_FactorOp* NewLowerBoundLiteral(KV_Parse& parser, bool useOptionBase);

/// With `enumeration`, the member is written back behind the name of that type.
KV_FactorOp* MakeEnumelemOperand(KV_Parse& parser, KV_Elem& member, TypeMask enumeration = {});

} // namespace kvb
