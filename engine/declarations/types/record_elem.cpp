// The operations on one field of a record.
#include "engine/declarations/types/record_elem.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/file_transfer.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_table.h"
#include "engine/runtime/files/stream.h"

#include <algorithm>
#include <cstring>

namespace kvb {

namespace {

SAFEARRAY** ArrayIn(const std::byte* slot) { return reinterpret_cast<SAFEARRAY**>(const_cast<std::byte*>(slot)); }

} // namespace

KV_RecElem::KV_RecElem(KV_Elemdata data, KV_Type* fieldType)
    : KV_Elem(std::move(data)), fieldType_(fieldType), record_(fieldType ? fieldType->AsRecDefType() : nullptr)
{
}

void KV_RecElem::SetOffsets(uint32_t offset, uint32_t ansiOffset)
{
    offset_ = offset;
    ansiOffset_ = ansiOffset;
}

void* KV_RecElem::GetFieldPtr(KV_Value& record) const
{
    // What stands in for an element or a With object that could not be had holds no record.
    if (const VARIANT* variant = record.GetVariantPtr(); variant && !VariantIsRecord(*variant))
        return Failure<void*>(Error::TypeMismatch);
    auto* data = static_cast<std::byte*>(record.GetDataPtr());
    return data ? data + offset_ : nullptr;
}

StoragePlace KV_RecElem::PlaceAt(void* slot) const
{
    return {slot, DeclaredType(), GetRecordInfo(), GetLowerBounds(), GetUpperBounds()};
}

void KV_RecElem::PushValue(CodeUnit& code)
{
    if (void* slot = GetFieldPtr(code.TopValue())) ReplaceTopByField(code, PlaceAt(slot));
}

IRecordInfo* KV_RecElem::GetRecordInfo() const { return record_ ? record_->GetRecordInfo() : nullptr; }

uint32_t KV_RecElem::ElementSize() const { return record_ ? record_->GetSize() : ElementType().GetStorageSize(); }

uint32_t KV_RecElem::ElementAnsiSize() const { return record_ ? record_->GetAnsiSize() : ElementType().GetAnsiSize(); }

uint32_t KV_RecElem::SumSizePart() const { return record_ ? record_->SumElemSizes() : ElementType().GetPackedSize(); }

bool KV_RecElem::IsPlainCopy() const { return record_ ? record_->IsPlainCopy() : ElementType().IsBlittable(); }

bool KV_RecElem::HoldsText() const { return record_ ? record_->HasStringFields() : ElementType().MayHoldText(); }

bool KV_RecElem::CanBeInVariant() const { return DeclaredType().CanBeInVariant(); }

void KV_RecElem::CopyData(std::byte* destination, const std::byte* source) const
{
    record_ ? record_->CopyData(destination, source) : ElementType().CopyData(destination, source);
}

void KV_RecElem::CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const
{
    ElementType().CopyToAnsi(ansiSlot, slot);
}

void KV_RecElem::CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const
{
    ElementType().CopyFromAnsi(ansiSlot, slot);
}

void KV_RecElem::ClearData(std::byte* slot) const
{
    record_ ? record_->ClearData(slot) : ElementType().ClearData(slot);
}

void KV_RecElem::ClearAnsiData(std::byte* ansiSlot) const { ElementType().ClearAnsiData(ansiSlot); }

bool KV_RecElem::StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const
{
    return ElementType().StreamGetPut(stream, direction, slot);
}

void KV_RecElem::WriteTypeClause(TextBuffer& out) const { ElementType().AppendTypeName(out.Append(L" As ")); }

void KV_AutonewUserRecElem::PushValue(CodeUnit& code)
{
    KV_RecElem::PushValue(code);
    KV_Value& field = code.TopValue();
    if (!code.StopRequested() && field.IsNothing()) StoreNewObject(code, *FieldType(), field);
}

KV_ArrayRecElem::KV_ArrayRecElem(KV_Elemdata data, KV_Type* fieldType, const ArrayBounds& bounds)
    : KV_RecElem(std::move(data), fieldType), bounds_(bounds)
{
    for (int i = 0; i < bounds.dims; ++i) count_ *= bounds.upper[i] - bounds.lower[i] + 1;
}

void KV_ArrayRecElem::CopyData(std::byte* destination, const std::byte* source) const
{
    if (IsPlainCopy()) return void(std::memmove(destination, source, GetSize()));
    const uint32_t stride = ElementSize();
    for (uint32_t i = 0; i < count_; ++i) KV_RecElem::CopyData(destination + i * stride, source + i * stride);
}

void KV_ArrayRecElem::CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const
{
    if (IsPlainCopy() && !HoldsText()) return void(std::memcpy(ansiSlot, slot, GetSize()));
    const uint32_t stride = ElementSize();
    const uint32_t ansiStride = ElementAnsiSize();
    for (uint32_t i = 0; i < count_; ++i) KV_RecElem::CopyToAnsi(ansiSlot + i * ansiStride, slot + i * stride);
}

void KV_ArrayRecElem::CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const
{
    if (IsPlainCopy() && !HoldsText()) {
        std::memcpy(slot, ansiSlot, GetSize());
        return ClearAnsiData(ansiSlot);
    }
    const uint32_t stride = ElementSize();
    const uint32_t ansiStride = ElementAnsiSize();
    for (uint32_t i = 0; i < count_; ++i) KV_RecElem::CopyFromAnsi(ansiSlot + i * ansiStride, slot + i * stride);
}

void KV_ArrayRecElem::ClearData(std::byte* slot) const
{
    if (IsPlainCopy()) return void(std::memset(slot, 0, GetSize()));
    const uint32_t stride = ElementSize();
    for (uint32_t i = 0; i < count_; ++i) KV_RecElem::ClearData(slot + i * stride);
}

void KV_ArrayRecElem::ClearAnsiData(std::byte* ansiSlot) const
{
    if (IsPlainCopy()) return void(std::memset(ansiSlot, 0, GetAnsiSize()));
    const uint32_t stride = ElementAnsiSize();
    for (uint32_t i = 0; i < count_; ++i) KV_RecElem::ClearAnsiData(ansiSlot + i * stride);
}

/// An array with bounds is stored without a descriptor: just its elements.
bool KV_ArrayRecElem::StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const
{
    if (ElementType().IsNumber()) return stream.Transfer(direction, slot, ElementSize(), count_);
    const uint32_t stride = ElementSize();
    for (uint32_t i = 0; i < count_; ++i)
        if (!KV_RecElem::StreamData(stream, direction, slot + i * stride)) return false;
    return true;
}

void KV_ArrayRecElem::WriteTypeClause(TextBuffer& out) const
{
    for (int i = 0; i < bounds_.dims; ++i) {
        out.Append(i == 0 ? L"(" : L", ");
        if (bounds_.lower[i] != 0) out.AppendNumber(bounds_.lower[i]).Append(L" To ");
        out.AppendNumber(bounds_.upper[i]);
    }
    KV_RecElem::WriteTypeClause(out.AppendChar(L')'));
}

ArrayRef KV_DynarrayRecElem::ArrayAt(const std::byte* slot) const
{
    return ArrayRef(ArrayIn(slot), DeclaredType(), GetRecordInfo());
}

bool KV_DynarrayRecElem::IsMaskUsable() const { return !FieldType() || FieldType()->IsOfSelectedUnit(); }

void KV_DynarrayRecElem::CopyData(std::byte* destination, const std::byte* source) const
{
    if (destination == source) return;
    if (IsMaskUsable()) return ArrayCopy(ArrayAt(source), ArrayAt(destination));
    ClearData(destination);
    SafeArrayCopy(*ArrayIn(source), ArrayIn(destination));
}

void KV_DynarrayRecElem::CopyToAnsi(std::byte* ansiSlot, const std::byte* slot) const
{
    DeclaredType().CopyToAnsi(ansiSlot, slot);
}

void KV_DynarrayRecElem::CopyFromAnsi(std::byte* ansiSlot, std::byte* slot) const
{
    DeclaredType().CopyFromAnsi(ansiSlot, slot);
}

void KV_DynarrayRecElem::ClearData(std::byte* slot) const
{
    if (!*ArrayIn(slot)) return;
    if (IsMaskUsable()) return ArrayAt(slot).AbandonArray();
    FreeArray(std::exchange(*ArrayIn(slot), nullptr));
}

void KV_DynarrayRecElem::ClearAnsiData(std::byte* ansiSlot) const { ArrayAt(ansiSlot).DestroyAnsiArray(); }

bool KV_DynarrayRecElem::StreamData(KV_Stream& stream, Transfer direction, std::byte* slot) const
{
    return ArrayGetPut(ArrayAt(slot), stream, direction);
}

void KV_DynarrayRecElem::WriteTypeClause(TextBuffer& out) const { KV_RecElem::WriteTypeClause(out.Append(L"()")); }

bool EmbeddedArrayFits(TypeMask element, const ArrayBounds& bounds)
{
    // Elements without a size are still counted.
    int64_t size = std::max<uint32_t>(element.GetStorageSize(), 1);
    for (int i = 0; i < bounds.dims; ++i) {
        size *= int64_t{bounds.upper[i]} - bounds.lower[i] + 1;
        if (size < 0 || size > kMaxRecordSize) return false;
    }
    return true;
}

std::unique_ptr<KV_RecElem> MakeRecElem(CodeUnit& code, KV_Elemdata data, const ArrayBounds& bounds)
{
    const TypeMask type = data.type;
    KV_Type* fieldType =
        type.IsDeclared() && type.Kind() != TypeKind::FixedString ? code.Types().Get(type.Id()) : nullptr;
    if (type.IsDynamicArray()) return std::make_unique<KV_DynarrayRecElem>(std::move(data), fieldType);
    if (type.IsFixedArray()) return std::make_unique<KV_ArrayRecElem>(std::move(data), fieldType, bounds);
    return std::make_unique<KV_RecElem>(std::move(data), fieldType);
}

} // namespace kvb
