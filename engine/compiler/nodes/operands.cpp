// The operands that wrap an expression, build an array, or test and convert types.
#include "engine/compiler/nodes/operands.h"

#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/arrays/array_ops.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/dialogs/user_dialog.h"

namespace kvb {
namespace {

// Nodes whose result comes from an expression or a type that they hold. The wrappers hand nearly
// all questions to the expression inside and differ mainly in the source they write. The array
// builders push an empty array, run the elements on top of it and leave the filling to a subclass,
// while TypeOf and the casts run their operand and then work on the top of the stack. Nodes that
// implement Step can be entered again, with the stage in the run entry telling how far they got.
// The functions at the end create the nodes, as the classes are local to this file.
void WriteFullTypeName(TypeMask type, TextBuffer& out)
{
    type.AppendTypeName(out);
    type.WriteArraySuffix(out);
}

// Nearly all overrides are final, so a subclass can change how the expression is written but not
// how it runs or what type it has.
class KV_ExprFactorOp : public KV_FactorOp {
public:
    explicit KV_ExprFactorOp(KV_Expr& expression) : expression_(expression) {}

    bool Execute(CodeUnit& code) final { return expression_.Execute(code); }
    TypeMask GetTypeMask() const final { return expression_.GetTypeMask(); }
    KV_Value* GetConstValue() final { return expression_.GetConstValue(); }
    // Only a caller that asks to follow sees the variable inside. That is how an assignment such
    // as `s = (s) & a` is still recognised as appending to `s`, while others do not take `(s)` for
    // the variable itself.
    KV_Var* GetVar(bool follow) const final { return follow ? expression_.GetVar(true) : nullptr; }
    bool IsShieldedReference() const final
    {
        // The second test carries the answer through nested wrappers: in `((x))` the inner one
        // finds the variable and the outer one asks the inner.
        return expression_.GetRefKind() == RefKind::Variable || expression_.IsShieldedReference();
    }
    void UseValueOnly() final { expression_.UseValueOnly(); }
    bool MayChange(const KV_Var& variable) final { return expression_.MayChange(variable); }
    Formula GetFormula(KV_Parse& parser) final { return expression_.GetFormula(parser); }
    RegValue EmitReg(RegBuilder& builder) final
    {
        // A wide target is taken by the node that it was set for, so it must move from the wrapper
        // to the expression before that emits its code; afterwards it would come too late.
        builder.ForwardWideTarget(*this, expression_);
        return builder.Value(expression_);
    }
    bool IsQuick() const final { return expression_.IsQuick(); }
    bool EvalBool(CodeUnit& code) final { return expression_.EvalBool(code); }
    void WriteSource(TextBuffer& out) const override { expression_.WriteSource(out); }

protected:
    KV_Expr& expression_;
};

class KV_ParenExprFactorOp final : public KV_ExprFactorOp {
public:
    using KV_ExprFactorOp::KV_ExprFactorOp;

    bool PushesAtOnce() override { return expression_.PushesAtOnce(); }
    KV_Var* FirstJoined() override { return expression_.FirstJoined(); }

    void WriteSource(TextBuffer& out) const override
    {
        expression_.WriteSource(out.Append(L"("));
        out.Append(L")");
    }
};

class NewArrayOperand final : public KV_ExprFactorOp {
public:
    using KV_ExprFactorOp::KV_ExprFactorOp;

    // Running is left to the wrapped array; only the source differs, as in `New`, the type with
    // its array suffix, then the list in braces.
    void WriteSource(TextBuffer& out) const override
    {
        WriteFullTypeName(GetTypeMask(), out.Append(L"New "));
        expression_.WriteSource(out.Append(L" "));
    }
};

/// Pushes an empty array and, above it, its elements; then has them moved in.
class ArrayBuilder : public KV_FactorOp {
public:
    ArrayBuilder(ExprChildren elements, TypeMask type) : elements_(elements), type_(type) {}

    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        // Only the first entry pushes the array. Doing so again when the node is resumed would put
        // a second array among the elements and shift the positions that the filling relies on.
        if (entry.stage == RunEntry::kStart) code.NewTempDefault(type_);
        if (!RunEach(elements_.Items(), code, entry)) return false;
        const int count = elements_.Count();
        // The last element is on top at position 0, so with three elements the array lies at
        // position 3; with none it is on top itself.
        return FinishWith(code, entry, [&] { Fill(code.Values().FromTop(count).GetArray(), code, count); });
    }
    TypeMask GetTypeMask() const final { return type_; }
    /// Making the array reads its elements alone.
    bool ReadsOnly(FunctionRef<bool(const KV_Var&)> mayRead) final
    {
        // An element that is left out is null and makes the answer no, as does one that reads more
        // than plain values.
        for (KV_Expr* element : elements_)
            if (!element || !ReadsOnlyValues(*element, mayRead)) return false;
        return true;
    }

protected:
    virtual void Fill(const ArrayRef& array, CodeUnit& code, int count) const = 0;

    ExprChildren elements_;

private:
    TypeMask type_;
};

class KV_ArrayFactorOp final : public ArrayBuilder {
public:
    using ArrayBuilder::ArrayBuilder;

    void WriteSource(TextBuffer& out) const override { elements_.WriteChildren(out, L", "); }

private:
    void Fill(const ArrayRef& array, CodeUnit& code, int count) const override
    {
        // The count covers the elements and the array beneath them, hence one more than the number
        // of elements.
        code.Values().ReplaceKeepingAnchors(count + 1, [&] { FillArrayFromStack(array, code, count); });
    }
};

class KV_ArrayExpr final : public ArrayBuilder {
public:
    using ArrayBuilder::ArrayBuilder;

    void WriteSource(TextBuffer& out) const override
    {
        elements_.WriteChildren(out.Append(L"{ "), L", ");
        out.Append(L" }");
    }

private:
    void Fill(const ArrayRef& array, CodeUnit& code, int count) const override
    {
        // When the array cannot be given its size, the elements and the array itself are removed,
        // so nothing of this node stays on the stack.
        if (!RedimArray(array, ArrayBounds::OfCount(count))) return code.PopValues(count + 1);
        // A store takes the value on top, which is the last element, so the indexes run downwards:
        // for three elements 2, 1, 0. What remains is the filled array.
        for (int index = count; index-- > 0;) ArrayElementPtr1(array, code, index, nullptr, AssignKind::Let);
    }
};

class KV_GettypeFactorOp final : public KV_FactorOp {
public:
    explicit KV_GettypeFactorOp(TypeMask type) : type_(type) {}

    bool Execute(CodeUnit& code) override
    {
        code.NewTempBoxed(NetTypeFromTypeMask(type_));
        return Done(code);
    }
    TypeMask GetTypeMask() const override { return KV_NETTYPE; }
    void WriteSource(TextBuffer& out) const override
    {
        WriteFullTypeName(type_, out.Append(L"GetType("));
        out.Append(L")");
    }

private:
    TypeMask type_;
};

class KV_TypeofFactorOp final : public KV_FactorOp {
public:
    KV_TypeofFactorOp(KV_Expr& operand, TypeMask type) : operand_(operand), type_(type) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunFirst(operand_, code, entry) && FinishWith(code, entry, [&] {
                   // The answer is kept in a local because the operand must be popped before the
                   // Boolean takes its place, so the node leaves exactly one value.
                   const bool isInstance = code.TopValue().IsInstanceOf(type_);
                   code.PopValue();
                   code.NewTempBool(isInstance);
               });
    }
    TypeMask GetTypeMask() const override { return KV_BOOL; }
    void WriteSource(TextBuffer& out) const override
    {
        operand_.WriteSource(out.Append(L"TypeOf "));
        WriteFullTypeName(type_, out.Append(L" Is "));
    }

private:
    KV_Expr& operand_;
    TypeMask type_;
};

class KV_CastFactorOp final : public KV_FactorOp {
public:
    KV_CastFactorOp(Token keyword, KV_Expr& operand, TypeMask type) : keyword_(keyword), operand_(operand), type_(type)
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        // The value is converted where it lies on the stack, so no pop or push is needed here.
        return RunFirst(operand_, code, entry) &&
               FinishWith(code, entry, [&] { code.TopValue().CastOnStack(code, Kind(), type_); });
    }
    Token GetToken() const override { return keyword_; }
    TypeMask GetTypeMask() const override { return type_; }
    void WriteSource(TextBuffer& out) const override
    {
        operand_.WriteSource(out.Append(GetName()).Append(L"("));
        WriteFullTypeName(type_, out.Append(L", "));
        out.Append(L")");
    }

private:
    CastKind Kind() const
    {
        if (keyword_ == Token::CType) return CastKind::CType;
        // Whatever is neither CType nor DirectCast is treated as TryCast, so the keyword must be
        // one of those three.
        return keyword_ == Token::DirectCast ? CastKind::Direct : CastKind::Try;
    }

    Token keyword_;
    KV_Expr& operand_;
    TypeMask type_;
};

// The use is fixed when the node is made: SetUseContext is not overridden, and the inherited one
// does nothing.
class KV_DialogFactorOp final : public KV_FactorOp {
public:
    KV_DialogFactorOp(KV_Var& dialog, KV_Expr* defaultButton, AssignKind use)
        : dialog_(dialog), defaultButton_(defaultButton), use_(use)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        // Any use but a read runs the dialog with its result discarded.
        const DialogUse use = use_ == AssignKind::Read ? DialogUse::Value : DialogUse::Discarded;
        return ExecuteUserDialog(code, dialog_, defaultButton_, use);
    }
    TypeMask GetTypeMask() const override { return KV_INT16; }
    AssignKind GetUseContext() const override { return use_; }
    void WriteSource(TextBuffer& out) const override
    {
        dialog_.WriteSource(out.Append(L"Dialog("));
        // The default button is optional; without one the comma is left out too.
        if (defaultButton_) defaultButton_->WriteSource(out.Append(L", "));
        out.Append(L")");
    }

private:
    KV_Var& dialog_;
    KV_Expr* defaultButton_;
    AssignKind use_;
};

} // namespace

KV_Op* MakeParenthesizedOperand(KV_Parse& parser, KV_Expr& expression)
{
    return MakeNode<KV_ParenExprFactorOp>(parser, expression);
}

KV_Op* MakeArrayOperand(KV_Parse& parser, const ExprList& elements, TypeMask type)
{
    return MakeNode<KV_ArrayFactorOp>(parser, MakeChildren(parser.Pool(), elements), type);
}

KV_Expr* MakeArrayExpr(KV_Parse& parser, const ExprList& elements, TypeMask type)
{
    return MakeNode<KV_ArrayExpr>(parser, MakeChildren(parser.Pool(), elements), type);
}

// No type is passed, since the wrapper takes it from `array`, which must therefore carry the type
// to be written behind `New`.
KV_Op* MakeNewArrayOperand(KV_Parse& parser, KV_Expr& array) { return MakeNode<NewArrayOperand>(parser, array); }

KV_Op* MakeGettypeOperand(KV_Parse& parser, TypeMask type) { return MakeNode<KV_GettypeFactorOp>(parser, type); }

KV_Op* MakeTypeofOperand(KV_Parse& parser, KV_Expr& operand, TypeMask type)
{
    return MakeNode<KV_TypeofFactorOp>(parser, operand, type);
}

KV_Op* MakeCastOperand(KV_Parse& parser, Token keyword, KV_Expr& operand, TypeMask type)
{
    return MakeNode<KV_CastFactorOp>(parser, keyword, operand, type);
}

KV_Op* MakeDialogOperand(KV_Parse& parser, KV_Var& dialog, KV_Expr* defaultButton, AssignKind use)
{
    return MakeNode<KV_DialogFactorOp>(parser, dialog, defaultButton, use);
}

} // namespace kvb
