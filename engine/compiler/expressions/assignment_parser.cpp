// Completes a statement that begins with a name: as a call, or as an assignment with its operator and its value.
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/expressions/terms.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/core/errors.h"

namespace kvb {
namespace {

bool AcceptsCompound(TypeMask target, AssignKind kind)
{
    const bool holdsNumber = !target.CanHoldText() || target.IsLateBound();
    switch (kind) {
    case AssignKind::Add: return true;
    case AssignKind::Div:
    case AssignKind::Pow: return target.IsFractionalOrLateBound();
    case AssignKind::IntDiv: return target.IsLateBound() || (holdsNumber && !target.IsFractionalOrLateBound());
    case AssignKind::Concat: return target.CanHoldText();
    default: return holdsNumber;
    }
}

} // namespace

// statement := target [assignment-operator expression]
KV_Op* OperandParser::CompleteUse(KV_Op& node)
{
    if (!std::exchange(isStatement_, false)) return &node;

    if (IsLet(use_)) {
        use_ = parser_.GetAssignOpKind().value_or(AssignKind::Call);
        if (use_ != AssignKind::Call) parser_.NextToken();
    } else if (use_ == AssignKind::Set && !parser_.Expect(Token::CmpEq)) {
        return &node;
    }
    node.SetUseContext(use_);
    if (use_ != AssignKind::Call) return ParseAssignment(node);

    if (!node.GetTypeMask().IsNone()) RaiseError(Error::InvalidInstruction);
    return &node;
}

KV_Op* OperandParser::ParseAssignment(KV_Op& target)
{
    const bool isSet = use_ == AssignKind::Set;
    TypeMask type = target.GetValueTypeMask(isSet);
    if (type.IsNone() && parser_.IsNet()) type = target.GetValueTypeMask(true);
    if (type.IsNone()) RaiseError(isSet ? Error::NotAnObjectReference : Error::InvalidLetSyntax);
    if (target.GetUseContext() != use_) RaiseError(Error::CannotAssignToExpression);

    if (IsCompound(use_)) {
        if (!AcceptsCompound(type, use_)) RaiseError(Error::TypeMismatch);
        KV_Expr* source = ParseRequiredExpr(parser_);
        if (!OperatorAccepts(CompoundOperator(use_), target.GetTypeMask(), source->GetTypeMask(), parser_.Language()))
            RaiseError(Error::OperandTypeMismatch);
        return MakeAssignOp(parser_, target, *source);
    }

    // A value for the default member of an object is not itself made an object.
    if (!isSet && !parser_.IsNet() && type.IsObject() && type == target.GetTypeMask()) type = KV_VARIANT;
    KV_Expr* source = ParseTypedExpr(parser_, type);
    CoerceArgument(parser_, source, type, false);
    return MakeAssignOp(parser_, target, *source);
}

} // namespace kvb
