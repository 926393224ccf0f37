// Values as VARIANTs, and VARIANTs into values.
#include "engine/core/variant/value_bridge.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"

namespace kvb {
namespace {

bool HasLastingStorage(KV_Value& value)
{
    return value.IsRef() && !value.IsTempArray() && !value.IsStorageArray() && !value.IsTempRecord() &&
           !value.GetTypeMask().IsFixedString();
}

Variant ReferenceToVariant(VARIANT& variable)
{
    VARIANT& holder = LastInChain(variable);
    // Those outside expect a String to have a text, if only an empty one.
    if (holder.vt == VT_BSTR && !holder.bstrVal) holder.bstrVal = AllocBstrLen(0).Detach();
    if (holder.vt == VT_RECORD) return Variant::Adopt(VariantMakeByRef(VT_RECORD, holder.pvRecord, holder.pRecInfo));
    return Variant::Adopt(VariantMakeByRef(VT_VARIANT, &holder));
}

/// An object variable may hold an object that has no IDispatch.
Variant ObjectToVariant(KV_Value& value)
{
    ComPtr<IDispatch> dispatch = value.GetDispatchQI();
    if (dispatch || value.IsNothing()) return Variant(std::move(dispatch));
    Variant bare;
    VariantSetUnknown(bare, value.GetUnknown());
    return bare;
}

Variant ReferenceToValue(KV_Value& value)
{
    if (VARIANT* variable = value.GetVariantPtr()) return ReferenceToVariant(*variable);
    const VARTYPE type = value.GetDeclaredVarType();
    if (_Box** box = value.GetBoxPtr()) return Variant::Adopt(VariantMakeByRef(type, box));
    if (!value.GetTypeMask().Element().CanBeInVariant()) return Failure<Variant>(Error::TypeMismatch);

    IRecordInfo* record = nullptr;
    if (type == VT_DISPATCH) {
        // The variable may hold an interface that is not its object's IDispatch.
        if (value.GetDispatchQI().Get() != value.GetDispatch()) return ObjectToVariant(value);
    } else if (type == VT_RECORD) {
        record = value.GetRecordInfo();
        if (!record) return Failure<Variant>(Error::TypeMismatch);
    } else if (type == (VT_ARRAY | VT_RECORD)) {
        EnsureRecordArray(value.GetArray());
    }
    return Variant::Adopt(VariantMakeByRef(type, value.GetDataPtr(), record));
}

Variant CopyOfValue(KV_Value& value)
{
    Variant copy;
    const VARTYPE type = value.GetDeclaredVarType();
    if (_Box** box = value.GetBoxPtr()) return BoxGetValue(*box);
    if (const VARIANT* held = value.GetVariantPtr()) return VariantCopyByValue(*held);
    switch (type) {
    case VT_EMPTY: break;
    case VT_NULL: VariantSetNull(copy); break;
    case VT_ERROR: VariantSetError(copy, value.GetErrorCode()); break;
    case VT_BSTR: return Variant(value.GetBSTR(TextMode::Locale));
    case VT_DISPATCH: return ObjectToVariant(value);
    case VT_UNKNOWN: VariantSetUnknown(copy, value.GetUnknown()); break;
    case VT_VARIANT: return value.GetVariant();
    case VT_RECORD: VariantSetRecord(copy, value.GetRecord()); break;
    default:
        if (type & VT_ARRAY)
            VariantSetArray(copy, value.GetArray());
        else if (value.GetTypeMask() == KV_CHAR)
            VariantSetChar(copy, value.GetFirstChar());
        else if (!VisitNumberType(type, [&]<VARTYPE Type>() { VariantSet<Type>(copy, value.Get<Type>()); }))
            RaiseError(Error::BuiltinNotImplemented);
    }
    return copy;
}

/// Many answers are both a legitimate value and what a failure leaves.
bool HasFailed(bool suspicious) { return suspicious && IsStopRequested(); }

void PushConvertedArgument(const VARIANT& argument, CodeUnit& unit, TypeMask type)
{
    VariantToValue(argument, unit.NewTempDefault(type));
}

void PushReferenceArgument(VARIANT& argument, CodeUnit& unit, TypeMask type)
{
    if (type != KV_VARIANT && !TypeMasksCompatible(type, VariantTypeMask(argument))) {
        if (argument.vt != (VT_BYREF | VT_DISPATCH)) return PushConvertedArgument(argument, unit, type);
        unit.NewTempByrefObject(argument.ppdispVal, type, type.IsNet() ? KV_BOX : KV_OBJECT);
    } else if (argument.vt == kVariantReference) {
        unit.NewTempVariantRef(*argument.pvarVal);
    } else if (type == KV_VARIANT) {
        unit.NewTempVariantRef(argument);
    } else {
        unit.ValueFromVariant(argument.byref, type, VariantGetRecordInfo(argument));
    }
}

/// Keeps the stack balanced with a stand-in for the field.
bool FailField(CodeUnit& unit, Error error, HRESULT result = S_OK)
{
    unit.PopValue();
    unit.NewTempUntyped();
    if (SUCCEEDED(result)) return Failure(error);
    RaiseHResultError(error, result);
    return false;
}

} // namespace

Variant ValueToVariant(KV_Value& value)
{
    if (const VARTYPE type = value.NumberType(); type != VT_EMPTY) {
        if (value.IsRef()) return Variant::Adopt(VariantMakeByRef(type, value.GetDataPtr()));
        Variant number;
        VisitNumberType(type, [&]<VARTYPE Type>() { VariantSet<Type>(number, value.Number<Type>()); });
        return number;
    }
    // An element of a .NET array has no address.
    if (value.IsBoxed() && !value.GetBoxPtr()) return value.GetVariant();
    return HasLastingStorage(value) ? ReferenceToValue(value) : CopyOfValue(value);
}

Variant OperandToVariant(KV_Value& value)
{
    // The empty text that the reference would have shown, but the String's own.
    if (value.GetTypeMask().IsString() && value.HasNullText()) return Variant(std::wstring_view());
    return ValueToVariant(value);
}

void VariantToValue(const VARIANT& source, KV_Value& destination)
{
    if (VARIANT* held = destination.GetVariantPtr()) return VariantSetTyped(*held, source);

    const VARTYPE type = destination.GetDeclaredVarType();
    if (VariantIsArray(source) && type != VT_BSTR) {
        if (VariantContentType(source) == type) return destination.SetArray(VariantGetArray(source));
        return destination.AssignFromVariant(source);
    }
    switch (type) {
    case VT_BSTR:
    case VT_ARRAY | VT_UI1: {
        Bstr text = VariantToBSTR(source, TextMode::Locale);
        if (!HasFailed(text.IsEmpty())) destination.SetBSTRMove(std::move(text));
        return;
    }
    case VT_DISPATCH: return destination.SetObjectRef(source);
    case VT_UNKNOWN:
        if (IUnknown* object = VariantGetUnknown(source); !HasFailed(!object)) destination.SetUnknown(object);
        return;
    case VT_RECORD:
        if (const RecordRef record = VariantGetRecord(source); record.data) destination.SetRecord(record);
        return;
    }
    const bool isNumber = VisitNumberType(destination.NumberType(), [&]<VARTYPE Type>() {
        if (const auto number = TryVariantTo<Type>(source)) destination.Set<Type>(*number);
    });
    if (!isNumber) destination.AssignFromVariant(source);
}

void VariantAssignValue(VARIANT& target, KV_Value& value)
{
    VARIANT& holder = LastInChain(target);
    if (!IsByRef(holder)) {
        Variant copy = value.HasNullText() ? Variant(Bstr()) : value.GetVariant();
        if (!HasFailed(copy.vt == VT_EMPTY)) ReplaceContents(holder, copy.Detach());
        return;
    }
    const bool isNumber = VisitNumberType(VariantContentType(holder), [&]<VARTYPE Type>() {
        if (const auto number = value.TryGet<Type>()) StoreNumber<Type>(VariantData<NumberOf<Type>>(holder), *number);
    });
    if (isNumber) return;
    if (VariantIsString(holder)) {
        Bstr text = value.HasNullText() ? Bstr() : value.GetBSTR(TextMode::Locale);
        if (!HasFailed(text.IsEmpty())) VariantSetBstrMove(holder, std::move(text));
        return;
    }
    if (const Variant source = ValueToVariant(value); !HasFailed(source.vt == VT_EMPTY)) VariantAssign(holder, source);
}

void ArgumentValueFromVariant(VARIANT* argument, CodeUnit& unit, TypeMask parameterType, bool allowByRef)
{
    if (!argument) {
        unit.NewTempMissing();
    } else if (allowByRef && IsByRef(*argument)) {
        PushReferenceArgument(*argument, unit, parameterType);
    } else if (ComPtr<_Box> box = allowByRef && parameterType == KV_BOX ? VariantGetBoxed(*argument) : nullptr) {
        unit.NewTempBoxed(std::move(box));
    } else {
        PushConvertedArgument(*argument, unit, parameterType);
    }
}

bool RecordFieldByName(const RecordRef& record, CodeUnit& unit, WideText name)
{
    if (!record.info) return FailField(unit, Error::TypeMismatch);
    // A reference, or the copy of an array that lies in the record.
    Variant field;
    void* embedded = nullptr;
    const HRESULT result = record.info->GetFieldNoCopy(record.data, name.c_str(), &field, &embedded);
    if (FAILED(result))
        return FailField(unit, result == TYPE_E_FIELDNOTFOUND ? Error::ExpectingFieldIdentifier : Error::Automation,
                         result);

    StoragePlace place{VariantGetDataPtr(field), VariantTypeMask(field), VariantGetRecordInfo(field)};
    ArrayBounds bounds;
    if (field.vt == kVariantReference) {
        place = {field.pvarVal, KV_VARIANT};
    } else if (place.type.IsNone()) {
        return FailField(unit, Error::TypeMismatch);
    } else if (embedded && place.type.IsArray()) {
        bounds = VariantGetArray(field).GetBounds();
        if (bounds.dims <= 0) return FailField(unit, Error::BuiltinNotImplemented);
        place.data = embedded;
        place.lowerBounds = std::span(bounds.lower).first(bounds.dims);
        place.upperBounds = std::span(bounds.upper).first(bounds.dims);
    }
    if (unit.TopValue().IsRef()) {
        ValueAnchor anchor = AnchorOf(unit.TopValue());
        ReplaceTopByField(unit, place);
        unit.Values().AnchorTop(std::move(anchor));
        return true;
    }

    // The record dies with its value, so the field is copied out first.
    Variant copy;
    if (bounds.dims > 0) {
        SAFEARRAY* descriptor = nullptr;
        const ArrayRef view(&descriptor, place.type, place.recordInfo);
        if (RedimArray(view, bounds, {.resizable = false, .externalData = embedded})) VariantSetArray(copy, view);
        view.DestroyArray();
    } else {
        copy = VariantCopyByValue(field);
    }
    unit.PopValue();
    unit.NewTempUntyped(std::move(copy));
    return true;
}

} // namespace kvb
