#include "engine/interop/declare/native_arguments.h"

#include "engine/core/errors.h"
#include "engine/core/unit_state.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"

#include <cstring>

namespace kvb {

size_t NativeArgBlock::SlotSize(VARTYPE type)
{
    if (type & (VT_BYREF | VT_ARRAY)) return sizeof(void*);
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
    case VT_I4:
    case VT_UI4:
    case VT_ERROR:
    case VT_R4:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(int32_t);
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8: return sizeof(int64_t);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

void NativeArgBlock::PushNativeArg(VARTYPE type, const void* data)
{
    switch (type) {
    case VT_I1: return AppendWord(*static_cast<const int8_t*>(data));
    case VT_UI1: return AppendWord(*static_cast<const uint8_t*>(data));
    case VT_I2:
    case VT_BOOL: return AppendWord(*static_cast<const int16_t*>(data));
    case VT_UI2: return AppendWord(*static_cast<const uint16_t*>(data));
    default: return Append(data, SlotSize(type));
    }
}

void NativeArgBlock::Append(const void* data, size_t size)
{
    if (size_ + size <= kInlineBytes) {
        std::memcpy(inline_ + size_, data, size);
    } else {
        if (spilled_.empty()) spilled_.assign(inline_, inline_ + size_);
        const auto* bytes = static_cast<const std::byte*>(data);
        spilled_.insert(spilled_.end(), bytes, bytes + size);
    }
    size_ += size;
}

NativeArguments::~NativeArguments()
{
    ansiCopies_.clear();
    for (const Buffer& buffer : buffers_) buffer.original->AssignFrom(*buffer.copy);
}

bool NativeArguments::PushNative(const KV_Arg& parameter, KV_Value& value)
{
    // A String without a text, as vbNullString is, reaches a parameter by value as a null pointer, which functions
    // tell from "", and is given none on the way.
    if (parameter.byVal && parameter.type.IsString() && value.HasNullText()) {
        PushPointer(nullptr);
        return true;
    }
    KV_Value* adapted = Adapt(parameter, value);
    if (!adapted) return Failure(Error::TypeMismatch);
    if (const VARIANT* variant = adapted->GetVariantPtr(); variant && !CheckVariantNesting(*variant)) return false;
    const void* data = unit_.StopRequested() ? nullptr : AddressOf(*adapted, parameter.type);
    if (unit_.StopRequested()) return false;

    if (parameter.byVal)
        PushNativeArg(TypeMaskToVarType(parameter.type), data);
    else
        PushPointer(data);
    return true;
}

/// Null when the value does not suit the parameter.
KV_Value* NativeArguments::Adapt(const KV_Arg& parameter, KV_Value& value)
{
    const TypeMask type = parameter.type;
    const TypeMask actual = value.GetTypeMask();
    if (type.IsRecord() && parameter.byVal) return nullptr;
    // Whatever the callee does with its pointer must not reach a literal.
    if (type.IsNone()) return value.IsConstantValue() ? &PushCopy(value, actual) : &value;

    if (!parameter.byVal && rules_.needsVariables && parameter.kind == ArgKind::Required && !value.IsRef())
        return nullptr;
    if (type.IsVariant()) {
        if (value.GetVariantPtr() && !value.IsConstantValue()) return &value;
        Variant wrapped = ValueToVariant(value);
        if (value.IsBoxed()) VariantUnbox(wrapped);
        return &unit_.NewTempVariant(std::move(wrapped));
    }
    if (type.IsString() && actual.IsFixedString() && value.IsRef())
        return buffers_.emplace_back(Buffer{&PushCopy(value, KV_STR), &value}).copy;

    // A Variant may hold the right kind of object under the wrong interface.
    const bool sameForm = value.CanBindByRef(type, true) && !actual.IsFixedString() &&
                          !(type.IsSpecificObjectType() && value.GetVariantPtr());
    if (sameForm) return &value;
    if (type.IsArray() || type.IsRecord() || (!parameter.byVal && value.IsRef())) return nullptr;
    return &PushCopy(value, type);
}

KV_Value& NativeArguments::PushCopy(KV_Value& value, TypeMask type)
{
    unit_.PushValue(value);
    unit_.ConvertTop(type, true);
    return unit_.TopValue();
}

void* NativeArguments::AddressOf(KV_Value& value, TypeMask type)
{
    if (type.IsArray()) return value.GetArray().GetArrayPtr();
    if (rules_.ansi && (type.IsString() || type.IsRecord())) {
        if (auto copy = value.MakeAnsi(type)) return ansiCopies_.emplace_back(std::move(copy))->GetAnsiPtr();
    }

    VARIANT* variant = value.GetVariantPtr();
    // A Variant, also one declared As Any, is the VARIANT where it lives: a reference to one is followed.
    if (variant && (type.IsVariant() || type.IsNone())) return &LastInChain(*variant);
    return value.GetDataPtr();
}

} // namespace kvb
