// The values that stand for a whole native array.
#pragma once

#include "engine/core/arrays/array_ref.h"
#include "engine/core/values/value.h"

namespace kvb {

/// The array belongs to the value's holder, who frees it with `ReleaseContents`.
class KV_ArrayValue : public TypedValue {
public:
    /// Keeps the array pointer in the value itself; there is no array yet.
    explicit KV_ArrayValue(TypeMask type, IRecordInfo* recordInfo = nullptr);
    /// Refers to an array pointer that is kept elsewhere.
    KV_ArrayValue(const ArrayRef& array, int dims);

    const ArrayRef& Array() const { return array_; }

    TypeMask GetTypeMask() const final { return array_.ElementMask().WithDims(dims_); }
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    bool IsArray() final { return true; }

    Bstr GetBSTR(TextMode mode) final;
    void GetDisplayText(TextBuffer& out) final;
    void GetWriteText(TextBuffer& out, int mode) final;
    void SetBSTRMove(Bstr text) final;

    ArrayRef GetArray() final;
    const SAFEARRAY* PeekArray(TypeMask element) final
    {
        return element == array_.ElementMask() ? array_.Get() : nullptr;
    }
    void SetArray(const ArrayRef& array) final;
    int GetArrayDims() final { return array_.GetDims(); }
    int32_t GetLBound(int dimension) final { return array_.LBound(dimension); }
    int32_t GetUBound(int dimension) final { return array_.UBound(dimension); }
    void EraseArray() final;
    void Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType) final;
    void GetItem(CodeUnit& unit, int indexCount, AssignKind kind) final;
    void AssignItem(const ElementRequest& request) final;

    void* GetDataPtr() final { return array_.GetArrayPtr(); }
    void CopyTo(KV_Value& destination) final { destination.SetArray(array_); }
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    KV_Value* CloneTemp(CodeUnit& unit) final;
    KV_Value& MakeTempRef(CodeUnit& unit) final;
    void ReleaseContents() final { array_.AbandonArray(); }
    /// Works on the text of a Byte or Char array.
    void BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding) final;

protected:
    SAFEARRAY* ownSlot_ = nullptr;
    ArrayRef array_;

private:
    /// Raises an error for an array declared with bounds.
    bool CheckDynamic() const;

    int dims_;
};

using KV_RefArrayValue = KV_ArrayValue;

/// Owns its array.
class KV_TempArrayValue final : public KV_ArrayValue {
public:
    explicit KV_TempArrayValue(TypeMask type, IRecordInfo* recordInfo = nullptr);
    ~KV_TempArrayValue() override { ReleaseContents(); }

    bool IsTempArray() override { return true; }
};

} // namespace kvb
