// A member of a dual interface, which calls are compiled against as if it were a procedure.
#pragma once

#include "engine/interop/declare/foreign_block.h"

namespace kvb {

class NativeArguments;

/// Calls through the object's table where the object allows it, and through IDispatch otherwise.
class KV_ExtBlock final : public ForeignBlock {
public:
    KV_ExtBlock(Signature signature, ProcKind kind, MEMBERID member, short vtableOffset);

    /// Lets `FindVariant` find another accessor of the same property, or this one.
    void AttachAccessor(KV_ExtBlock& accessor);

    /// The stack holds the result's slot or the assigned value, then the object and the arguments. Only the slot stays.
    bool Execute(CodeUnit& code) override;
    void GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result) override;
    void LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source) override;

    ProcKind GetProcKind() const override { return kind_; }
    bool HasResult() const override { return kind_ == ProcKind::Function || kind_ == ProcKind::Get; }
    bool IsProperty() const override { return kind_ >= ProcKind::Get; }
    bool IsDefaultMember() const override;
    bool IsExternal() const override { return true; }
    MEMBERID GetMemberId() const override { return member_; }
    TypeMask GetPropertyTypeMask() const override;
    KV_Block* FindVariant(ProcKind kind) override;

    void WriteSource(TextBuffer& out) const override;
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const override;

private:
    void CallLate(CodeUnit& code, size_t objectPosition) const;
    Variant CallEarly(CodeUnit& code, IDispatch& object, size_t firstArgument, KV_Value* assigned) const;
    const void* EntryPointOf(IDispatch& object) const;
    size_t StackSize() const;

    ProcKind kind_;
    MEMBERID member_;
    short vtableOffset_;
    /// Get, Let and Set.
    KV_ExtBlock* accessors_[3] = {};
};

} // namespace kvb
