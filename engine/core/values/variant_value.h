// The value that holds a VARIANT: a reference exactly when the VARIANT is one.
#pragma once

#include "engine/core/values/value.h"

namespace kvb {

// Holds one VARIANT and serves both as an owner of contents and as a reference to data elsewhere;
// the VT_BYREF bit of `variant_` decides which, and it is looked at anew on each question. The
// overrides pass `variant_` on, so callers need not know which case they have. Only the type mask,
// the value kind and the VARIANT pointer stay open to derived classes. One of these, for box
// variables, holds a copy of the value and yet calls itself a reference, because its destructor
// writes the copy back.
class KV_VariantValue : public KV_Value {
public:
    KV_VariantValue() = default;
    // Contents with VT_BYREF make this value a reference, and what they refer to must then outlive
    // it.
    explicit KV_VariantValue(Variant contents) : variant_(std::move(contents)) {}
    /// Refers to data of `type` that lives elsewhere. `recordInfo` is for VT_RECORD, and must outlive the value.
    KV_VariantValue(void* data, VARTYPE type, IRecordInfo* recordInfo);

    // This is the outermost VARIANT, not the end of a chain of references. Writing to it can turn
    // an owner into a reference or back.
    VARIANT& Contents() { return variant_; }

    TypeMask GetTypeMask() const override { return KV_VARIANT; }
    // The declared type stays Variant whatever is inside: with a Long in it this answers
    // VT_VARIANT and `GetContentVarType` answers VT_I4.
    VARTYPE GetDeclaredVarType() final { return VT_VARIANT; }
    VARTYPE GetContentVarType() final;
    // VT_BYREF | VT_I4 gives Reference, plain VT_I4 gives Owned.
    ValueKind GetValueKind() override { return variant_.vt & VT_BYREF ? ValueKind::Reference : ValueKind::Owned; }
    // An array reached by reference belongs to a variable and must not be treated as a temporary.
    bool IsTempArray() final { return IsOwnedValue() && IsArray(); }
    bool IsTempRecord() final { return IsOwnedValue() && IsRecord(); }

    bool IsArray() final;
    bool IsDate() final;
    bool IsEmpty() final;
    bool IsError(CodeUnit& unit) final;
    bool IsInstanceOf(TypeMask type) final;
    bool IsMissing() final;
    bool IsNegative() final;
    bool IsNothing() final;
    bool IsNull(CodeUnit& unit) final;
    bool IsNumeric() final;
    bool IsObject() final;
    bool IsRecord() final;
    bool IsUnknown() final;

    void SetErrorCode(SCODE code) final;
    void SetNull() final;

    Bstr GetBSTR(TextMode mode) final;
    Bstr GetBSTRDefault(TextMode mode) final;
    std::optional<std::string_view> PeekString() final;
    bool HasNullText() final;
    void GetDisplayText(TextBuffer& out) final;
    void GetWriteText(TextBuffer& out, int mode) final;
    void SetBSTRMove(Bstr text) final;
    void MidAssign(std::wstring_view source, uint32_t start) final;

    IDispatch* GetDispatch() final;
    ComPtr<IDispatch> GetDispatchQI() final;
    IUnknown* GetUnknown() final;
    ComPtr<_Box> GetBoxedObject() final;
    void SetDispatch(IDispatch* object) final;
    void SetUnknown(IUnknown* object) final;
    void SetObjectRef(const VARIANT& object) final;
    void SetBoxedObject(ComPtr<_Box> box) final;

    ArrayRef GetArray() final;
    void SetArray(const ArrayRef& array) final;
    int GetArrayDims() final;
    int32_t GetLBound(int dimension) final;
    int32_t GetUBound(int dimension) final;
    void EraseArray() final;
    void Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType) final;
    void GetItem(CodeUnit& unit, int indexCount, AssignKind kind) final;
    void AssignItem(const ElementRequest& request) final;
    RecordRef GetRecord() final;
    void SetRecord(const RecordRef& record) final;
    IRecordInfo* GetRecordInfo() final;

    Variant GetVariant() final;
    VARIANT* GetVariantPtr() override { return &variant_; }
    bool DetachVariant(Variant& out) final;
    void* GetDataPtr() final;
    void CopyTo(KV_Value& destination) final;
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    void CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind) final;
    KV_Value* CloneTemp(CodeUnit& unit) final;
    KV_Value& MakeTempRef(CodeUnit& unit) final;
    std::unique_ptr<KV_Ansivalue> MakeAnsi(TypeMask parameterType) final;
    // The contents leave `variant_` before they are destroyed at the closing brace, because the
    // last release of an object may run code that comes back to this value.
    void ReleaseContents() final { const Variant old = std::move(variant_); }

    bool Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse) final;
    void DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source) final;
    void DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right) final;
    void Increment(CodeUnit& unit) final;

protected:
    bool ReadNumber(VARTYPE type, VARIANT& out) final;
    void WriteNumber(const VARIANT& number) final;

    // Owns its contents unless VT_BYREF is set; then it holds just an address.
    Variant variant_;
};

using KV_VarVariantValue = VariableValue<KV_VariantValue>;

/// A box variable as a by-reference Variant argument; the Variant is stored back into it when the value dies.
class KV_ByrefVariantValue final : public KV_VariantValue {
public:
    explicit KV_ByrefVariantValue(_Box** target);
    // Writes back whether or not the value was changed, so the variable's pointer must still be
    // valid here.
    ~KV_ByrefVariantValue() override;
    // `variant_` holds the box's value, so the inherited test of VT_BYREF would describe that copy
    // and not the variable. The contents must also stay in place, since the destructor still needs
    // them.
    ValueKind GetValueKind() override { return ValueKind::Reference; }

private:
    // Refers to the variable's pointer rather than to its box, so that the destructor can put
    // another box there.
    _Box*& target_;
};

} // namespace kvb
