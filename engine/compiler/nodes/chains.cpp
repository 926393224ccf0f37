// The operands that reach into a value, one member at a time.
#include "engine/codeunit/code.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/member_operand.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/types/def_type.h"
#include "engine/interop/extensions/def_ext.h"

namespace kvb {
namespace {

// Reaches into records and objects link by link: a chain runs its links in order on the code
// unit's value stack, with the RunEntry keeping track of the progress. A field chain whose use is
// a store then also assigns the value lying beneath the target and removes both. The same nodes
// can describe themselves as a Formula, folded from the first link to the last, or hand their work
// to the RegBuilder. An empty RegValue or false there means that the node declines. The use must
// therefore be set on a chain before it is run or emitted.
class KV_ElemOp final : public KV_Op {
public:
    explicit KV_ElemOp(KV_Elem& field) : field_(field) {}

    bool Execute(CodeUnit& code) override
    {
        field_.PushValue(code);
        return Done(code);
    }
    TypeMask GetTypeMask() const override { return field_.GetTypeMask(); }
    RefKind GetRefKind() const override { return RefKind::Variable; }
    // The variable is not looked at: a field that holds an object counts as able to change
    // whichever one is asked about, and a field of another type as able to change none.
    bool MayChange(const KV_Var&) override { return field_.GetTypeMask().IsObject(); }
    bool PushesAtOnce() override { return true; }
    // Adds this field's offset to the formula of what stands before the dot, which lets a chain be
    // folded from left to right.
    Formula GetMemberFormula(KV_Parse& parser, const Formula& record) override
    {
        return Formula::OfField(parser, record, field_.GetOffset(), field_.GetTypeMask());
    }
    // Only the field is given. KV_ElemDotFactorOp adds the array element when the record is one.
    FieldAccess GetFieldAccess() const override { return {.field = &field_}; }
    void WriteSource(TextBuffer& out) const override { field_.WriteNameWithSuffix(out.Append(L".")); }

private:
    KV_Elem& field_;
};

class KV_DotFactorOp : public MemberOperand {
public:
    // The last link becomes the base's member, so the chain must hold at least one link.
    explicit KV_DotFactorOp(KV_IdxsImp<KV_Op> chain) : MemberOperand(*chain.Last()), chain_(chain) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override { return RunEach(chain_.Items(), code, entry); }
    Formula GetFormula(KV_Parse& parser) final
    {
        Formula formula = chain_.First()->GetFormula(parser);
        // For a.b.c the formula of a is handed to b, and the result of that to c.
        for (int i = 1; i < chain_.Count(); ++i) formula = chain_[i]->GetMemberFormula(parser, formula);
        return formula;
    }
    void WriteSource(TextBuffer& out) const final { chain_.WriteChildren(out); }
    /// A member of what an untyped local holds.
    RegValue EmitReg(RegBuilder& builder) override
    {
        // Applies to exactly two links whose first is a variable of type KV_VARIANT; everything
        // else is left to the base class.
        const KV_Var* holder = chain_.Count() == 2 ? chain_[0]->GetVar(true) : nullptr;
        return holder && holder->GetTypeMask() == KV_VARIANT ? chain_[1]->EmitRegOfUntyped(builder, *holder)
                                                             : MemberOperand::EmitReg(builder);
    }

    /// A record's fields, which no member of an object comes between.
    bool PushesAtOnce() final
    {
        // One link that cannot push at once decides for the whole chain.
        for (KV_Op* link : chain_)
            if (!link->PushesAtOnce()) return false;
        return true;
    }

protected:
    KV_IdxsImp<KV_Op> chain_;
};

class KV_ElemDotFactorOp final : public KV_DotFactorOp {
public:
    using KV_DotFactorOp::KV_DotFactorOp;

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunEach(chain_.Items(), code, entry)) return false;
        // For a read the work is done, and the value that the links reached stays on the stack as
        // the result.
        return !IsStore(use_) || FinishWith(code, entry, [&] {
            // The target lies on top and the value to store just beneath it, because the
            // assignment runs its source before its target. Popping both leaves the stack as it
            // was before the source ran.
            code.TopValue().CompoundAssign(code, code.Values().FromTop(1), use_);
            code.PopValues(2);
        });
    }

    bool MayChange(const KV_Var& variable) override { return AnyMayChange(chain_, variable); }
    FieldAccess GetFieldAccess() const override
    {
        // Answers for `array(index).field` alone: the field comes from the second link and the
        // element from the first. If either is missing the whole answer is empty, so a caller that
        // finds a field may rely on the array too.
        if (chain_.Count() != 2) return {};
        FieldAccess access = chain_[1]->GetFieldAccess();
        access.element = chain_[0]->GetSingleIndex();
        return access.field && access.element.array ? access : FieldAccess{};
    }
    RegValue EmitReg(RegBuilder& builder) override
    {
        // The array element is tried first, then a field held in a record of another kind. When
        // neither fits, the empty value declines.
        if (const FieldAccess access = GetFieldAccess(); access.field) return builder.LoadField(access);
        const IndexedField held = GetHeldField();
        return held.field ? builder.LoadHeldField(*chain_[0], held) : RegValue{};
    }
    bool EmitRegReference(RegBuilder& builder, RegType type, RegArgument& passed) override
    {
        const IndexedField held = GetHeldField();
        return held.field && builder.PassFieldByReference(*this, *chain_[0], held, type, passed);
    }
    bool EmitRegStore(RegBuilder& builder, KV_Expr& value) override
    {
        // The value first, then the record and the index, as the nodes compute them.
        const IndexedField held = GetHeldField();
        // Declines before the builder is asked for anything. A compound assignment is not taken
        // here.
        if (!held.field || !IsLet(use_)) return false;
        // Text is handed over as an unevaluated expression, whereas the other kinds get a value
        // that the builder has already computed.
        if (RegBuilder::IsHeldText(held)) return builder.StoreHeldText(*chain_[0], held, value);
        return builder.StoreHeldField(*chain_[0], held, builder.Value(value));
    }
    AssignKind GetUseContext() const override { return use_; }
    void SetUseContext(AssignKind use) override { use_ = use; }

private:
    /// The field of `record.field` or `record.field(index)`, whatever the record is, also through fields that are
    /// records themselves (`record.inner.field`); none for a chain of anything else.
    IndexedField GetHeldField() const
    {
        const int last = chain_.Count() - 1;
        uint32_t within = 0;
        // Visits only the links between the first and the last. In `record.inner.field` with
        // `inner` at offset 16, `within` becomes 16; the offset of the last field is not included.
        for (int link = 1; link < last; ++link) {
            const FieldAccess inner = chain_[link]->GetFieldAccess();
            const TypeMask type = inner.field ? inner.field->GetTypeMask() : TypeMask();
            // Offsets can be summed only through plain nested records. An array, an array element
            // or a link that is no record field ends the search with no field.
            if (!inner.field || inner.element.array || !type.IsRecord() || type.IsArray()) return {};
            within += inner.field->GetOffset();
        }
        // A chain of one link has a holder but no field after it.
        if (last < 1) return {};
        IndexedField held = chain_[last]->GetIndexedField();
        // No field with an index was found, so a plain one is tried. A field that belongs to an
        // array element is turned into null, which the callers read as no held field.
        if (!held.field) {
            const FieldAccess access = chain_[last]->GetFieldAccess();
            held = {access.element.array ? nullptr : access.field, nullptr};
        }
        held.within = within;
        return held;
    }

    // Stays Read until the parser's side calls SetUseContext; Step and the register code both
    // decide by it.
    AssignKind use_ = AssignKind::Read;
};

class KV_ExtdispFactorOp final : public MemberOperand {
public:
    KV_ExtdispFactorOp(KV_& object, KV_Op& member) : MemberOperand(member), object_(object) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        // The object has to come first, as the member is applied to what it yields.
        KV_* const parts[] = {&object_, &member_};
        return RunEach(parts, code, entry);
    }

    void WriteSource(TextBuffer& out) const override
    {
        // An extension writes its own dot, if it has one.
        object_.WriteSource(out);
        if (object_.GetSymbolKind() != SymbolKind::Extension) out.Append(L".");
        member_.WriteSource(out);
    }

    /// Err.Number, which reads the code unit's error.
    RegValue EmitReg(RegBuilder& builder) override
    {
        return IsErrorMember(builder, L"Number", AssignKind::Read) ? builder.ErrorNumber() : RegValue{};
    }
    /// Err.Clear.
    bool EmitRegEffect(RegBuilder& builder) override
    {
        return IsErrorMember(builder, L"Clear", AssignKind::Call) && builder.ClearError();
    }

private:
    /// Whether this is the member `name` of the code unit's own Err object, used as `use`, whose state the register
    /// code reads and clears where the object would.
    bool IsErrorMember(RegBuilder& builder, std::wstring_view name, AssignKind use) const
    {
        // The kind must be tested before the cast below, which is valid only for an extension.
        if (object_.GetSymbolKind() != SymbolKind::Extension || member_.GetUseContext() != use) return false;
        const KV_DefExt* extension = static_cast<KV_Ext&>(object_).AsDefExt();
        // Compares the identity of the object, so a member called Number of some other extension
        // does not match. The name matches in any letter case.
        return extension && extension->Definition().object == builder.Unit().Owner().ErrObject() &&
               EqualsNoCase(member_.GetName(), name);
    }

    KV_& object_;
};

class KV_WithFactorOp final : public KV_FactorOp {
public:
    explicit KV_WithFactorOp(TypeMask type) : type_(type) {}

    bool Execute(CodeUnit& code) override
    {
        // With no object for the block this answers false and pushes nothing.
        KV_Value* object = code.CurrentFrame()->GetWithObject(type_);
        if (!object) return false;
        object->MakeTempRef(code);
        return Done(code);
    }
    TypeMask GetTypeMask() const override { return type_; }
    Formula GetFormula(KV_Parse& parser) override { return Formula::OfWithRecord(parser, type_); }
    bool IsWithObject() const override { return true; }
    /// A record's block pushes a reference to the record that it holds, or raises that there is none.
    bool PushesAtOnce() override { return type_.IsRecord() && !type_.IsArray() && !type_.IsNet(); }
    // The source names no object at this place. The field that follows writes its own dot, which
    // gives ".Name".
    void WriteSource(TextBuffer&) const override {}

private:
    TypeMask type_;
};

} // namespace

KV_Op* MakeFieldOp(KV_Parse& parser, KV_Elem& field) { return MakeNode<KV_ElemOp>(parser, field); }

KV_Op* MakeChainOperand(KV_Parse& parser, const std::vector<KV_Op*>& chain)
{
    // A single link needs no chain around it and is returned unchanged. `chain` must not be empty.
    if (chain.size() == 1) return chain.front();
    return MakeNode<KV_DotFactorOp>(parser, ChildListCreate<KV_Op>(parser, chain));
}

// Wraps even a single link, unlike MakeChainOperand, because the node itself carries the use and
// does the store.
KV_Op* MakeFieldChainOperand(KV_Parse& parser, const std::vector<KV_Op*>& chain)
{
    return MakeNode<KV_ElemDotFactorOp>(parser, ChildListCreate<KV_Op>(parser, chain));
}

KV_Op* MakeEarlyBoundOperand(KV_Parse& parser, KV_& object, KV_Op& member)
{
    return MakeNode<KV_ExtdispFactorOp>(parser, object, member);
}

KV_Op* MakeWithOperand(KV_Parse& parser, TypeMask type) { return MakeNode<KV_WithFactorOp>(parser, type); }

} // namespace kvb
