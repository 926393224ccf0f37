// Makes the node for one use of a procedure, a built-in or a member of a type library.
#pragma once

#include "engine/compiler/nodes/op.h"

namespace kvb {

class KV_Block;
class KV_Parse;

KV_FactorOp* CreateCallFactorOp(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use);

/// The value of a built-in as a Variant, for a name that was written without its "$".
KV_FactorOp* CreateVariantBuiltinCallFactorOp(KV_Parse& parser, KV_Block& block, const ExprList& arguments);

} // namespace kvb
