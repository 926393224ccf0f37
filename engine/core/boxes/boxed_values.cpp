// The operations of boxed values, and the forms that stand for by-reference arguments and for elements.
#include "engine/core/boxes/boxed_values.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"

#include <algorithm>

namespace kvb {

namespace {

/// A box variable for the length of a scope.
class LocalBox : Pinned {
public:
    explicit LocalBox(ComPtr<_Box> box) : box_(box.Detach()) {}
    ~LocalBox() { StoreBox(box_, nullptr); }

    _Box*& Slot() { return box_; }
    ArrayRef AsArray() { return ArrayRef::FromBoxed(&box_, KV_BOX); }

private:
    _Box* box_;
};

} // namespace

void DeliverBox(CodeUnit& unit, ComPtr<_Box> result, KV_Value* destination)
{
    if (!destination) {
        unit.PopValue();
        unit.NewTempBoxed(std::move(result));
    } else if (!unit.StopRequested()) {
        destination->SetBoxedObject(std::move(result));
    }
}

// All boxed values.

OwnedWString BoxValue::GetTypeName() { return VariantTypeNameText(GetVariant()); }
bool BoxValue::IsArray() { return BoxIsArray(GetBoxedObject().Get()); }
bool BoxValue::IsError(CodeUnit&) { return BoxIsError(GetBoxedObject().Get()); }
bool BoxValue::IsInstanceOf(TypeMask type) { return NetBoxIsAVT(GetBoxedObject().Get(), type); }
bool BoxValue::IsMissing() { return BoxIsMissing(GetBoxedObject().Get()); }
bool BoxValue::IsNetReference() { return BoxIsReference(GetBoxedObject().Get()); }
bool BoxValue::IsNothing() { return BoxIsNothing(GetBoxedObject().Get()); }
bool BoxValue::IsObject() { return BoxIsComObject(GetBoxedObject().Get()); }

void BoxValue::GetWriteText(TextBuffer& out, int mode)
{
    RenderStringLiteral(out, BoxToString(GetBoxedObject().Get()).View(), mode);
}

ComPtr<IDispatch> BoxValue::GetDispatchQI() { return BoxGetDispatch(GetBoxedObject().Get()); }
void BoxValue::SetDispatch(IDispatch* object) { AssignFromVariant(Variant(object)); }
int32_t BoxValue::GetLBound(int dimension) { return BoxGetLBound(GetBoxedObject().Get(), dimension); }
int32_t BoxValue::GetUBound(int dimension) { return BoxGetUBound(GetBoxedObject().Get(), dimension); }
Variant BoxValue::GetVariant() { return BoxGetValue(GetBoxedObject().Get()); }
void BoxValue::AssignFrom(KV_Value& source) { SetBoxedObject(source.GetBoxedObject()); }
void BoxValue::AssignFromVariant(const VARIANT& source) { SetBoxedObject(VariantGetBoxed(source)); }

void BoxValue::CompoundAssign(CodeUnit&, KV_Value& source, AssignKind kind)
{
    if (IsLet(kind) || kind == AssignKind::Set) return AssignFrom(source);
    if (!IsCompound(kind)) return RaiseError(Error::TypeMismatch);
    ApplyAssignOp(kind, type_, source.GetBoxedObject().Get());
}

void BoxValue::BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool)
{
    const ComPtr<_Box> right = unit.PopAsBox();
    DeliverBox(unit, BoxDyadicOp(GetBoxedObject().Get(), op, right.Get()), destination);
}

void BoxValue::UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination)
{
    DeliverBox(unit, NetBoxMonadicOp(GetBoxedObject().Get(), op), destination);
}

bool BoxValue::Compare(CodeUnit&, DyadicOp op, KV_Value& other, bool)
{
    const ComPtr<_Box> left = GetBoxedObject();
    return BoxBooleanOp(left.Get(), op, other.GetBoxedObject().Get());
}

void BoxValue::DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source) { DyadicStore(unit, op, *this, source); }

void BoxValue::DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right)
{
    const ComPtr<_Box> leftBox = left.GetBoxedObject();
    DeliverBox(unit, BoxDyadicOp(leftBox.Get(), op, right.GetBoxedObject().Get()), this);
}

void BoxValue::Increment(CodeUnit&) { ApplyAssignOp(AssignKind::Add, KV_BOX, VariantGetBoxed(Variant(1)).Get()); }

// Box variables.

void BoxSlotValue::SetBoxedObject(ComPtr<_Box> box)
{
    if (box && type_ != KV_BOX && !NetBoxIsAVT(box.Get(), type_)) box = NetBoxCast(box.Get(), CastKind::CType, type_);
    StoreBox(box_, std::move(box));
}

ArrayRef BoxSlotValue::GetArray() { return ArrayRef::FromBoxed(&box_, type_); }

void BoxSlotValue::Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType)
{
    ArrayRef array = ArrayRef::FromBoxed(&box_, type_.IsArray() ? type_ : KV_BOX);
    ArrayRedimStatement(array, unit, dims, preserve, elementType);
}

void BoxSlotValue::GetItem(CodeUnit& unit, int indexCount, AssignKind kind)
{
    ArrayElementPtr(ArrayRef::FromBoxed(&box_, KV_BOX), unit, indexCount, kind);
}

void BoxSlotValue::AssignItem(const ElementRequest& request)
{
    ArrayElementAssign(ArrayRef::FromBoxed(&box_, KV_BOX), request);
}

KV_Value& BoxSlotValue::MakeTempRef(CodeUnit& unit) { return unit.Values().Emplace<KV_BoxedrefValue>(&box_, type_); }

void BoxSlotValue::ApplyAssignOp(AssignKind kind, TypeMask type, _Box* operand)
{
    NetBoxAssignOp(box_, type, kind, operand);
}

KV_BoxedValue::~KV_BoxedValue() { StoreBox(held_, nullptr); }
KV_Value* KV_BoxedValue::CloneTemp(CodeUnit& unit) { return &unit.NewTempBoxedTyped(GetBoxedObject(), type_); }

void KV_WitheventsVarBoxedValue::SetBoxedObject(ComPtr<_Box> box)
{
    if (box_) events_.Unadvise();
    BoxSlotValue::SetBoxedObject(std::move(box));
    if (!BoxIsNothing(box_)) events_.Advise(nullptr, box_);
}

void KV_WitheventsVarBoxedValue::Reset()
{
    ReleaseContents();
    events_.Close();
}

void KV_WitheventsVarBoxedValue::Dump(DumpWriter& writer)
{
    KV_Value::Dump(writer);
    events_.Dump(writer);
}

// By-reference arguments.

KV_ByrefBoxedValue::KV_ByrefBoxedValue(VARIANT& target) : KV_BoxedValue(VariantGetBoxed(target)), target_(target) {}
KV_ByrefBoxedValue::~KV_ByrefBoxedValue() { VariantSetBoxed(target_, box_); }

KV_Byref1BoxedValue::KV_Byref1BoxedValue(ComPtr<_Box> box, std::unique_ptr<KV_Value> target)
    : KV_BoxedValue(std::move(box)), target_(std::move(target))
{
}

KV_Byref1BoxedValue::~KV_Byref1BoxedValue() { target_->SetBoxedObject(GetBoxedObject()); }

KV_Value& ReplaceTopByByrefBox(CodeUnit& unit)
{
    KV_Value& top = unit.TopValue();
    if (top.IsBoxed() && top.IsRef()) return top;
    ComPtr<_Box> box = top.GetBoxedObject();
    const TypeMask type = top.GetTypeMask();
    if (!top.IsRef() || top.IsTempArray() || type.IsFixedArray()) {
        unit.PopValue();
        return unit.NewTempBoxed(std::move(box));
    }
    // The popped value may be a temporary, so the write-back needs a reference of its own.
    VARIANT* variant = top.GetVariantPtr();
    const StoragePlace place = {variant ? variant : top.GetDataPtr(), type, top.GetRecordInfo()};
    auto target = NewStorageValue(unit, top.GetStorageRef(), KV_Storage::TakeFrom(top), place);
    unit.PopValue();
    return unit.Values().Emplace<KV_Byref1BoxedValue>(std::move(box), std::move(target));
}

KV_Byref2BoxedValue::KV_Byref2BoxedValue(IDispatch** slot, TypeMask parameterType, TypeMask slotType)
    : KV_BoxedValue(VariantGetBoxed(Variant(*slot)), parameterType), slot_(*slot), slotType_(slotType)
{
}

KV_Byref2BoxedValue::~KV_Byref2BoxedValue()
{
    if (slotType_ != KV_BOX) return;
    LocalBox original(QueryBox(slot_));
    BoxAssignVariant(original.Slot(), GetVariant());
}

// Elements.

KV_BoxedindexedValue::KV_BoxedindexedValue(ComPtr<_Box> collection, TypeMask type, std::span<const int32_t> indexes)
    : BoxValue(type), collection_(std::move(collection)), indexCount_(indexes.size())
{
    std::ranges::copy(indexes, indexes_);
}

IUnknown* KV_BoxedindexedValue::GetUnknown() { return Failure<IUnknown*>(Error::BuiltinNotImplemented); }
ArrayRef KV_BoxedindexedValue::GetArray() { return Failure<ArrayRef>(Error::BuiltinNotImplemented); }

ComPtr<_Box> KV_BoxedindexedValue::GetBoxedObject()
{
    return VariantGetBoxed(BoxGetIndexed(collection_.Get(), Indexes()));
}

void KV_BoxedindexedValue::SetBoxedObject(ComPtr<_Box> box)
{
    BoxSetIndexed(collection_.Get(), Indexes(), BoxGetValue(box.Get()));
}

void KV_BoxedindexedValue::Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType)
{
    // The statement pops this value before the new array can be stored.
    KV_BoxedindexedValue place(collection_, type_, Indexes());
    LocalBox element(GetBoxedObject());
    ArrayRef array = element.AsArray();
    ArrayRedimStatement(array, unit, dims, preserve, elementType);
    if (!unit.StopRequested()) place.SetBoxedObject(ComPtr(element.Slot()));
}

void KV_BoxedindexedValue::GetItem(CodeUnit& unit, int indexCount, AssignKind kind)
{
    LocalBox element(GetBoxedObject());
    ArrayElementPtr(element.AsArray(), unit, indexCount, kind);
}

void KV_BoxedindexedValue::AssignItem(const ElementRequest& request)
{
    LocalBox element(GetBoxedObject());
    ArrayElementAssign(element.AsArray(), request);
}

KV_Value& KV_BoxedindexedValue::MakeTempRef(CodeUnit& unit)
{
    return unit.NewTempBoxedIndexed(collection_, type_, Indexes());
}

void KV_BoxedindexedValue::ApplyAssignOp(AssignKind kind, TypeMask type, _Box* operand)
{
    LocalBox element(GetBoxedObject());
    if (IsStopRequested()) return;
    NetBoxAssignOp(element.Slot(), type, kind, operand);
    if (!IsStopRequested()) SetBoxedObject(ComPtr(element.Slot()));
}

} // namespace kvb
