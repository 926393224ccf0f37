// Turns checked terms into nodes in one pass, computing on the way what is constant.
#include "base/scope.h"
#include "engine/compiler/expressions/terms.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/parser.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {
namespace {

class ExpressionBuilder {
public:
    explicit ExpressionBuilder(KV_Parse& parser) : parser_(parser), code_(parser.Code()) {}

    void AddOperand(KV_Expr& operand)
    {
        operand.UseValueOnly();
        starts_.push_back(list_.size());
        list_.push_back({&operand, StackEffect::Push});
    }

    void AddMonadic(PrefixOperator op)
    {
        if (KV_Expr* operand = LoneOperand(0)) {
            // A named constant counts as a variable here: a conversion that it fails is an error of the run.
            KV_Var* variable = operand->GetVar(true);
            if (KV_Expr* shape = variable ? MakeMonadicShape(parser_, op, *variable) : nullptr)
                return Replace(1, *shape);
            KV_Value* constant = variable ? nullptr : operand->GetConstValue();
            if (KV_Expr* folded = constant ? FoldMonadic(op, *constant) : nullptr) return Replace(1, *folded);
        }
        list_.push_back(MakeMonadicOp(parser_, op));
    }

    /// `isLast` says that the operator is the outermost of its expression.
    void AddDyadic(const DyadicDescriptor& op, bool isLast)
    {
        KV_Expr* left = LoneOperand(1);
        KV_Expr* right = LoneOperand(0);
        if (left && right) {
            if (KV_Expr* folded = FoldDyadic(op.number, *left, *right)) return Replace(2, *folded);
        }
        if (op.number == KV_OPNUM_ANDALSO || op.number == KV_OPNUM_ORELSE) return AddShortcircuit(op);

        // Within a chain, texts stay operands of their own, so that an assignment can append them one by one.
        if (left && right && !IsArray(*left) && !IsArray(*right) &&
            (isLast || (op.number != KV_OPNUM_CAT && IsNumeric(*left) && IsNumeric(*right)))) {
            if (KV_Expr* shape = MakeDyadicShape(parser_, op, *left, *right)) return Replace(2, *shape);
        }
        if (op.number == KV_OPNUM_CAT && right && JoinWithPreviousText(*right)) return;
        starts_.pop_back();
        list_.push_back(MakeDyadicOp(parser_, op));
    }

    KV_Expr* Finish(TypeMask type) { return MakePostfixExpr(parser_, list_, type); }

private:
    /// Every joined text stays in the pool, so a long chain of them must not be joined piece by piece.
    static constexpr size_t kMaxFoldedTextBytes = 512;

    /// One of bytes is a text only on the stack.
    static bool IsArray(const KV_Expr& operand) { return operand.GetTypeMask().IsArray(); }

    static bool IsNumeric(const KV_Expr& operand)
    {
        const TypeMask type = operand.GetTypeMask();
        return type.CanHoldNumber() && !type.IsObject() && !type.IsNet();
    }

    /// The operand at that depth of the stack, if it is one node.
    KV_Expr* LoneOperand(size_t depth) const
    {
        const size_t index = starts_.size() - 1 - depth;
        const size_t end = depth == 0 ? list_.size() : starts_[index + 1];
        return end - starts_[index] == 1 ? list_[starts_[index]].node : nullptr;
    }

    void DropOperands(size_t count)
    {
        list_.resize(starts_[starts_.size() - count]);
        starts_.resize(starts_.size() - count);
    }

    void Replace(size_t count, KV_Expr& result)
    {
        DropOperands(count);
        AddOperand(result);
    }

    void AddShortcircuit(const DyadicDescriptor& op)
    {
        KV_Expr* right = MakePostfixExpr(parser_, std::span(list_).subspan(starts_.back()), KV_VARIANT);
        DropOperands(1);
        list_.push_back(MakeShortcircuitOp(parser_, op, *right));
    }

    /// Makes `x & "a" & "b"` into `x & "ab"`. With a "+" for either "&", the result could change.
    bool JoinWithPreviousText(KV_Expr& right)
    {
        const size_t at = starts_.back();
        if (list_[at - 1].effect != StackEffect::Join || list_[at - 2].effect != StackEffect::Push) return false;
        KV_Expr& previous = *list_[at - 2].node;
        if (previous.GetTypeMask() != KV_STR || right.GetTypeMask() != KV_STR) return false;
        KV_Expr* joined = FoldDyadic(KV_OPNUM_CAT, previous, right);
        if (!joined) return false;
        list_[at - 2].node = joined;
        DropOperands(1);
        return true;
    }

    bool HasFailed() const { return code_.StopRequested() || parser_.IsLineBad(); }

    /// The literal of what `compute` pushes. Null when that raises an error, which stands as one of the line.
    template <class Compute>
    KV_Expr* Fold(TypeMask type, Compute compute)
    {
        if (HasFailed()) return nullptr;
        const size_t depth = code_.Values().Count();
        ScopeExit restore([&] { code_.PopValuesTo(depth); });
        compute();
        if (HasFailed()) return nullptr;
        const Variant result = code_.TopValue().GetVariant();
        return type.IsLateBound() ? MakeVariantOperand(parser_, result) : MakeLiteralOperand(parser_, result);
    }

    KV_Expr* FoldMonadic(PrefixOperator op, KV_Value& operand)
    {
        const TypeMask operandType = operand.GetTypeMask();
        const TypeMask declared = op.descriptor->resultType;
        if (operandType.IsArray() || operandType.IsLateBound()) return nullptr;
        // Between text and numbers, the result may depend on the locale of the run.
        if (operandType.CanHoldText() ? declared != KV_STR : declared.CanHoldText()) return nullptr;

        const TypeMask type = op.ResultType();
        return Fold(type, [&] {
            code_.PushValue(operand);
            operand.UnaryOp(code_, op.descriptor->number, nullptr);
            if (type != KV_ANYNUM && !HasFailed()) code_.ConvertTop(type, true);
        });
    }

    KV_Expr* FoldDyadic(DyadicOp op, KV_Expr& leftOperand, KV_Expr& rightOperand)
    {
        KV_Value* left = leftOperand.GetConstValue();
        KV_Value* right = rightOperand.GetConstValue();
        if (!left || !right) return nullptr;
        const TypeMask leftType = left->GetTypeMask();
        const TypeMask rightType = right->GetTypeMask();
        if (op == KV_OPNUM_CAT) {
            const auto leftText = left->PeekString();
            const auto rightText = right->PeekString();
            if (!leftText || !rightText || leftText->size() + rightText->size() > kMaxFoldedTextBytes) return nullptr;
            if (leftType.IsLateBound() && rightType.IsLateBound()) return nullptr;
        } else if (!leftType.CanHoldNumber() || !rightType.CanHoldNumber() || leftType.CanHoldText() ||
                   rightType.CanHoldText()) {
            return nullptr;
        }

        const TypeMask type = leftType.GetDyadicResultType(code_, op, rightType);
        if (type.IsNet()) return nullptr;
        return Fold(type, [&] { code_.NewTempDefault(type).DyadicStore(code_, op, *left, *right); });
    }

    KV_Parse& parser_;
    CodeUnit& code_;
    std::vector<PostfixNode> list_;
    /// For each value that the list leaves on the stack, where its nodes begin.
    std::vector<size_t> starts_;
};

} // namespace

KV_Expr* BuildExpression(KV_Parse& parser, std::span<const Term> terms, TypeMask type)
{
    ExpressionBuilder builder(parser);
    for (const Term& term : terms) {
        if (term.operand)
            builder.AddOperand(*term.operand);
        else if (term.dyadic)
            builder.AddDyadic(*term.dyadic, &term == &terms.back());
        else
            builder.AddMonadic(term.monadic);
    }
    return builder.Finish(type);
}

} // namespace kvb
