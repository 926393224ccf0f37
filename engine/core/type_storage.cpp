// Copying, emptying and transferring a raw slot of which only the type is known.
#include "engine/core/type_mask.h"

#include "engine/core/arithmetic/decimal.h"
#include "engine/core/arrays/array_ops.h"
#include "engine/core/errors.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/file_transfer.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/declarations/types/record_type.h"
#include "engine/runtime/files/stream.h"

#include <algorithm>
#include <cstring>

namespace kvb {
namespace {

enum class SlotKind {
    /// Bytes that own nothing.
    Plain,
    FixedString,
    String,
    Variant,
    /// An object, an IUnknown or a box; the last also for a .NET array.
    Interface,
    Record,
    Array,
};

SlotKind SlotKindOf(TypeMask type)
{
    if (type.IsNet() || type.IsObjectReference()) return SlotKind::Interface;
    if (type.IsArray()) return SlotKind::Array;
    switch (type.Kind()) {
    case TypeKind::FixedString: return SlotKind::FixedString;
    case TypeKind::String: return SlotKind::String;
    case TypeKind::Variant: return SlotKind::Variant;
    case TypeKind::Record: return SlotKind::Record;
    default: return SlotKind::Plain;
    }
}

template <class T>
T& SlotAs(const void* slot)
{
    return *static_cast<T*>(const_cast<void*>(slot));
}

ArrayRef ArrayInSlot(TypeMask type, const void* slot) { return {&SlotAs<SAFEARRAY*>(slot), NormalizeTypeMask(type)}; }

std::span<wchar_t> TextInSlot(TypeMask type, const void* slot) { return {&SlotAs<wchar_t>(slot), type.Id()}; }

void StoreInterface(void* slot, ComPtr<IUnknown> object)
{
    Adopt(std::exchange(SlotAs<IUnknown*>(slot), object.Detach())).Reset();
}

/// Does nothing for a record whose type is not known.
template <class Operation, class... Arguments>
void OnRecord(TypeMask type, Operation operation, Arguments... arguments)
{
    if (const KV_RecDefType* record = type.GetRecDefType()) (record->*operation)(arguments...);
}

void FixedStringToAnsi(std::span<char> bytes, std::span<const wchar_t> text)
{
    const size_t copied = ToAnsiString({text.data(), text.size()}).copy(bytes.data(), bytes.size());
    std::ranges::fill(bytes.subspan(copied), ' ');
}

} // namespace

bool TypeMask::IsBlittable() const
{
    const SlotKind kind = SlotKindOf(*this);
    if (kind != SlotKind::Record) return kind == SlotKind::Plain || kind == SlotKind::FixedString;
    const KV_RecDefType* record = GetRecDefType();
    return record && record->IsPlainCopy();
}

bool TypeMask::MayHoldText() const
{
    const KV_RecDefType* record = IsRecord() ? GetRecDefType() : nullptr;
    return record ? record->HasStringFields() : CanHoldText();
}

bool TypeMask::CanBeInVariant() const
{
    if (!IsRecord()) return !IsFixedString();
    const KV_RecDefType* record = GetRecDefType();
    return g_platform.records && (!record || record->CanBeInVariant());
}

void TypeMask::CopyData(void* destination, const void* source) const
{
    switch (SlotKindOf(*this)) {
    case SlotKind::Plain:
    case SlotKind::FixedString: std::memmove(destination, source, GetStorageSize()); break;
    case SlotKind::String: CopyBstrInto(SlotAs<BSTR>(destination), SlotAs<BSTR>(source)); break;
    case SlotKind::Variant: VariantSetTyped(SlotAs<VARIANT>(destination), SlotAs<VARIANT>(source)); break;
    case SlotKind::Interface: StoreInterface(destination, ComPtr<IUnknown>(SlotAs<IUnknown*>(source))); break;
    case SlotKind::Record: OnRecord(*this, &KV_RecDefType::CopyData, destination, source); break;
    case SlotKind::Array: ArrayCopy(ArrayInSlot(*this, source), ArrayInSlot(*this, destination)); break;
    }
}

void TypeMask::ClearData(void* slot) const
{
    switch (SlotKindOf(*this)) {
    case SlotKind::Plain:
    case SlotKind::FixedString:
        std::memset(slot, 0, GetStorageSize());
        if (NormalizeTypeMask(*this) == KV_DEC) SlotAs<DECIMAL>(slot) = MakeDecimal();
        break;
    case SlotKind::String: ReplaceBstr(SlotAs<BSTR>(slot), {}); break;
    case SlotKind::Variant: ClearVariant(SlotAs<VARIANT>(slot)); break;
    case SlotKind::Interface: StoreInterface(slot, nullptr); break;
    case SlotKind::Record: OnRecord(*this, &KV_RecDefType::ClearData, slot); break;
    case SlotKind::Array: ArrayInSlot(*this, slot).DestroyArray(); break;
    }
}

void TypeMask::ClearAnsiData(void* slot) const
{
    switch (SlotKindOf(*this)) {
    case SlotKind::FixedString: std::memset(slot, 0, GetAnsiSize()); break;
    case SlotKind::Record: OnRecord(*this, &KV_RecDefType::ClearAnsiData, slot); break;
    case SlotKind::Array: ArrayInSlot(*this, slot).DestroyAnsiArray(); break;
    default: ClearData(slot);
    }
}

void TypeMask::CopyToAnsi(void* ansiDestination, const void* source) const
{
    const SlotKind kind = SlotKindOf(*this);
    if (kind == SlotKind::Record) return OnRecord(*this, &KV_RecDefType::CopyToAnsi, ansiDestination, source);
    std::memset(ansiDestination, 0, IsArray() ? sizeof(void*) : GetAnsiSize());
    switch (kind) {
    case SlotKind::FixedString:
        FixedStringToAnsi({&SlotAs<char>(ansiDestination), Id()}, TextInSlot(*this, source));
        break;
    case SlotKind::String: SlotAs<BSTR>(ansiDestination) = AnsiBstrFromBstr(SlotAs<BSTR>(source)).Detach(); break;
    case SlotKind::Array: ArrayCopyToAnsi(ArrayInSlot(*this, source), ArrayInSlot(*this, ansiDestination)); break;
    default: CopyData(ansiDestination, source);
    }
}

void TypeMask::CopyFromAnsi(void* ansiSource, void* destination) const
{
    switch (SlotKindOf(*this)) {
    case SlotKind::Plain: CopyData(destination, ansiSource); break;
    case SlotKind::FixedString:
        AlignText(TextInSlot(*this, destination), FromAnsi({&SlotAs<char>(ansiSource), Id()}), AssignKind::LSet);
        break;
    case SlotKind::String:
        ReplaceBstr(SlotAs<BSTR>(destination), BstrFromAnsiBstr(Bstr::Adopt(SlotAs<BSTR>(ansiSource)).Get()));
        break;
    case SlotKind::Variant: ReplaceContents(SlotAs<VARIANT>(destination), SlotAs<VARIANT>(ansiSource)); break;
    case SlotKind::Interface: StoreInterface(destination, Adopt(SlotAs<IUnknown*>(ansiSource))); break;
    case SlotKind::Record: return OnRecord(*this, &KV_RecDefType::CopyFromAnsi, ansiSource, destination);
    case SlotKind::Array: return ArrayCopyFromAnsi(ArrayInSlot(*this, destination), ArrayInSlot(*this, ansiSource));
    }
    std::memset(ansiSource, 0, IsArray() ? sizeof(void*) : GetAnsiSize());
}

bool TypeMask::StreamGetPut(KV_Stream& stream, Transfer direction, void* slot) const
{
    switch (SlotKindOf(*this)) {
    case SlotKind::Plain: return stream.Transfer(direction, slot, GetStorageSize());
    case SlotKind::FixedString: return FixedStringGetPut(stream, direction, TextInSlot(*this, slot));
    case SlotKind::String: return StringGetPut(stream, direction, SlotAs<BSTR>(slot));
    case SlotKind::Variant: return VariantStreamIO(SlotAs<VARIANT>(slot), stream, direction);
    case SlotKind::Array: return ArrayGetPut(ArrayInSlot(*this, slot), stream, direction);
    case SlotKind::Record:
        if (const KV_RecDefType* record = GetRecDefType()) return record->StreamData(stream, direction, slot);
        break;
    case SlotKind::Interface: break;
    }
    return Failure(Error::TypeMismatch);
}

} // namespace kvb
