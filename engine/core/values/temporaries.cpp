// Popping values as a given type, and making temporaries.
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/reference_classes.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

namespace {

// The result is an object of its own, since `auto` drops references, and it is complete before the
// pop can destroy the value it was read from. The pop follows even when the read has raised an
// error, so the stack gets one value shorter either way.
template <class Read>
auto ReadAndPop(CodeUnit& unit, Read read)
{
    auto result = read(unit.TopValue());
    unit.PopValue();
    return result;
}

/// Whether a reference to the value's data would dangle once the value is popped.
bool DataDiesWith(KV_Value& value)
{
    // One share is the value's and one is the answer.
    constexpr long kNoOtherShare = 2;
    const KV_Storage* storage = value.GetStorage();
    // GetStorageRef hands out a share by value, so a record that only this value holds counts 2
    // during the test. A count of 3 means that someone else keeps the bytes, and a value without a
    // shared record counts 0, so neither satisfies this last condition.
    return value.IsTemp() || (storage && storage->IsTemporary()) || value.GetStorageRef().ShareCount() == kNoOtherShare;
}

} // namespace

int64_t CodeUnit::PopAsInt64OrInt32() { return g_platform.int64Variants ? PopAsInt64() : PopAsInt32(); }

SCODE CodeUnit::PopAsErrorCode()
{
    return ReadAndPop(*this, [](KV_Value& top) { return top.GetErrorCode(); });
}

Bstr CodeUnit::PopAsBstr(TextMode mode)
{
    // GetBSTRDefault lets a String temporary move its text out instead of copying it. The value
    // has no text afterwards, which is acceptable only because the pop comes next.
    return ReadAndPop(*this, [&](KV_Value& top) { return top.GetBSTRDefault(mode); });
}

OwnedWString CodeUnit::PopAsOwnedWString(TextMode mode) { return OwnedWString(PopAsBstr(mode).View()); }

ComPtr<IDispatch> CodeUnit::PopAsDispatch()
{
    // The raw pointer goes into a ComPtr while the value is still on the stack, because popping
    // the value may drop the reference that kept the object alive.
    return ReadAndPop(*this, [](KV_Value& top) { return ComPtr(top.GetDispatch()); });
}

ComPtr<IDispatch> CodeUnit::PopAsDispatchQI()
{
    return ReadAndPop(*this, [](KV_Value& top) { return top.GetDispatchQI(); });
}

ComPtr<IUnknown> CodeUnit::PopAsUnknown()
{
    return ReadAndPop(*this, [](KV_Value& top) { return ComPtr(top.GetUnknown()); });
}

ComPtr<_Box> CodeUnit::PopAsBox()
{
    return ReadAndPop(*this, [](KV_Value& top) { return top.GetBoxedObject(); });
}

KV_Stream* CodeUnit::PopAsStream()
{
    return ReadAndPop(*this, [&](KV_Value& top) { return top.GetStream(*this); });
}

Variant CodeUnit::PopAsVariant()
{
    return ReadAndPop(*this, [](KV_Value& top) {
        Variant result;
        // Taking the contents over comes first; only a value that cannot give them up is
        // converted, and that may yield a reference.
        if (top.DetachVariant(result)) return result;
        result = ValueToVariant(top);
        // This must happen before the pop, while the data is still there. A reference to data that
        // outlives the value is left as it is, so the caller can still reach the original place.
        if (IsByRef(result) && DataDiesWith(top)) VariantDerefInPlace(result);
        return result;
    });
}

Variant CodeUnit::PopAsUnboxedVariant()
{
    if (!TopValue().IsBoxed()) return PopAsVariant();
    // The ComPtr returned by PopAsBox lasts until the end of this statement, so the box outlives
    // the pop while its value is read.
    Variant result = BoxGetValue(PopAsBox().Get());
    VariantUnbox(result);
    return result;
}

KV_Value& CodeUnit::NewTempDecimal(const DECIMAL& number)
{
    // Going through NewTempUntyped makes the number a box in the Net dialect and a Variant
    // otherwise.
    return NewTempUntyped(Variant::Adopt(NumberAsVariant<VT_DECIMAL>(number)));
}

KV_Value& CodeUnit::NewTempString(Bstr text)
{
    // The stack is also passed to the value itself, whose destructor gives its text back to the
    // stack as spare.
    return valuestack_.Emplace<KV_TempStrValue>(valuestack_, std::move(text));
}
KV_Value& CodeUnit::NewTempStringCopy(std::wstring_view text) { return NewTempString(ToBstr(text)); }

KV_Value& CodeUnit::NewTempVariant(Variant contents)
{
    return valuestack_.Emplace<KV_VariantValue>(std::move(contents));
}
KV_Value& CodeUnit::NewTempVariantCopy(const VARIANT& source) { return NewTempVariant(VariantCopyByValue(source)); }
KV_Value& CodeUnit::NewTempEmpty() { return NewTempVariant({}); }
// COM marks an omitted optional argument by an error Variant with this code.
KV_Value& CodeUnit::NewTempMissing() { return NewTempError(DISP_E_PARAMNOTFOUND); }

KV_Value& CodeUnit::NewTempNull()
{
    KV_Value& value = NewTempEmpty();
    value.SetNull();
    return value;
}

KV_Value& CodeUnit::NewTempError(SCODE code)
{
    KV_Value& value = NewTempEmpty();
    value.SetErrorCode(code);
    return value;
}

KV_Value& CodeUnit::NewTempVariantRef(VARIANT& target)
{
    return valuestack_.Emplace<KV_VariantValue>(&target, VARTYPE{VT_VARIANT}, nullptr);
}

KV_Value& CodeUnit::NewTempUntyped() { return IsNetDialect() ? NewTempBoxed(nullptr) : NewTempEmpty(); }

KV_Value& CodeUnit::NewTempUntyped(Variant contents)
{
    return IsNetDialect() ? NewTempBoxed(VariantGetBoxed(contents)) : NewTempVariant(std::move(contents));
}

KV_Value& CodeUnit::NewTempUntypedCopy(const VARIANT& source)
{
    return IsNetDialect() ? NewTempBoxed(VariantGetBoxed(source)) : NewTempVariantCopy(source);
}

KV_Value& CodeUnit::NewTempUnknown(ComPtr<IUnknown> object)
{
    return valuestack_.Emplace<KV_UnkValue>(std::move(object));
}

KV_Value& CodeUnit::NewTempObject(ComPtr<IDispatch> object, TypeMask type)
{
    if (type.IsNet()) return NewTempBoxedTyped(VariantGetBoxed(Variant(std::move(object))), type);
    return valuestack_.Emplace<KV_DispValue>(std::move(object), type);
}

KV_Value& CodeUnit::NewTempTypedObject(ComPtr<IDispatch> object, TypeMask type)
{
    KV_Value& value = NewTempObject(nullptr, type);
    // The value starts out as Nothing and receives the object by assignment, so the rules of
    // SetDispatch for the declared type apply, which constructing it with the object would bypass.
    value.SetDispatch(object.Get());
    return value;
}

KV_Value& CodeUnit::NewTempBoxed(ComPtr<_Box> box) { return NewTempBoxedTyped(std::move(box), KV_BOX); }

KV_Value& CodeUnit::NewTempBoxedTyped(ComPtr<_Box> box, TypeMask type)
{
    return valuestack_.Emplace<KV_BoxedValue>(std::move(box), type);
}

KV_Value& CodeUnit::NewTempBoxedIndexed(ComPtr<_Box> box, TypeMask type, std::span<const int32_t> indexes)
{
    if (indexes.size() <= KV_MAXDIM) return valuestack_.Emplace<KV_BoxedindexedValue>(std::move(box), type, indexes);
    // A value is pushed even after the error, so callers get a valid reference and find the stack
    // as deep as after a success.
    RaiseError(Error::WrongIndexCount);
    return NewTempBoxed(nullptr);
}

KV_Value& CodeUnit::NewTempByrefObject(IDispatch** slot, TypeMask parameterType, TypeMask slotType)
{
    if (parameterType.IsObject()) return valuestack_.Emplace<KV_ByrefDispValue>(slot, parameterType, slotType);
    return valuestack_.Emplace<KV_Byref2BoxedValue>(slot, parameterType, slotType);
}

KV_Value& CodeUnit::NewTempDefault(TypeMask type)
{
    // Number types are left alone; any other type is normalized first, and the next line then asks
    // for its number type again, so one that normalizes to a number gets a zero.
    if (NumberTypeOf(type) == VT_EMPTY) type = NormalizeTypeMask(type);
    if (VisitNumberType(NumberTypeOf(type), [&]<VARTYPE Type>() { NewTemp<Type>({}); })) return TopValue();
    if (type.IsNet()) return NewTempBoxedTyped(nullptr, type);
    if (type.IsArray()) return valuestack_.Emplace<KV_TempArrayValue>(type);
    if (type.IsString() || type.IsFixedString()) return NewTempString({});
    if (type.IsRecord() && type != KV_RECDEFTYPE) return valuestack_.Emplace<KV_TempTypeValue>(type);
    if (type == KV_UNKNOWN) return NewTempUnknown(nullptr);
    // In the Net dialect KV_OBJECT is no IDispatch temporary: it falls through to NewTempUntyped,
    // which makes a null box.
    if (type.IsObject() && !(type == KV_OBJECT && IsNetDialect())) return NewTempObject(nullptr, type);
    return NewTempUntyped();
}

KV_Value& CodeUnit::ValueFromVariant(void* data, TypeMask type, IRecordInfo* recordInfo)
{
    // MakeReference chooses the class, and the lambda only decides that the reference is built on
    // the stack. Nothing is locked or retained here, so the caller must see to it that `data`
    // outlives the reference.
    return MakeReference(*this, data, type, recordInfo, [&]<class Reference>(const auto&... arguments) -> KV_Value& {
        return valuestack_.Emplace<Reference>(arguments...);
    });
}

} // namespace kvb
