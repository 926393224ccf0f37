// Makes the operands that reach variables, elements and fields, create and test objects, or are statements' items.
#pragma once

#include "engine/compiler/nodes/op.h"

namespace kvb {

class KV_Elem;
class KV_Parse;

// Storage. Each reads, until `SetUseContext` says otherwise.

KV_Op* MakeVarOperand(KV_Parse& parser, KV_Var& variable, AssignKind use = AssignKind::Read);
/// A whole array, written with "()".
KV_Op* MakePtrVarOperand(KV_Parse& parser, KV_Var& variable);
KV_Op* MakeIndexOperand(KV_Parse& parser, KV_Var& array, const ExprList& indexes);
/// An element of the array that `array` gives.
KV_Op* MakeIndexOperand(KV_Parse& parser, KV_Op& array, const ExprList& indexes);
/// Replaces the record on top of the stack by its field.
KV_Op* MakeFieldOp(KV_Parse& parser, KV_Elem& field);
/// Runs the nodes in order, each on the value of the one before. The last one is given the use.
KV_Op* MakeChainOperand(KV_Parse& parser, const std::vector<KV_Op*>& chain);
/// A chain that ends with a reference into a record, through which it stores when it is given such a use.
KV_Op* MakeFieldChainOperand(KV_Parse& parser, const std::vector<KV_Op*>& chain);
/// Runs `member`, the call of a known procedure, on the object that `object` pushes.
KV_Op* MakeEarlyBoundOperand(KV_Parse& parser, KV_& object, KV_Op& member);
/// The object of the innermost With block.
KV_Op* MakeWithOperand(KV_Parse& parser, TypeMask type);

// Values

KV_Op* MakeParenthesizedOperand(KV_Parse& parser, KV_Expr& expression);
/// The array of a ParamArray, in which references stay references.
KV_Op* MakeArrayOperand(KV_Parse& parser, const ExprList& elements, TypeMask type);
/// The array of a list in braces.
KV_Expr* MakeArrayExpr(KV_Parse& parser, const ExprList& elements, TypeMask type);
/// Such an array behind "New" and its type.
KV_Op* MakeNewArrayOperand(KV_Parse& parser, KV_Expr& array);
KV_Op* MakeGettypeOperand(KV_Parse& parser, TypeMask type);
KV_Op* MakeTypeofOperand(KV_Parse& parser, KV_Expr& operand, TypeMask type);
/// `keyword` is CType, DirectCast or TryCast.
KV_Op* MakeCastOperand(KV_Parse& parser, Token keyword, KV_Expr& operand, TypeMask type);
/// `use` is `Read` or `Call`.
KV_Op* MakeDialogOperand(KV_Parse& parser, KV_Var& dialog, KV_Expr* defaultButton, AssignKind use);

// These leave no value.

/// Evaluates the source, then the target, whose use must be a store.
KV_Op* MakeAssignOp(KV_Parse& parser, KV_Op& target, KV_Expr& source);
KV_Op* MakeDropOperand(KV_Parse& parser, KV_Expr& expression);
/// `bounds` has the lower and the upper bound of each dimension; `elementType` may be none.
KV_Op* MakeRedimOperand(KV_Parse& parser, KV_Expr& array, const ExprList& bounds, bool preserve, TypeMask elementType);
KV_Op* MakeEraseOperand(KV_Parse& parser, KV_Expr& array);

} // namespace kvb
