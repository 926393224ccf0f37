// References into arrays and records, and the locks and shares that keep those alive.
#include "engine/core/values/storage.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/errors.h"
#include "engine/core/values/reference_classes.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/types/record_info.h"

namespace kvb {

struct SharedValueRef::SharedValueBlock : Pinned {
    explicit SharedValueBlock(TypeMask dataType)
        : type(dataType), data(std::make_unique<std::byte[]>(dataType.GetStorageSize()))
    {
    }
    ~SharedValueBlock() { type.ClearData(data.get()); }

    TypeMask type;
    std::unique_ptr<std::byte[]> data;
};

SharedValueRef SharedValueRef::Allocate(TypeMask type)
{
    SharedValueRef share;
    share.block_ = std::make_shared<SharedValueBlock>(type);
    return share;
}

void* SharedValueRef::Data() const { return block_->data.get(); }

KV_Storage::KV_Storage(SAFEARRAY* array) : array_(array) { SafeArrayLock(array_); }

KV_Storage::KV_Storage(const ArrayRef& array, KV_Value& holder) : KV_Storage(array.Get())
{
    temporary_ = holder.IsTempArray();
    if (temporary_ || holder.IsStorageArray()) {
        owned_ = array;
        *array.GetArrayPtr() = nullptr;
    }
    if (KV_Storage* outer = holder.GetStorage(); outer && !outer->IsEmpty()) {
        temporary_ = temporary_ || outer->temporary_;
        parent_ = std::make_unique<KV_Storage>(std::move(*outer));
    }
}

KV_Storage::KV_Storage(KV_Storage&& other) noexcept
    : array_(std::exchange(other.array_, nullptr)), owned_(std::move(other.owned_)),
      temporary_(std::exchange(other.temporary_, false)), parent_(std::move(other.parent_))
{
}

KV_Storage::~KV_Storage()
{
    if (!array_) return;
    UnlockArray(array_);
    if (!owned_) return;
    owned_->SetArrayPtr(&array_);
    owned_->DestroyArray();
}

KV_Storage KV_Storage::TakeFrom(KV_Value& value)
{
    KV_Storage* storage = value.GetStorage();
    return storage ? std::move(*storage) : KV_Storage();
}

ArrayLock KV_Storage::LockAgain() const
{
    if (owned_) return parent_ ? parent_->LockAgain() : ArrayLock();
    return ArrayLock(array_ && SUCCEEDED(SafeArrayLock(array_)) ? array_ : nullptr);
}

ValueAnchor AnchorOf(KV_Value& value)
{
    ValueAnchor anchor;
    if (const KV_Storage* storage = value.GetStorage()) anchor.lock = storage->LockAgain();
    if (VARIANT* variant = value.GetVariantPtr(); variant && value.IsRef() && VariantIsRecord(*variant)) {
        const VARIANT& holder = LastInChain(*variant);
        anchor.owner = RecordInfo::Pin(holder.pRecInfo, holder.pvRecord);
    }
    return anchor;
}

bool IsVariantForRecord(KV_Value& value, TypeMask type)
{
    return type.IsRecord() && !type.IsArray() && type != KV_RECDEFTYPE && value.GetVariantPtr() && value.IsRecord();
}

void ReplaceTopByItsRecord(CodeUnit& unit, TypeMask type)
{
    const RecordRef record = unit.TopValue().GetRecord();
    IRecordInfo* wanted = type.GetRecordInfo();
    if (!wanted || !record.info || !wanted->IsMatchingType(record.info.Get())) return RaiseError(Error::TypeMismatch);
    ValueAnchor anchor = {RecordInfo::Pin(record.info.Get(), record.data), AnchorOf(unit.TopValue()).lock};
    if (!anchor.owner) return;
    unit.PopValue();
    unit.ValueFromVariant(record.data, type, wanted);
    unit.Values().AnchorTop(std::move(anchor));
}

namespace {

/// The reference class `Reference`, holding on to what it points into.
template <class Reference>
class KeepingValue : public Reference {
public:
    template <class... Arguments>
    KeepingValue(SharedValueRef&& keeper, KV_Storage&& storage, Arguments&&... arguments)
        : Reference(std::forward<Arguments>(arguments)...), keeper_(std::move(keeper)), storage_(std::move(storage))
    {
    }

    KV_Storage* GetStorage() final { return &storage_; }
    SharedValueRef GetStorageRef() final { return keeper_; }

protected:
    SharedValueRef keeper_;
    KV_Storage storage_;
};

/// Part of a temporary array is a temporary itself.
template <class Reference>
class StorageValue final : public KeepingValue<Reference> {
public:
    using KeepingValue<Reference>::KeepingValue;
    ValueKind GetValueKind() override { return this->storage_.IsTemporary() ? ValueKind::Owned : ValueKind::Reference; }
};

/// Its VARIANT is a reference in any case, so it can never be taken over.
template <>
class StorageValue<VariantRefValue> final : public KeepingValue<VariantRefValue> {
public:
    using KeepingValue::KeepingValue;
    TypeMask GetTypeMask() const override { return type_; }
    bool IsTemp() override { return storage_.IsTemporary(); }
    /// A bare record is no place for a Variant.
    VARIANT* GetVariantPtr() override { return type_.IsVariant() ? &variant_ : nullptr; }
};

template <>
class StorageValue<KV_RefArrayValue> final : public KeepingValue<KV_RefArrayValue> {
public:
    using KeepingValue::KeepingValue;
};

/// An array whose elements are embedded in a record, seen through a descriptor of its own.
class KV_StorageArrayValue final : public KeepingValue<KV_ArrayValue> {
public:
    KV_StorageArrayValue(SharedValueRef&& keeper, KV_Storage&& storage, const StoragePlace& place)
        : KeepingValue(std::move(keeper), std::move(storage), place.type, place.recordInfo)
    {
        RedimArray(array_, {place.lowerBounds, place.upperBounds}, {.resizable = false, .externalData = place.data});
    }
    ~KV_StorageArrayValue() override { array_.DestroyArray(); }

    bool IsStorageArray() override { return true; }
    bool IsTempArray() override { return static_cast<bool>(keeper_); }
};

/// A record of a declared type that lies in an array, which it keeps locked: an element lent to a call.
class LockedRecordValue final : public KV_TypeValue {
public:
    LockedRecordValue(SAFEARRAY* array, void* data, TypeMask type) : KV_TypeValue(data, type), storage_(array) {}

    KV_Storage* GetStorage() override { return &storage_; }

private:
    KV_Storage storage_;
};

/// `create.operator()<Class>(arguments...)` decides where the value lives.
template <class Create>
KV_Value& CreateStorageValue(CodeUnit& unit, SharedValueRef& keeper, KV_Storage& storage, const StoragePlace& place,
                             Create create)
{
    if (!place.lowerBounds.empty())
        return create.template operator()<KV_StorageArrayValue>(std::move(keeper), std::move(storage), place);
    const auto make = [&]<class Reference>(const auto&... arguments) -> KV_Value& {
        return create.template operator()<StorageValue<Reference>>(std::move(keeper), std::move(storage), arguments...);
    };
    return MakeReference(unit, place.data, place.type, place.recordInfo, make);
}

KV_Value& ReplaceTopByPart(CodeUnit& unit, SharedValueRef&& keeper, KV_Storage&& storage, const StoragePlace& part)
{
    unit.Values().ReplaceKeepingAnchors(1, [&] {
        unit.PopValue();
        MakeStorageValue(unit, std::move(keeper), std::move(storage), part);
    });
    return unit.TopValue();
}

} // namespace

KV_Value& MakeStorageValue(CodeUnit& unit, SharedValueRef keeper, KV_Storage storage, const StoragePlace& place)
{
    return CreateStorageValue(unit, keeper, storage, place, [&]<class Value>(auto&&... arguments) -> KV_Value& {
        return unit.Values().Emplace<Value>(std::forward<decltype(arguments)>(arguments)...);
    });
}

KV_Value& MakeNumberReference(CodeUnit& unit, SAFEARRAY* array, void* data, VARTYPE number)
{
    KV_Value* made = nullptr;
    VisitNumberType(number, [&]<VARTYPE Type>() {
        made = &unit.Values().Emplace<StorageValue<RefNumValue<Type>>>(SharedValueRef(),
                                                                       array ? KV_Storage(array) : KV_Storage(), data);
    });
    return *made;
}

KV_Value& MakeLockedElementValue(CodeUnit& unit, SAFEARRAY* array, const StoragePlace& element)
{
    // A record of a declared type is referred to as MakeReference refers to one, with none of its information.
    const TypeMask type = element.type;
    if (type.IsRecord() && !type.IsArray() && !type.IsNet() && type != KV_RECDEFTYPE)
        return unit.Values().Emplace<LockedRecordValue>(array, element.data, type);
    const VARTYPE number = NumberTypeOf(type);
    return number != VT_EMPTY ? MakeNumberReference(unit, array, element.data, number)
                              : MakeStorageValue(unit, {}, KV_Storage(array), element);
}

std::unique_ptr<KV_Value> NewStorageValue(CodeUnit& unit, SharedValueRef keeper, KV_Storage storage,
                                          const StoragePlace& place)
{
    std::unique_ptr<KV_Value> value;
    CreateStorageValue(unit, keeper, storage, place, [&]<class Value>(auto&&... arguments) -> KV_Value& {
        return *(value = std::make_unique<Value>(std::forward<decltype(arguments)>(arguments)...));
    });
    return value;
}

KV_Value& ReplaceTopByField(CodeUnit& unit, const StoragePlace& field)
{
    KV_Value& record = unit.TopValue();
    SharedValueRef keeper = record.GetStorageRef();
    KV_Storage storage = KV_Storage::TakeFrom(record);
    return ReplaceTopByPart(unit, std::move(keeper), std::move(storage), field);
}

KV_Value& ReplaceTopByElement(CodeUnit& unit, const ArrayRef& array, void* element)
{
    // `array` may be part of the holder, and die with it.
    const TypeMask type = array.ElementMask();
    const ComPtr<IRecordInfo> recordInfo(type.IsRecord() ? array.GetRecordInfo() : nullptr);
    KV_Value& holder = unit.TopValue();
    SharedValueRef keeper = holder.GetStorageRef();
    KV_Storage storage(array, holder);
    return ReplaceTopByPart(unit, std::move(keeper), std::move(storage), {element, type, recordInfo.Get()});
}

} // namespace kvb
