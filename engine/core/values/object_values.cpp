// Storing objects, converting them to a declared interface, and reaching their default member.
#include "engine/core/values/object_values.h"

#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/ansi_value.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/types/type.h"

namespace kvb {

namespace {

GUID InterfaceOf(TypeMask type) { return type == KV_OBJECT ? IID_IDispatch : type.GetTypeGuid(SelectedUnit()); }

/// The slot has its new object before the old one is released, whose end may run macro code.
template <class Interface>
void StoreObject(Interface*& slot, ComPtr<Interface> object)
{
    Adopt(std::exchange(slot, object.Detach())).Reset();
}

/// What knows the default member of objects of that type.
KV_& DefaultMemberSource(TypeMask type, CodeUnit& code)
{
    static constinit class : public KV_ {
    } lateBound;
    KV_* declared = type == KV_OBJECT ? nullptr : type.GetType(code);
    return declared ? *declared : lateBound;
}

ComPtr<IDispatch> DispatchOf(IDispatch* held, TypeMask type)
{
    const KV_Type* declared = held && type != KV_OBJECT ? type.GetType(SelectedUnit()) : nullptr;
    return declared && declared->IsBareInterface() ? Query<IDispatch>(held) : ComPtr(held);
}

ComPtr<IDispatch> RequireDispatchOf(IDispatch* held, TypeMask type)
{
    ComPtr<IDispatch> dispatch = DispatchOf(held, type);
    if (held && !dispatch) RaiseError(Error::TypeMismatch);
    return dispatch;
}

} // namespace

ComPtr<IDispatch> ObjectForPlace(KV_Value& source, TypeMask target)
{
    IDispatch* held = source.GetDispatch();
    return target.IsSpecificObjectType() ? ComPtr(held) : RequireDispatchOf(held, source.GetTypeMask());
}

ComPtr<IDispatch> DispatchValue::GetDispatchQI() { return DispatchOf(object_, type_); }

void DispatchValue::CopyTo(KV_Value& destination)
{
    destination.SetDispatch(ObjectForPlace(*this, destination.GetTypeMask()).Get());
}

bool DispatchValue::IsInstanceOf(TypeMask type) { return object_ && Query<IUnknown>(object_, InterfaceOf(type)); }

bool DispatchValue::NeedsMarshal()
{
    if (!marshalCache_) marshalCache_ = IsAgileObject(object_);
    return *marshalCache_;
}

void DispatchValue::GetDisplayText(TextBuffer& out) { type_.AppendObjectText(out, object_); }

void DispatchValue::SetDispatch(IDispatch* object)
{
    ComPtr<IDispatch> converted =
        !object || type_ == KV_OBJECT ? ComPtr(object) : Query<IDispatch>(object, InterfaceOf(type_));
    if (object && !converted) return RaiseError(Error::TypeMismatch);
    marshalCache_.reset();
    StoreObject(object_, std::move(converted));
}

void DispatchValue::SetObjectRef(const VARIANT& object)
{
    if (!VariantIsObject(object)) return RaiseError(Error::NotAnObjectReference);
    SetDispatch(VariantGetDispatch(object));
}

Variant DispatchValue::GetVariant()
{
    CodeUnit& unit = SelectedUnit();
    // Held, since the member may store another object into this variable.
    ComPtr<IDispatch> object = RequireDispatchOf(object_, type_);
    if (unit.IsNetDialect()) return Variant(std::move(object));
    Variant result;
    DefaultMemberSource(type_, unit).GetPropertyValue(unit, object.Get(), NeedsMarshal(), result);
    return result;
}

void DispatchValue::SetVariant(const VARIANT& source)
{
    CodeUnit& unit = SelectedUnit();
    if (unit.IsNetDialect()) return SetObjectRef(source);
    const ComPtr<IDispatch> object = RequireDispatchOf(object_, type_);
    DefaultMemberSource(type_, unit).LetPropertyValue(unit, object.Get(), NeedsMarshal(), source);
}

void* DispatchValue::GetDataPtr()
{
    marshalCache_.reset();
    return &object_;
}

void DispatchValue::AssignFrom(KV_Value& source)
{
    // The reference form of a box variable would give the box itself, not the object in it.
    SetVariant(source.IsBoxed() ? source.GetVariant() : ValueToVariant(source));
}

std::unique_ptr<KV_Ansivalue> DispatchValue::MakeAnsi(TypeMask) { return MakeAnsiString(*this, true); }

KV_DispValue::~KV_DispValue() { StoreObject<IDispatch>(held_, nullptr); }

KV_Value* KV_DispValue::CloneTemp(CodeUnit& unit)
{
    return &unit.Values().Emplace<KV_DispValue>(ComPtr(object_), type_);
}

KV_Value* KV_DisprefValue::CloneTemp(CodeUnit& unit)
{
    return &unit.Values().Emplace<KV_DisprefValue>(&object_, type_);
}

void KV_WitheventsVarDispValue::SetDispatch(IDispatch* object)
{
    if (object_) events_.Unadvise();
    DispatchValue::SetDispatch(object);
    if (object_) events_.Advise(object_, nullptr);
}

void KV_WitheventsVarDispValue::Reset()
{
    ReleaseContents();
    events_.Close();
}

void KV_WitheventsVarDispValue::Dump(DumpWriter& writer)
{
    KV_Value::Dump(writer);
    events_.Dump(writer);
}

KV_ByrefDispValue::KV_ByrefDispValue(IDispatch** slot, TypeMask parameterType, TypeMask slotType)
    : KV_DispValue(nullptr, parameterType), slot_(*slot), slotInterface_(InterfaceOf(slotType))
{
    SetDispatch(parameterType == KV_OBJECT ? RequireDispatchOf(slot_, slotType).Get() : slot_);
    accepted_ = object_ || !slot_;
}

KV_ByrefDispValue::~KV_ByrefDispValue()
{
    if (accepted_) StoreObject(slot_, Query<IDispatch>(object_, slotInterface_));
}

bool UnknownValue::IsInstanceOf(TypeMask type) { return object_ && Query<IUnknown>(object_, InterfaceOf(type)); }
void UnknownValue::GetDisplayText(TextBuffer& out) { KV_UNKNOWN.AppendObjectText(out, object_); }
void UnknownValue::SetUnknown(IUnknown* object) { StoreObject(object_, ComPtr(object)); }
void UnknownValue::AssignFrom(KV_Value& source) { SetObjectRef(ValueToVariant(source)); }

void UnknownValue::SetObjectRef(const VARIANT& object)
{
    IUnknown* held = VariantGetUnknown(object);
    if (VariantIsObject(object) || VariantIsUnknown(object)) SetUnknown(held);
}

KV_Value* KV_UnkValue::CloneTemp(CodeUnit& unit) { return &unit.NewTempUnknown(ComPtr(object_)); }
KV_Value* KV_UnkrefValue::CloneTemp(CodeUnit& unit) { return &unit.Values().Emplace<KV_UnkrefValue>(&object_); }

} // namespace kvb
