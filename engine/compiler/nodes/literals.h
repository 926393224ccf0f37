// Operands that are constants. A literal is its own value: running it pushes that without a copy.
#pragma once

#include "engine/compiler/nodes/op.h"

#include <memory>

namespace kvb {

class KV_Elem;
class KV_Parse;

/// The literal of the value's own type; null for a type that has none.
KV_Op* MakeLiteralOperand(KV_Parse& parser, const VARIANT& value);
/// An untyped literal: a Variant, or a box in the .NET dialect.
KV_Op* MakeVariantOperand(KV_Parse& parser, const VARIANT& value);
/// A Variant literal that belongs to no module.
std::unique_ptr<KV_Op> MakeExtVariantOperand(const VARIANT& value);

KV_Op* MakeBoolOperand(KV_Parse& parser, bool value);
KV_Op* MakeInt32Operand(KV_Parse& parser, int32_t value);
KV_Op* MakeStringOperand(KV_Parse& parser, std::wstring_view text);
/// The marker of an omitted argument.
KV_Op* MakeMissingOperand(KV_Parse& parser);
/// An omitted lower bound: the module's Option Base, or 0.
KV_Op* NewLowerBoundLiteral(KV_Parse& parser, bool useOptionBase);

/// With `enumeration`, the member is written back behind the name of that type.
KV_Op* MakeEnumelemOperand(KV_Parse& parser, KV_Elem& member, TypeMask enumeration = {});

} // namespace kvb
