// The parameters of procedures, and how arguments are bound to them.
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/variables/var_kinds.h"

namespace kvb {

namespace {

/// Passed by value.
class KV_ArgMacroVar : public KV_MacroVar {
public:
    KV_ArgMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, ArgKind kind, KV_* defaultValue)
        : KV_MacroVar(parsing, name, type, VarScope::Parameter), kind_(kind), default_(defaultValue)
    {
    }

    ArgKind GetArgKind() const final { return kind_; }
    KV_* GetArgDefault() const final { return default_; }

    void BindArgument(CodeUnit&, std::byte* slot, KV_Value& source) override
    {
        if (kind_ == ArgKind::Required || !source.IsMissing()) return source.CopyTo(ValueIn(slot));
        if (KV_Value* standIn = default_ ? default_->GetConstValue() : nullptr) return standIn->CopyTo(ValueIn(slot));
        // Only a Variant can tell that it is missing; any other type keeps its zero.
        if (GetTypeMask().IsVariant()) source.CopyTo(ValueIn(slot));
    }

private:
    ArgKind kind_;
    KV_* default_;
};

/// The slot begins with a pointer to the caller's value or, when that is of another type, to a copy that follows
/// (`ReferenceInSlot`).
class KV_ByrefArgMacroVar final : public KV_ArgMacroVar {
public:
    KV_ByrefArgMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, ArgKind kind, KV_* defaultValue)
        : KV_ArgMacroVar(parsing, name, type, kind, defaultValue)
    {
        slotAccess_ = SlotAccess::FramePointer;
        slotNumberType_ = VT_EMPTY;
        // A record or an array is always bound where it lies, so the slot holds nothing of its own to release.
        needsTeardown_ = needsTeardown_ && MayBeCopied();
    }

    StorageKind GetStorageKind() const override { return StorageKind::ByRef; }
    KV_Value& GetValue(CodeUnit& code, bool) override { return *TargetIn(GetSlot(code)); }
    KV_Value& GetValueRef(CodeUnit& code, bool) override { return *TargetIn(GetEvaluationSlot(code)); }

    /// The caller's value may be a temporary, which must not look like one to those who consume the parameter.
    void PushValue(CodeUnit& code) override
    {
        KV_Value& target = *TargetIn(GetSlot(code));
        if (target.NumberType() != VT_EMPTY ||
            (target.IsRef() && !target.IsTempArray() && !target.IsTempRecord() && !target.GetStorage()))
            return code.PushValue(target);
        target.MakeTempRef(code);
    }

    uint32_t GetStorageSize() const override
    {
        return kCopyOffset + (MayBeCopied() ? KV_MacroVar::GetStorageSize() : 0);
    }
    void ConstructStorage(CodeUnit&, std::byte*) override {}

    void BindArgument(CodeUnit& code, std::byte* slot, KV_Value& source) override
    {
        TargetIn(slot) = &source;
        if (source.CanBindByRef(GetTypeMask(), HoldsAggregate(source))) return;
        if (!MayBeCopied()) return RaiseError(Error::TypeMismatch);
        KV_MacroVar::ConstructStorage(code, slot + kCopyOffset);
        TargetIn(slot) = &ValueIn(slot + kCopyOffset);
        KV_ArgMacroVar::BindArgument(code, slot + kCopyOffset, source);
    }

    void ReleaseStorage(std::byte* slot) override
    {
        if (MayBeCopied()) KV_MacroVar::ReleaseStorage(slot + kCopyOffset);
    }

    void DestroyStorage(std::byte* slot) override
    {
        if (MayBeCopied()) KV_MacroVar::DestroyStorage(slot + kCopyOffset);
    }

private:
    static constexpr uint32_t kCopyOffset = kByrefCopyOffset;

    static KV_Value*& TargetIn(std::byte* slot) { return ReferenceInSlot(slot); }

    /// A Variant with an array or a record in it is passed as it is, even when it is a temporary.
    static bool HoldsAggregate(KV_Value& source)
    {
        if (source.NumberType() != VT_EMPTY || !source.GetTypeMask().IsVariant()) return false;
        const VARIANT* contents = source.GetVariantPtr();
        return contents && (VariantIsArray(*contents) || VariantIsRecord(*contents));
    }

    bool MayBeCopied() const
    {
        const TypeMask type = GetTypeMask();
        return !type.IsArray() && !type.IsRecord() && (!type.IsFixedString() || type == KV_CHAR);
    }
};

} // namespace

KV_Var* NewArgMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, bool byValue, ArgKind kind,
                       KV_* defaultValue)
{
    if (byValue) return MakeNode<KV_ArgMacroVar>(parsing, parsing, name, type, kind, defaultValue);
    return MakeNode<KV_ByrefArgMacroVar>(parsing, parsing, name, type, kind, defaultValue);
}

KV_Var* NewDupMacroVar(Parsing& parsing, const KV_Var& original)
{
    return NewArgMacroVar(parsing, KV_Text::Create(parsing.Pool(), original.GetName()), original.GetTypeMask(),
                          original.GetStorageKind() != StorageKind::ByRef, original.GetArgKind(),
                          original.GetArgDefault());
}

} // namespace kvb
