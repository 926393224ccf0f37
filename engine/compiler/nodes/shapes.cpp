// The commonest expressions: one operator over variables and constants. They push nothing but their result.
#include "engine/compiler/instructions/quick_assign.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operator_nodes.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/frames/value_of.h"

namespace kvb {
namespace {

/// A function over a variable.
class KV_QuickMonAdicOp : public KV_VtExpr {
public:
    KV_QuickMonAdicOp(TypeMask type, PrefixOperator op, KV_Var& operand, const Formula& formula)
        : KV_VtExpr(type), op_(op), operand_(operand), formula_(formula)
    {
    }

    bool Execute(CodeUnit& code) final
    {
        if (formula_ && formula_.Push(code)) return Done(code);
        KV_Value& operand = ValueOf(operand_, code);
        operand.UnaryOp(code, op_.descriptor->number, &code.NewTempDefault(type_));
        return Done(code);
    }
    bool MayChange(const KV_Var& variable) final
    {
        return MayRunCodeWhenRead(operand_.GetTypeMask()) && IsReachableFromOtherCode(variable);
    }
    bool ReadsOnly(FunctionRef<bool(const KV_Var&)> mayRead) final { return mayRead(operand_); }
    bool PushesAtOnce() final { return !MayRunCodeWhenRead(operand_.GetTypeMask()); }
    Formula GetFormula(KV_Parse&) final { return formula_; }
    RegValue EmitReg(RegBuilder& builder) final
    {
        // CStr and the text functions give a String in every form: what the register code reads is never Null.
        const MonadicOp number = op_.descriptor->number;
        const bool givesText = number == KV_OPNUM_CSTR || IsTextFunction(number);
        if (op_.form != MonadicForm::Plain && !givesText) return {};
        return OfStaticType(builder.Monadic(op_.descriptor->number, builder.LoadVariable(operand_)), type_);
    }
    void WriteSource(TextBuffer& out) const override
    {
        op_.Write(out);
        operand_.WriteNameWithSuffix(out.Append(L"("));
        out.Append(L")");
    }

protected:
    PrefixOperator op_;
    KV_Var& operand_;

private:
    Formula formula_;
};

/// A sign or Not before a variable.
class KV_MonAdicVtExpr final : public KV_QuickMonAdicOp {
public:
    using KV_QuickMonAdicOp::KV_QuickMonAdicOp;

    /// Not of any other type works bit by bit: Not 5 is true.
    bool IsQuick() const override
    {
        return op_.descriptor->number == KV_OPNUM_NOT && operand_.GetTypeMask() == KV_BOOL;
    }
    bool EvalBool(CodeUnit& code) override { return !operand_.GetConditionValue(code); }
    KV_Instr* MakeAssignInstr(const QuickAssignment& assignment) override
    {
        return MakeQuickMonadicAssign(assignment, op_.descriptor->number, operand_);
    }
    void WriteSource(TextBuffer& out) const override
    {
        op_.Write(out);
        operand_.WriteNameWithSuffix(out);
    }
};

/// The negative of a Byte or a Boolean, for one, is an Integer.
bool KeepsTypeUnderSign(TypeMask declared)
{
    const TypeMask type = NormalizeTypeMask(declared);
    return type == KV_INT16 || type == KV_INT32 || type == KV_SNG || type == KV_DBL || type == KV_VARIANT;
}

KV_Value& ValueOfOperand(KV_Value& constant, CodeUnit&) { return constant; }
RegValue RegOf(RegBuilder& builder, KV_Value& constant) { return builder.Constant(constant); }
RegValue RegOf(RegBuilder& builder, KV_Var& variable) { return builder.LoadVariable(variable); }
KV_Value& ValueOfOperand(KV_Var& variable, CodeUnit& code) { return ValueOf(variable, code); }

void WriteShapeOperand(KV_Var& variable, TextBuffer& out, bool) { variable.WriteSource(out); }
void WriteShapeOperand(KV_Value& constant, TextBuffer& out, bool isBase)
{
    // "^" binds tighter than a sign.
    const bool parenthesized = isBase && constant.IsNegative();
    if (parenthesized) out.Append(L"(");
    WriteConstant(constant, out);
    if (parenthesized) out.Append(L")");
}

/// `Left` and `Right` are `KV_Value` for a constant, or `KV_Var`.
template <class Left, class Right>
class KV_DyAdicVtExpr final : public KV_VtExpr {
public:
    KV_DyAdicVtExpr(TypeMask type, DyadicOp op, Left& left, Right& right, const Formula& formula)
        : KV_VtExpr(type), op_(op), left_(left), right_(right), formula_(formula)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        if (formula_ && formula_.Push(code)) return Done(code);
        KV_Value& left = ValueOfOperand(left_, code);
        KV_Value& right = ValueOfOperand(right_, code);
        code.NewTempDefault(type_).DyadicStore(code, op_, left, right);
        return Done(code);
    }

    bool MayChange(const KV_Var& variable) override
    {
        const bool mayRunCode = MayRunCodeWhenRead(left_.GetTypeMask()) || MayRunCodeWhenRead(right_.GetTypeMask());
        return mayRunCode && IsReachableFromOtherCode(variable);
    }
    bool PushesAtOnce() override
    {
        return !MayRunCodeWhenRead(left_.GetTypeMask()) && !MayRunCodeWhenRead(right_.GetTypeMask());
    }
    Formula GetFormula(KV_Parse&) override { return formula_; }
    RegValue EmitReg(RegBuilder& builder) override
    {
        return OfStaticType(builder.Dyadic(op_, RegOf(builder, left_), RegOf(builder, right_)), type_);
    }
    bool IsQuick() const override { return IsComparison(op_) && left_.GetTypeMask() == right_.GetTypeMask(); }
    bool EvalBool(CodeUnit& code) override
    {
        return ValueOfOperand(left_, code).Compare(code, op_, ValueOfOperand(right_, code), true);
    }
    KV_Instr* MakeAssignInstr(const QuickAssignment& assignment) override
    {
        return MakeQuickDyadicAssign(assignment, op_, type_, left_, right_);
    }
    KV_Var* FirstJoined() override
    {
        // "+" of two Strings joins them too.
        if constexpr (std::is_same_v<Left, KV_Var>)
            return op_ == KV_OPNUM_CAT || (op_ == KV_OPNUM_ADD && type_ == KV_STR) ? &left_ : nullptr;
        return nullptr;
    }

    void WriteSource(TextBuffer& out) const override
    {
        WriteShapeOperand(left_, out, op_ == KV_OPNUM_POW);
        out.Append(L" ").Append(GetTokenText(GetDyadicOperator(op_).token)).Append(L" ");
        WriteShapeOperand(right_, out, false);
    }

private:
    DyadicOp op_;
    Left& left_;
    Right& right_;
    /// Otherwise the result is a Variant, which widens instead of overflowing.
    Formula formula_;
};

using KV_ADyAdicVtExpr = KV_DyAdicVtExpr<KV_Value, KV_Var>;
using KV_BDyAdicVtExpr = KV_DyAdicVtExpr<KV_Var, KV_Value>;
using KV_CDyAdicVtExpr = KV_DyAdicVtExpr<KV_Var, KV_Var>;

} // namespace

KV_Expr* MakeMonadicShape(KV_Parse& parser, PrefixOperator op, KV_Var& operand)
{
    TypeMask type = op.ResultType();
    if (type == KV_ANYNUM) {
        if (op.descriptor->number != KV_OPNUM_NOT && !KeepsTypeUnderSign(operand.GetTypeMask())) return nullptr;
        type = operand.GetTypeMask().GetMonadicResultType(parser.Code(), op.descriptor->number);
    }
    const Formula formula =
        Formula::OfMonadic(parser, op.descriptor->number, Formula::OfVariable(parser, operand), type);
    if (op.IsFunction()) return MakeNode<KV_QuickMonAdicOp>(parser, type, op, operand, formula);
    return MakeNode<KV_MonAdicVtExpr>(parser, type, op, operand, formula);
}

KV_Expr* MakeDyadicShape(KV_Parse& parser, const DyadicDescriptor& op, KV_Expr& left, KV_Expr& right)
{
    // Only on the stack does a Byte or Char array compare as its text.
    if (IsComparison(op.number) && (left.GetTypeMask().IsArray() || right.GetTypeMask().IsArray())) return nullptr;

    KV_Value* leftConstant = left.GetConstValue();
    KV_Value* rightConstant = right.GetConstValue();
    KV_Var* leftVariable = leftConstant ? nullptr : left.GetVar(true);
    KV_Var* rightVariable = rightConstant ? nullptr : right.GetVar(true);
    const auto type = [&] {
        return left.GetTypeMask().GetDyadicResultType(parser.Code(), op.number, right.GetTypeMask());
    };
    const auto formula = [&] {
        return Formula::OfDyadic(parser, op.number, left.GetFormula(parser), right.GetFormula(parser));
    };

    if (leftConstant && rightVariable)
        return MakeNode<KV_ADyAdicVtExpr>(parser, type(), op.number, *leftConstant, *rightVariable, formula());
    if (leftVariable && rightConstant)
        return MakeNode<KV_BDyAdicVtExpr>(parser, type(), op.number, *leftVariable, *rightConstant, formula());
    if (leftVariable && rightVariable)
        return MakeNode<KV_CDyAdicVtExpr>(parser, type(), op.number, *leftVariable, *rightVariable, formula());
    return nullptr;
}

} // namespace kvb
