// Checks operands against operators. Only the class of a type counts here: untyped, any number, or text.
#include "engine/compiler/expressions/terms.h"

namespace kvb {
namespace {

using MaybeType = std::optional<TypeMask>;

/// A Date keeps its type, because the difference of two is no Date. Records and arrays stand for themselves.
MaybeType ClassOfType(TypeMask type)
{
    if (type.IsArray()) return type.IsByteOrCharArray() ? KV_STR : type;
    if (type.IsRecord() || type == KV_DAT) return type;
    if (type.IsLateBound() || type.IsNet() || type == KV_UNKNOWN) return KV_VARIANT;
    if (type.CanHoldNumber()) return KV_ANYNUM;
    if (type.CanHoldText()) return KV_STR;
    return std::nullopt;
}

bool IsShift(DyadicOp op) { return op == KV_OPNUM_SHL || op == KV_OPNUM_SHR; }
bool IsIdentityOrLike(DyadicOp op) { return op == KV_OPNUM_IS || op == KV_OPNUM_ISNOT || op == KV_OPNUM_LIKE; }
MaybeType If(bool accepted, TypeMask type) { return accepted ? MaybeType(type) : std::nullopt; }

MaybeType CombineNumber(DyadicOp op, TypeMask right)
{
    if (IsIdentityOrLike(op)) return std::nullopt;
    return If(right.CanHoldNumber(), right.IsLateBound() && !IsShift(op) ? KV_VARIANT : KV_ANYNUM);
}

MaybeType CombineText(DyadicOp op, TypeMask right)
{
    if (IsShift(op)) return std::nullopt;
    if (right.IsLateBound() && !IsIdentityOrLike(op)) return KV_VARIANT;
    if (op == KV_OPNUM_ADD) return If(right.CanHoldText(), KV_STR);
    return If((IsComparison(op) || op == KV_OPNUM_LIKE) && right.CanHoldText(), KV_ANYNUM);
}

/// `left` and `right` are classes.
MaybeType Combine(DyadicOp op, TypeMask left, TypeMask right, Dialect dialect)
{
    if (left.IsArray() || left.IsRecord()) return std::nullopt;
    if (op == KV_OPNUM_CAT) return KV_STR;
    if (left.IsLateBound()) return IsIdentityOrLike(op) ? KV_ANYNUM : left;
    if (left.IsString()) return CombineText(op, right);
    if (op == KV_OPNUM_SUB && left == KV_DAT && right == KV_DAT)
        return dialect == Dialect::Net ? KV_NETTIMESPAN : KV_DBL;
    return CombineNumber(op, right);
}

/// In .NET, a date literal is no number: it is compared, joined, or moved by what may be a time span.
bool NetDateLiteralAccepts(DyadicOp op, TypeMask right)
{
    if (op == KV_OPNUM_ADD || op == KV_OPNUM_SUB) return right.IsLateBound() || (op == KV_OPNUM_SUB && right == KV_DAT);
    return IsComparison(op) || op == KV_OPNUM_CAT;
}

bool IsDateLiteral(const Term& term)
{
    KV_Expr* operand = term.operand;
    return operand && operand->GetTypeMask() == KV_DAT && operand->GetConstValue() && !operand->GetVar(true);
}

MaybeType Apply(PrefixOperator op, TypeMask operand, Dialect dialect)
{
    if (!operand.IsAssignableTo(op.descriptor->operandType)) return std::nullopt;
    const TypeMask result = op.ResultType();
    if (result.IsLateBound()) return dialect == Dialect::Net ? KV_BOX : KV_VARIANT;
    return ClassOfType(result);
}

} // namespace

std::optional<TypeMask> InferType(std::span<const Term> terms, Dialect dialect)
{
    struct Entry {
        TypeMask type;
        const Term* source;
    };
    std::vector<Entry> stack;
    const auto pop = [&] {
        const TypeMask top = stack.back().type;
        stack.pop_back();
        return top == KV_NETTIMESPAN ? KV_VARIANT : top;
    };
    for (const Term& term : terms) {
        MaybeType type;
        if (term.operand) {
            type = ClassOfType(term.operand->GetTypeMask());
        } else if (term.dyadic) {
            const TypeMask right = pop();
            if (dialect == Dialect::Net && IsDateLiteral(*stack.back().source) &&
                !NetDateLiteralAccepts(term.dyadic->number, right))
                return std::nullopt;
            type = Combine(term.dyadic->number, pop(), right, dialect);
        } else {
            type = Apply(term.monadic, pop(), dialect);
        }
        if (!type) return std::nullopt;
        stack.push_back({*type, &term});
    }
    return stack.back().type;
}

bool OperatorAccepts(DyadicOp op, TypeMask left, TypeMask right, Dialect dialect)
{
    const MaybeType leftClass = ClassOfType(left);
    const MaybeType rightClass = ClassOfType(right);
    return leftClass && rightClass && Combine(op, *leftClass, *rightClass, dialect);
}

} // namespace kvb
