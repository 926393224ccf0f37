// The fields of records.
#pragma once

#include "engine/core/arrays/array_ref.h"
#include "engine/declarations/types/def_type.h"

namespace kvb {

class KV_Stream;
struct StoragePlace;

/// No record, and no field, is larger.
constexpr uint32_t kMaxRecordSize = 0x1000000;

/// A scalar field, and the base of the others. The operations take the address of the field itself.
class KV_RecElem : public KV_Elem {
public:
    /// `fieldType` is the type object behind the field's mask, if there is one.
    explicit KV_RecElem(KV_Elemdata data, KV_Type* fieldType = nullptr);

    Constness IsConstant() const final { return Constness::RecordField; }
    void PushValue(CodeUnit& code) override;

    uint32_t GetOffset() const final { return offset_; }
    uint32_t GetAnsiOffset() const { return ansiOffset_; }
    void SetOffsets(uint32_t offset, uint32_t ansiOffset);
    /// Null, after raising, when the value has no data.
    void* GetFieldPtr(KV_Value& record) const;
    StoragePlace PlaceAt(void* slot) const;

    virtual uint32_t GetSize() const { return ElementSize(); }
    virtual uint32_t GetAnsiSize() const { return ElementAnsiSize(); }
    /// What the field adds to the `Len` of its record.
    virtual uint32_t SumSizePart() const;
    virtual bool IsPlainCopy() const;
    virtual bool HoldsText() const;
    bool CanBeInVariant() const;

    virtual void CopyData(std::byte* destination, const std::byte* source) const;
    virtual void CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const;
    virtual void CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const;
    virtual void ClearData(std::byte* slot) const;
    virtual void ClearAnsiData(std::byte* ansiSlot) const;
    virtual bool StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const;

    /// That of a record, or of the records in an array. Lent.
    IRecordInfo* GetRecordInfo() const;

protected:
    void WriteTypeClause(TextBuffer& out) const override;

    TypeMask ElementType() const { return DeclaredType().Element(); }
    uint32_t ElementSize() const;
    uint32_t ElementAnsiSize() const;
    KV_Type* FieldType() const { return fieldType_.Get(); }

private:
    uint32_t offset_ = 0;
    uint32_t ansiOffset_ = 0;
    /// Nested records are reached through these and not through the mask, because a host may copy or free a record
    /// while no code unit is selected.
    ComPtr<KV_Type> fieldType_;
    KV_RecDefType* record_;
};

using KV_UserRecElem = KV_RecElem;

/// `name As New Class`
class KV_AutonewUserRecElem final : public KV_RecElem {
public:
    using KV_RecElem::KV_RecElem;

    void PushValue(CodeUnit& code) override;
};

/// An array whose elements lie in the record.
class KV_ArrayRecElem final : public KV_RecElem {
public:
    /// The bounds have passed `EmbeddedArrayFits`.
    KV_ArrayRecElem(KV_Elemdata data, KV_Type* fieldType, const ArrayBounds& bounds);

    std::span<const int32_t> GetLowerBounds() const override { return std::span(bounds_.lower, bounds_.dims); }
    std::span<const int32_t> GetUpperBounds() const override { return std::span(bounds_.upper, bounds_.dims); }

    uint32_t GetSize() const override { return count_ * ElementSize(); }
    uint32_t GetAnsiSize() const override { return count_ * ElementAnsiSize(); }
    uint32_t SumSizePart() const override { return count_ * KV_RecElem::SumSizePart(); }

    void CopyData(std::byte* destination, const std::byte* source) const override;
    void CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const override;
    void CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const override;
    void ClearData(std::byte* slot) const override;
    void ClearAnsiData(std::byte* ansiSlot) const override;
    bool StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const override;

private:
    void WriteTypeClause(TextBuffer& out) const override;

    ArrayBounds bounds_;
    uint32_t count_ = 1;
};

/// A SAFEARRAY pointer.
class KV_DynarrayRecElem final : public KV_RecElem {
public:
    using KV_RecElem::KV_RecElem;

    uint32_t GetSize() const override { return sizeof(SAFEARRAY*); }
    uint32_t GetAnsiSize() const override { return sizeof(SAFEARRAY*); }
    uint32_t SumSizePart() const override { return sizeof(SAFEARRAY*); }
    bool IsPlainCopy() const override { return false; }
    bool HoldsText() const override { return false; }

    void CopyData(std::byte* destination, const std::byte* source) const override;
    void CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const override;
    void CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const override;
    void ClearData(std::byte* slot) const override;
    void ClearAnsiData(std::byte* ansiSlot) const override;
    bool StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const override;

private:
    void WriteTypeClause(TextBuffer& out) const override;
    ArrayRef ArrayAt(const std::byte* slot) const;
    /// If not, the array has to be left to the system.
    bool IsMaskUsable() const;
};

/// Whether an array of these bounds, with elements of that type, is small enough to lie in a record.
bool EmbeddedArrayFits(TypeMask element, const ArrayBounds& bounds);

/// The field that suits the dimensions of `data.type`.
std::unique_ptr<KV_RecElem> MakeRecElem(CodeUnit& code, KV_Elemdata data, const ArrayBounds& bounds);

} // namespace kvb
