// References to array elements and record fields, which keep alive what they point into.
#pragma once

#include "engine/core/arrays/array_ref.h"

#include <memory>
#include <optional>
#include <span>

namespace kvb {

class KV_Value;
class CodeUnit;
struct ValueAnchor;

/// A share in the bytes of a temporary record, which are cleared and freed with the last share. May be null.
class SharedValueRef {
public:
    SharedValueRef() = default;
    /// Zeroed data of that type.
    static SharedValueRef Allocate(TypeMask type);

    explicit operator bool() const { return block_ != nullptr; }
    void* Data() const;
    long ShareCount() const { return block_.use_count(); }

private:
    struct SharedValueBlock;
    std::shared_ptr<SharedValueBlock> block_;
};

/// Keeps an array locked, so that a pointer to one of its elements stays valid, and with it the arrays that it lies in.
class KV_Storage {
public:
    KV_Storage() = default;
    /// Locks `array`, which `holder` stands for. Takes over the holder's own storage, and the array itself when that
    /// would die with the holder.
    KV_Storage(const ArrayRef& array, KV_Value& holder);
    /// Locks an array that someone else keeps alive.
    explicit KV_Storage(SAFEARRAY* array);
    KV_Storage(KV_Storage&& other) noexcept;
    ~KV_Storage();

    /// Empties the storage of `value`, if it has one, into the result.
    static KV_Storage TakeFrom(KV_Value& value);

    bool IsEmpty() const { return !array_; }
    /// Whether the array, or one that it lies in, came from a temporary.
    bool IsTemporary() const { return temporary_; }
    /// A further lock on the innermost array that belongs to someone else; may be empty.
    ArrayLock LockAgain() const;

private:
    SAFEARRAY* array_ = nullptr;
    /// Describes the elements of an array that is to be destroyed after the unlock.
    std::optional<ArrayRef> owned_;
    bool temporary_ = false;
    std::unique_ptr<KV_Storage> parent_;
};

/// What a bare reference to the value's data needs, to stay valid when the value itself is popped.
ValueAnchor AnchorOf(KV_Value& value);

/// Whether the value is a Variant with a record in it, and the type that of a declared record.
bool IsVariantForRecord(KV_Value& value, TypeMask type);
/// Replaces the Variant on top of the stack, which holds a record, by a reference of that type. It stays with the
/// record whatever becomes of the Variant. Raises for a record of another type.
void ReplaceTopByItsRecord(CodeUnit& unit, TypeMask type);

/// Where a field or an element lies.
struct StoragePlace {
    void* data;
    TypeMask type;
    IRecordInfo* recordInfo = nullptr;
    /// Only for an array whose elements are embedded at `data`.
    std::span<const int32_t> lowerBounds = {};
    std::span<const int32_t> upperBounds = {};
};

/// Pushes a reference to the place that holds on to `keeper` and `storage`.
KV_Value& MakeStorageValue(CodeUnit& unit, SharedValueRef keeper, KV_Storage storage, const StoragePlace& place);

/// MakeStorageValue for an element of `array`, which the value locks, with nothing else to keep; a number's without
/// asking how references to its type are made.
KV_Value& MakeLockedElementValue(CodeUnit& unit, SAFEARRAY* array, const StoragePlace& element);

/// The reference to a number of the type `number` (the VARTYPE of a number) at `data`, locking `array` unless it is
/// null, with nothing else to keep: as a field of a record that outlives it is pushed.
KV_Value& MakeNumberReference(CodeUnit& unit, SAFEARRAY* array, void* data, VARTYPE number);

/// The same reference outside the stack.
std::unique_ptr<KV_Value> NewStorageValue(CodeUnit& unit, SharedValueRef keeper, KV_Storage storage,
                                          const StoragePlace& place);

/// Replaces the record on top of the stack by a reference to one of its fields.
KV_Value& ReplaceTopByField(CodeUnit& unit, const StoragePlace& field);

/// Replaces the value on top of the stack, which holds `array`, by a reference to one of its elements. Locks the array.
KV_Value& ReplaceTopByElement(CodeUnit& unit, const ArrayRef& array, void* element);

} // namespace kvb
