// The operands that read and store variables and the elements of arrays.
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/arrays/elements.h"
#include "engine/declarations/frames/value_of.h"

namespace kvb {
namespace {

/// An operand that can be read or stored into.
class StorageOperand : public KV_FactorOp {
public:
    AssignKind GetUseContext() const final { return use_; }
    void SetUseContext(AssignKind use) final { use_ = use; }

protected:
    AssignKind use_ = AssignKind::Read;
};

class KV_VarFactorOp : public StorageOperand {
public:
    explicit KV_VarFactorOp(KV_Var& variable) : variable_(variable) {}

    bool Execute(CodeUnit& code) override
    {
        if (IsStore(use_)) {
            ValueToReplace(variable_, code).CompoundAssign(code, code.TopValue(), use_);
            code.PopValue();
        } else if (variable_.GetSlotAccess() == SlotAccess::FrameValue) {
            code.PushValue(ValueOf(variable_, code));
        } else {
            variable_.PushValue(code);
        }
        return Done(code);
    }

    TypeMask GetTypeMask() const override { return variable_.GetTypeMask(); }
    KV_Value* GetConstValue() final { return variable_.GetConstValue(); }
    KV_Var* GetVar(bool) const override { return &variable_; }
    RefKind GetRefKind() const final
    {
        return variable_.GetStorageKind() == StorageKind::Constant ? RefKind::Constant : RefKind::Variable;
    }
    bool IsQuick() const override { return true; }
    bool EvalBool(CodeUnit& code) final { return ValueOf(variable_, code).GetCondition(code, true); }
    bool PushesAtOnce() override { return true; }
    void WriteSource(TextBuffer& out) const override { variable_.WriteNameWithSuffix(out); }

protected:
    KV_Var& variable_;
};

class KV_PtrVarFactorOp final : public KV_VarFactorOp {
public:
    using KV_VarFactorOp::KV_VarFactorOp;

    TypeMask GetTypeMask() const override { return variable_.GetTypeMask().WithDims(KV_UNKDIM); }
    void WriteSource(TextBuffer& out) const override { out.Append(variable_.GetName()).Append(L"()"); }
};

/// A variable declared As New with a class module. Its first use runs the class's initialisers, so no Quick form may
/// read it.
class KV_NewmacroVarFactorOp final : public KV_VarFactorOp {
public:
    using KV_VarFactorOp::KV_VarFactorOp;

    bool Execute(CodeUnit& code) override
    {
        if (use_ == AssignKind::Set) return KV_VarFactorOp::Execute(code);
        KV_Value& value = variable_.GetValue(code, true);
        if (value.IsNothing()) return RunSteps(*this, code);
        // An object that is there already is read as any variable's value, without looking it up again.
        if (IsStore(use_)) return KV_VarFactorOp::Execute(code);
        code.PushValue(value);
        return Done(code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) {
            ++entry.stage;
            if (!PushNewInstance(code, variable_.GetTypeMask())) return false;
        }
        return FinishWith(code, entry, [&] {
            const ComPtr<IDispatch> object = code.PopAsDispatch();
            variable_.GetValue(code, true).SetDispatch(object.Get());
            if (!code.StopRequested()) KV_VarFactorOp::Execute(code);
        });
    }

    KV_Var* GetVar(bool follow) const override { return follow ? nullptr : &variable_; }
    bool IsQuick() const override { return false; }
    /// Its first use makes the object.
    bool PushesAtOnce() override { return false; }
};

/// Pushes a copy of the element if that is a number, which spares locking the array. False when it does not.
bool PushNumberElement(CodeUnit& code, const ArrayRef& array, int32_t index)
{
    const void* element = array.Get() ? FindElement(*array.Get(), {&index, 1}) : nullptr;
    return element && VisitNumberType(NumberTypeOf(array.ElementMask()), [&]<VARTYPE Type>() {
               code.NewTemp<Type>(*static_cast<const NumberOf<Type>*>(element));
           });
}

class KV_VarIndex1FactorOp : public StorageOperand {
public:
    KV_VarIndex1FactorOp(KV_Var& array, KV_Expr& index) : array_(array), index_(index) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        return RunFirst(index_, code, entry) && FinishWith(code, entry, [&] { Access(code, code.PopAsInt32()); });
    }

    TypeMask GetTypeMask() const final { return array_.GetTypeMask().Element(); }
    RefKind GetRefKind() const final { return RefKind::Variable; }
    void UseValueOnly() final { valueOnly_ = true; }
    bool MayChange(const KV_Var& variable) final { return index_.MayChange(variable); }
    bool PushesAtOnce() final { return index_.PushesAtOnce(); }
    Formula GetFormula(KV_Parse& parser) final
    {
        KV_* const indexes[] = {&index_};
        return Formula::OfElement(parser, array_, indexes);
    }
    RegValue EmitReg(RegBuilder& builder) final
    {
        return builder.LoadElement(array_, builder.Value(index_), valueOnly_);
    }
    bool EmitRegAim(RegBuilder& builder, const KV_Macro* module) final
    {
        const RegValue index = builder.Value(index_);
        return index && builder.AimAtElement(array_, index, module);
    }
    bool EmitRegReference(RegBuilder& builder, RegType type, RegArgument& passed) final
    {
        return builder.PassElementByReference(array_, index_, type, passed);
    }
    ElementOf GetElementOf() const final { return {&array_, &index_}; }
    bool EmitRegStore(RegBuilder& builder, KV_Expr& value) final
    {
        // The value first, then the index, as the nodes compute them.
        const RegValue number = builder.Value(value);
        return builder.StoreElement(array_, builder.Value(index_), number);
    }
    void WriteSource(TextBuffer& out) const final
    {
        array_.WriteSource(out);
        out.Append(L"(");
        index_.WriteSource(out);
        out.Append(L")");
    }

protected:
    void Access(CodeUnit& code, int32_t index) const
    {
        // An index that could not be converted must not reach element 0.
        if (code.StopRequested()) return;
        const ArrayRef array = ValueOf(array_, code).GetArray();
        if (!valueOnly_ || !PushNumberElement(code, array, index)) ArrayElementPtr1(array, code, index, nullptr, use_);
    }

    KV_Var& array_;

private:
    KV_Expr& index_;
    bool valueOnly_ = false;
};

class KV_ValueVarIndex1FactorOp final : public KV_VarIndex1FactorOp {
public:
    KV_ValueVarIndex1FactorOp(KV_Var& array, KV_Expr& index, KV_Value& constant)
        : KV_VarIndex1FactorOp(array, index), constant_(constant)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        Access(code, constant_.GetInt32());
        return Done(code);
    }
    SingleIndex GetSingleIndex() const override { return {.array = &array_, .constant = &constant_}; }

private:
    KV_Value& constant_;
};

class KV_VarVarIndex1FactorOp final : public KV_VarIndex1FactorOp {
public:
    KV_VarVarIndex1FactorOp(KV_Var& array, KV_Expr& index, KV_Var& variable)
        : KV_VarIndex1FactorOp(array, index), variable_(variable)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        Access(code, ValueOf(variable_, code).GetInt32());
        return Done(code);
    }
    SingleIndex GetSingleIndex() const override { return {.array = &array_, .variable = &variable_}; }

private:
    KV_Var& variable_;
};

class KV_IndexFactorOp final : public StorageOperand {
public:
    KV_IndexFactorOp(KV_Op& array, ExprChildren indexes) : array_(array), indexes_(indexes) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunFirst(array_, code, entry) || !RunEach(indexes_.Items(), code, entry, 1)) return false;
        const int count = indexes_.Count();
        return FinishWith(code, entry, [&] { code.Values().FromTop(count).GetItem(code, count, use_); });
    }

    TypeMask GetTypeMask() const override { return array_.GetTypeMask().Element(); }
    RefKind GetRefKind() const override { return array_.GetRefKind(); }
    bool MayChange(const KV_Var& variable) override
    {
        return array_.MayChange(variable) || AnyMayChange(indexes_, variable);
    }
    /// Not of an object or a Variant, whose default member would be asked for the item.
    bool PushesAtOnce() override
    {
        if (MayRunCodeWhenRead(array_.GetTypeMask()) || !array_.PushesAtOnce()) return false;
        for (KV_Expr* index : indexes_)
            if (!index->PushesAtOnce()) return false;
        return true;
    }
    /// An element of an array variable with two indexes, which are computed in their order.
    RegValue EmitReg(RegBuilder& builder) override
    {
        KV_Var* variable = array_.GetVar(true);
        if (!variable || indexes_.Count() != 2) return {};
        const RegValue first = builder.Value(*indexes_[0]);
        return builder.LoadElement2(*variable, first, builder.Value(*indexes_[1]));
    }
    bool EmitRegStore(RegBuilder& builder, KV_Expr& value) override
    {
        KV_Var* variable = array_.GetVar(true);
        if (!variable || indexes_.Count() != 2 || !IsLet(use_)) return false;
        // The value first, then the indexes, as the nodes compute them.
        const RegValue number = builder.Value(value);
        const RegValue first = builder.Value(*indexes_[0]);
        return builder.StoreElement2(*variable, first, builder.Value(*indexes_[1]), number);
    }
    Formula GetFormula(KV_Parse& parser) override
    {
        KV_Var* variable = array_.GetVar(true);
        return variable ? Formula::OfElement(parser, *variable, indexes_.Items()) : Formula();
    }
    IndexedField GetIndexedField() const override
    {
        const FieldAccess access = array_.GetFieldAccess();
        if (!access.field || access.element.array || indexes_.Count() != 1) return {};
        return {access.field, indexes_[0]};
    }
    void WriteSource(TextBuffer& out) const override
    {
        array_.WriteSource(out);
        WriteParenthesized(indexes_, out, L",");
    }

private:
    KV_Op& array_;
    ExprChildren indexes_;
};

} // namespace

KV_Op* MakeVarOperand(KV_Parse& parser, KV_Var& variable, AssignKind use)
{
    KV_Op* operand = nullptr;
    if (variable.AutoCreate())
        operand = MakeNode<KV_NewmacroVarFactorOp>(parser, variable);
    else
        operand = MakeNode<KV_VarFactorOp>(parser, variable);
    operand->SetUseContext(use);
    return operand;
}

KV_Op* MakePtrVarOperand(KV_Parse& parser, KV_Var& variable) { return MakeNode<KV_PtrVarFactorOp>(parser, variable); }

KV_Op* MakeIndexOperand(KV_Parse& parser, KV_Var& array, const ExprList& indexes)
{
    if (indexes.size() != 1) return MakeIndexOperand(parser, *MakeVarOperand(parser, array), indexes);
    KV_Expr& index = *indexes.front();
    index.UseValueOnly();
    if (KV_Value* constant = index.GetConstValue())
        return MakeNode<KV_ValueVarIndex1FactorOp>(parser, array, index, *constant);
    if (KV_Var* variable = index.GetVar(true))
        return MakeNode<KV_VarVarIndex1FactorOp>(parser, array, index, *variable);
    return MakeNode<KV_VarIndex1FactorOp>(parser, array, index);
}

KV_Op* MakeIndexOperand(KV_Parse& parser, KV_Op& array, const ExprList& indexes)
{
    return MakeNode<KV_IndexFactorOp>(parser, array, MakeChildren(parser.Pool(), indexes));
}

} // namespace kvb
