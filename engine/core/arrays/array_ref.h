// Handles of arrays and records that are stored elsewhere.
#pragma once

#include "base/variant.h"
#include "engine/core/type_mask.h"

#include <span>

struct _Box;

namespace kvb {

/// The bounds of an array in source order.
struct ArrayBounds {
    /// Zero for no array, `KV_UNKDIM` for one dimension without elements.
    int dims = 0;
    int32_t lower[KV_MAXDIM] = {};
    int32_t upper[KV_MAXDIM] = {};

    ArrayBounds() = default;
    ArrayBounds(int32_t first, int32_t last) : dims(1), lower{first}, upper{last} {}
    ArrayBounds(std::span<const int32_t> lowerBounds, std::span<const int32_t> upperBounds);

    static ArrayBounds NoElements();
    /// One dimension from zero; `count` may be zero.
    static ArrayBounds OfCount(uint32_t count) { return count ? ArrayBounds(0, count - 1) : NoElements(); }
};

/// Names the place where a SAFEARRAY pointer, or the box of a .NET array, is kept. It does not own the array.
/// What only a native array can do raises "Builtin function/instruction is not implemented." for a boxed one.
class ArrayRef {
public:
    ArrayRef() = default;
    /// `record` is lent, and needed only when the mask is that of any record.
    ArrayRef(SAFEARRAY** location, TypeMask mask, IRecordInfo* record = nullptr);
    static ArrayRef FromBoxed(_Box** box, TypeMask mask);

    TypeMask ElementMask() const { return elementMask_; }
    void SetElementMask(TypeMask mask);
    /// Lent; null unless the elements are records.
    IRecordInfo* GetRecordInfo() const;
    bool SameRecordType(const ArrayRef& other) const;

    bool IsNet() const { return box_ || elementMask_.IsNet(); }
    _Box** GetBoxedArray() const { return box_; }
    SAFEARRAY** GetArrayPtr() const;
    void SetArrayPtr(SAFEARRAY** location) { location_ = location; }
    /// Null when there is no native array.
    SAFEARRAY* Get() const { return location_ ? *location_ : nullptr; }

    /// Whether there is a place for an array, allocated or not.
    bool HasArray() const;
    /// `KV_UNKDIM` when none is allocated.
    int GetDims() const;
    /// The array owns its data.
    bool IsDynamic() const;
    bool IsResizable() const;
    bool IsEmpty() const;
    uint32_t ElementCount() const;
    /// Dimensions count from zero, in source order.
    int32_t LBound(int dimension) const;
    int32_t UBound(int dimension) const;
    ArrayBounds GetBounds() const;

    /// Releases and empties the elements from that one on, in storage order.
    void ClearFrom(uint32_t first) const;
    /// Frees the array and leaves the place empty.
    void DestroyArray() const;
    /// For a place that ceases to be: an array that is locked is no error, and goes with its last lock.
    void AbandonArray() const;
    /// `DestroyArray` for an array in the layout of external calls.
    void DestroyAnsiArray() const;

private:
    void Destroy(bool ansiLayout) const;

    SAFEARRAY** location_ = nullptr;
    TypeMask elementMask_;
    mutable ComPtr<IRecordInfo> recordInfo_;
    _Box** box_ = nullptr;
};

/// Keeps an array locked for a scope.
class ArrayAccess : Pinned {
public:
    explicit ArrayAccess(const ArrayRef& array) : ArrayAccess(array.Get()) {}
    explicit ArrayAccess(SAFEARRAY* array) : array_(array && SUCCEEDED(SafeArrayLock(array)) ? array : nullptr) {}
    ~ArrayAccess()
    {
        if (array_) UnlockArray(array_);
    }

    explicit operator bool() const { return array_ != nullptr; }
    template <class T = std::byte>
    T* Data() const
    {
        return static_cast<T*>(array_->pvData);
    }
    void* Element(uint32_t position) const { return Data() + position * array_->cbElements; }

private:
    SAFEARRAY* array_;
};

/// Names the data of one record.
struct RecordRef {
    void* data = nullptr;
    ComPtr<IRecordInfo> info;

    RecordRef() = default;
    RecordRef(IRecordInfo* lent, void* record) : data(record), info(lent) {}

    /// A new record, or null.
    [[nodiscard]] void* CreateCopy() const;
    void Clear() const;
    uint32_t GetSize() const;
    void Assign(const RecordRef& source);
};

/// Empty for null.
OwnedWString RecordInfoName(IRecordInfo* info);
/// {Name@address}
void RecordDisplayText(const RecordRef& record, TextBuffer& out);

} // namespace kvb
