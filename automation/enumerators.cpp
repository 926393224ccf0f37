// The enumerators that a host answers from a _NewEnum member.
#include "base/com_object.h"
#include "base/variant.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

/// Walks elements by their index. Once one is missing it stays exhausted until it is reset.
class IndexEnumerator : public ComObject<IEnumVARIANT> {
public:
    STDMETHODIMP Next(ULONG count, VARIANT* items, ULONG* fetched) final
    {
        if (!items && count != 0) return E_POINTER;
        for (ULONG slot = 0; slot < count; ++slot) VariantInit(&items[slot]);
        ULONG filled = 0;
        for (; filled < count && Probe(&items[filled]); ++filled) Advance(1);
        if (fetched) *fetched = filled;
        return filled == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) final
    {
        Advance(count);
        return Probe(nullptr) ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() final
    {
        index_ = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumVARIANT** out) final
    {
        if (!out) return E_POINTER;
        IndexEnumerator* clone = MakeTwin();
        if (clone) clone->index_ = index_;
        *out = clone;
        return clone ? S_OK : E_OUTOFMEMORY;
    }

private:
    static constexpr long kExhausted = -1;

    /// Whether the element exists; copies it unless `item` is null.
    virtual bool Fetch(long index, VARIANT* item) = 0;
    /// A new enumerator over the same elements, or null.
    virtual IndexEnumerator* MakeTwin() = 0;

    bool Probe(VARIANT* item)
    {
        if (index_ != kExhausted && !Fetch(index_, item)) index_ = kExhausted;
        return index_ != kExhausted;
    }

    void Advance(ULONG count)
    {
        if (index_ != kExhausted && __builtin_add_overflow(index_, count, &index_)) index_ = kExhausted;
    }

    long index_ = 0;
};

class OA_EnumVariant final : public IndexEnumerator {
public:
    OA_EnumVariant(IUnknown* collection, OA_FetchProc fetch) : collection_(collection), fetch_(fetch) {}

private:
    bool Fetch(long index, VARIANT* item) override { return fetch_ && fetch_(collection_.Get(), index, item); }
    IndexEnumerator* MakeTwin() override { return new (std::nothrow) OA_EnumVariant(collection_.Get(), fetch_); }

    ComPtr<IUnknown> collection_;
    OA_FetchProc fetch_;
};

class OA_EnumVariant2 final : public IndexEnumerator {
public:
    OA_EnumVariant2(VARTYPE elementType, IUnknown* owner, SAFEARRAY* array, bool copy)
        : elementType_(elementType), owner_(owner), array_(array)
    {
        if (copy) array_ = array && SUCCEEDED(SafeArrayCopy(array, copy_.Put())) ? copy_.Get() : nullptr;
        if (!array_ || array_->cDims == 0) return;
        ULONG count = 1;
        for (UINT dimension = 0; dimension < array_->cDims; ++dimension)
            count *= array_->rgsabound[dimension].cElements;
        if (count != 0 && SUCCEEDED(SafeArrayLock(array_))) count_ = count;
    }

    ~OA_EnumVariant2() override
    {
        if (count_ != 0) UnlockArray(array_);
    }

private:
    bool Fetch(long index, VARIANT* item) override
    {
        return static_cast<ULONG>(index) < count_ && array_->pvData && (!item || FetchArrayElement(index, *item));
    }

    bool FetchArrayElement(ULONG index, VARIANT& item)
    {
        void* element = static_cast<std::byte*>(array_->pvData) + index * array_->cbElements;
        VARIANT reference{};
        reference.vt = VT_BYREF | elementType_;
        reference.byref = element;
        if (elementType_ == VT_RECORD) reference.pRecInfo = static_cast<IRecordInfo*>(owner_.Get());
        return SUCCEEDED(
            VariantCopyInd(&item, elementType_ == VT_VARIANT ? static_cast<VARIANT*>(element) : &reference));
    }

    IndexEnumerator* MakeTwin() override
    {
        return new (std::nothrow) OA_EnumVariant2(elementType_, owner_.Get(), array_, static_cast<bool>(copy_));
    }

    VARTYPE elementType_;
    ComPtr<IUnknown> owner_;
    SAFEARRAY* array_; ///< locked while it has elements
    SafeArray copy_;
    ULONG count_ = 0;
};

} // namespace

KVB_API(IEnumVARIANT*) OA_CreateEnum(IUnknown* collection, OA_FetchProc fetch)
{
    return new (std::nothrow) OA_EnumVariant(collection, fetch);
}

KVB_API(IEnumVARIANT*) OA_CreateEnum2(VARTYPE elementType, IUnknown* owner, SAFEARRAY* array, BOOL copy)
{
    return new (std::nothrow) OA_EnumVariant2(elementType, owner, array, copy);
}

} // namespace kvb
