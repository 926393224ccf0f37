// The values that stand for a whole user-defined record.
#pragma once

#include "engine/core/values/storage.h"
#include "engine/core/values/value.h"

namespace kvb {

/// A reference to the bytes of a record.
class KV_TypeValue : public TypedValue {
public:
    KV_TypeValue(void* data, TypeMask type) : data_(data), type_(type) {}

    TypeMask GetTypeMask() const final { return type_; }
    VARTYPE GetDeclaredVarType() final { return VT_RECORD; }
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    bool IsRecord() final { return true; }

    void GetDisplayText(TextBuffer& out) final;
    void GetWriteText(TextBuffer& out, int) final { GetDisplayText(out); }
    RecordRef GetRecord() final;
    void SetRecord(const RecordRef& record) final;

    void* GetDataPtr() final { return data_; }
    void CopyTo(KV_Value& destination) final;
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    void CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind) final;
    KV_Value* CloneTemp(CodeUnit&) final { return nullptr; }
    KV_Value& MakeTempRef(CodeUnit& unit) final;
    std::unique_ptr<KV_Ansivalue> MakeAnsi(TypeMask parameterType) final;
    void ReleaseContents() final { type_.ClearData(data_); }
    void UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination) final;

private:
    void CopyBytesFrom(KV_Value& source);

    void* data_;
    TypeMask type_;
};

using KV_VarTypeValue = KV_TypeValue;

/// A record of its own, zeroed at first. Its bytes live as long as it or any reference to one of its fields does.
class KV_TempTypeValue final : public KV_TypeValue {
public:
    explicit KV_TempTypeValue(TypeMask type) : KV_TempTypeValue(SharedValueRef::Allocate(type), type) {}

    bool IsTempRecord() override { return true; }
    SharedValueRef GetStorageRef() override { return block_; }

private:
    KV_TempTypeValue(SharedValueRef block, TypeMask type) : KV_TypeValue(block.Data(), type), block_(std::move(block))
    {
    }

    SharedValueRef block_;
};

} // namespace kvb
