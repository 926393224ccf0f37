// The expressions that hand another one's value over: by name, by reference, or as a copy.
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/frames/user_block_help.h"

namespace kvb {
namespace {

class KV_ByExpr : public KV_Expr {
public:
    explicit KV_ByExpr(KV_Expr& inner) : inner_(inner) {}

    bool Execute(CodeUnit& code) override { return inner_.Execute(code); }
    TypeMask GetTypeMask() const override { return inner_.GetTypeMask(); }
    KV_Value* GetConstValue() override { return inner_.GetConstValue(); }
    RefKind GetRefKind() const override { return inner_.GetRefKind(); }
    bool IsNamedArg() const override { return inner_.IsNamedArg(); }
    WideText GetName() const override { return inner_.GetName(); }
    void WriteSource(TextBuffer& out) const override { inner_.WriteSource(out); }
    bool PushesAtOnce() override { return inner_.PushesAtOnce(); }

protected:
    KV_Expr& inner_;
};

class KV_NameByExpr final : public KV_ByExpr {
public:
    KV_NameByExpr(KV_Expr& inner, KV_Text& name) : KV_ByExpr(inner), name_(name) {}

    bool IsNamedArg() const override { return true; }
    WideText GetName() const override { return name_.GetName(); }
    void WriteSource(TextBuffer& out) const override { inner_.WriteSource(out.Append(GetName()).Append(L":=")); }

private:
    KV_Text& name_;
};

class CallersExpr final : public KV_ByExpr {
public:
    using KV_ByExpr::KV_ByExpr;

    bool Execute(CodeUnit& code) override
    {
        KV_UserBlockHelp* frame = code.CurrentFrame();
        KV_Macroobject* caller = frame ? frame->Instance() : nullptr;
        return caller == code.CurrentMacroobject() ? inner_.Execute(code) : RunInCallersInstance(code, caller, inner_);
    }
    /// Register code runs in the caller's frame and instance.
    RegValue EmitReg(RegBuilder& builder) override { return builder.Value(inner_); }
    /// It may run in another instance.
    bool PushesAtOnce() override { return false; }
    bool IsShieldedReference() const override { return inner_.IsShieldedReference(); }
};

class KV_ValByExpr final : public KV_ByExpr {
public:
    KV_ValByExpr(KV_Expr& inner, TypeMask type) : KV_ByExpr(inner), type_(type), constant_(inner.GetConstValue()) {}

    bool Execute(CodeUnit& code) override
    {
        KV_Value& copy = code.NewTempDefault(type_);
        if (!constant_) return RunSteps(*this, code);
        constant_->CopyTo(copy);
        return Done(code);
    }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunFirst(inner_, code, entry) && FinishWith(code, entry, [&] {
                   code.TopValue().CopyTo(code.Values().FromTop(1));
                   code.PopValue();
               });
    }
    TypeMask GetTypeMask() const override { return type_; }
    RegValue EmitReg(RegBuilder& builder) override
    {
        const RegValue copy = builder.CopyArgument(*this, inner_, type_);
        return copy ? copy : KV_ByExpr::EmitReg(builder);
    }
    /// A copy of an array variable of the target's elements, which the store copies again, is the store's copy alone.
    bool EmitRegArrayInto(RegBuilder& builder, const KV_Var& target) override
    {
        const KV_Var* array = inner_.GetVar(false);
        return type_.IsArray() && array && builder.AssignArray(target, *array);
    }

private:
    TypeMask type_;
    KV_Value* constant_;
};

class KV_RefByExpr final : public KV_ByExpr {
public:
    KV_RefByExpr(KV_Expr& inner, TypeMask type) : KV_ByExpr(inner), type_(type) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return RunFirst(inner_, code, entry) && FinishWith(code, entry, [&] {
                   ValueAnchor anchor = AnchorOf(code.TopValue());
                   code.Values().ReplaceKeepingAnchors(1, [&] { FitTopValue(code); });
                   if (code.TopValue().IsRef()) code.Values().AnchorTop(std::move(anchor));
               });
    }
    TypeMask GetTypeMask() const override { return type_; }
    /// A number of another type is converted to a copy; the register code leaves anything else to the nodes.
    RegValue EmitReg(RegBuilder& builder) override { return builder.CopyArgument(*this, inner_, type_); }

private:
    /// Where the argument's storage can take the parameter's type, what the callee stores gets back to it.
    void FitTopValue(CodeUnit& code) const
    {
        KV_Value& value = code.TopValue();
        const TypeMask valueType = value.GetTypeMask();
        if (IsVariantForRecord(value, type_)) {
            ReplaceTopByItsRecord(code, type_);
        } else if (value.IsTemp() || value.IsConstantValue()) {
            code.ConvertTop(type_, true);
        } else if (_Box** box = value.GetBoxPtr()) {
            code.PopValue();
            code.Values().Emplace<KV_ByrefVariantValue>(box);
        } else if (VARIANT* variant = value.GetVariantPtr()) {
            FitVariant(code, LastInChain(*variant));
        } else if (value.IsObject() && (type_.IsObject() || type_.IsNet())) {
            auto** slot = static_cast<IDispatch**>(value.GetDataPtr());
            code.PopValue();
            code.NewTempByrefObject(slot, type_, valueType);
        } else if (type_ == KV_BOX) {
            ReplaceTopByByrefBox(code);
        } else if (NormalizeTypeMask(type_) != NormalizeTypeMask(valueType)) {
            code.ConvertTop(type_, true);
        }
    }

    void FitVariant(CodeUnit& code, VARIANT& variant) const
    {
        // Arrays and records cannot be converted; the call checks that they are of the right type.
        if (type_.IsArray() || type_.IsRecord()) return;
        if (IsByRef(variant)) {
            // It stands for a typed variable, which keeps its type.
            if (type_.IsNet() || VariantContentType(variant) != TypeMaskToVarType(type_)) code.ConvertTop(type_, true);
        } else if (type_.IsNet()) {
            code.PopValue();
            code.Values().Emplace<KV_ByrefBoxedValue>(variant);
        } else if (!VariantIsMissing(variant) && variant.vt != TypeMaskToVarType(type_)) {
            // On a copy, so that a failed conversion leaves the variable as it was.
            Variant converted;
            converted.CopyFrom(variant);
            VariantConvertInPlace(converted, TypeMaskToVarType(type_));
            if (!code.StopRequested()) std::swap<VARIANT>(variant, converted);
        }
    }

    TypeMask type_;
};

/// The default value of an omitted argument.
class KV_OpExpr final : public KV_Expr {
public:
    explicit KV_OpExpr(KV_& op) : op_(op) {}

    bool Execute(CodeUnit& code) override { return op_.Execute(code); }
    TypeMask GetTypeMask() const override { return op_.GetTypeMask(); }
    void WriteSource(TextBuffer& out) const override { op_.WriteSource(out); }

private:
    KV_& op_;
};

} // namespace

KV_Expr* MakeByArgExpr(KV_Parse& parser, KV_Expr& argument, TypeMask type, bool byReference)
{
    if (byReference) return MakeNode<KV_RefByExpr>(parser, argument, type);
    return MakeNode<KV_ValByExpr>(parser, argument, type);
}

KV_Expr* MakeNamedArgExpr(KV_Parse& parser, KV_Expr& argument, KV_Text& name)
{
    return MakeNode<KV_NameByExpr>(parser, argument, name);
}

KV_Expr* MakeCallersExpr(KV_Parse& parser, KV_Expr& expression) { return MakeNode<CallersExpr>(parser, expression); }

KV_Expr* MakeOmittedArgExpr(KV_Parse& parser, KV_* defaultValue)
{
    if (defaultValue) return MakeNode<KV_OpExpr>(parser, *defaultValue);
    return MakeNode<KV_VtExpr>(parser, TypeMask());
}

} // namespace kvb
