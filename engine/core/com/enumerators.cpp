// The enumerators behind For Each.
#include "engine/core/com/enumerators.h"

#include "base/boundary.h"
#include "base/com_object.h"
#include "base/variant_freeing.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"

#include <korvane/automation.h>

#include <vector>

namespace kvb {

namespace {

/// A .NET enumerator only moves forward, so it is advanced when an element is asked for.
class KV_BoxEnumVariant final : public ComObject<IEnumVARIANT> {
public:
    KV_BoxEnumVariant(ComPtr<_Box> collection, ComPtr<_Box> enumerator, uint64_t index)
        : collection_(std::move(collection)), enumerator_(std::move(enumerator)), index_(index)
    {
    }

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetchedCount) override
    {
        for (ULONG i = 0; i < count; ++i) VariantInit(&elements[i]);
        ULONG fetched = 0;
        const HRESULT result = Boundary([&]() -> HRESULT {
            for (; fetched < count && MoveToIndex(); ++fetched, ++index_)
                elements[fetched] = Variant(ComPtr<IDispatch>(BoxEnumeratorCurrent(enumerator_.Get()))).Detach();
            return fetched == count ? S_OK : S_FALSE;
        });
        if (fetchedCount) *fetchedCount = fetched;
        return result;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        index_ += count;
        return Boundary([&]() -> HRESULT { return MoveToIndex() ? S_OK : S_FALSE; });
    }

    STDMETHODIMP Reset() override
    {
        const HRESULT result = BoxEnumeratorReset(enumerator_.Get());
        if (FAILED(result)) return result;
        moves_ = index_ = 0;
        exhausted_ = false;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumVARIANT** clone) override
    {
        if (!clone) return E_POINTER;
        *clone = nullptr;
        ComPtr<_Box> fresh = BoxGetEnumerator(collection_.Get());
        if (!fresh) return E_FAIL;
        *clone = new (std::nothrow) KV_BoxEnumVariant(collection_, std::move(fresh), index_);
        return *clone ? S_OK : E_OUTOFMEMORY;
    }

private:
    /// Makes the element at `index_` the enumerator's current one.
    bool MoveToIndex()
    {
        for (; !exhausted_ && moves_ <= index_; ++moves_) exhausted_ = !BoxEnumeratorMoveNext(enumerator_.Get());
        return !exhausted_;
    }

    ComPtr<_Box> collection_;
    ComPtr<_Box> enumerator_;
    /// Of the next element to hand out.
    uint64_t index_;
    uint64_t moves_ = 0;
    bool exhausted_ = false;
};

/// Gives each fixed-length string of an array as a String of its characters, read when it is asked for, so that
/// changes during the loop are seen. A temporary array is read from a copy of its characters.
class FixedStringEnumerator final : public ComObject<IEnumVARIANT> {
public:
    FixedStringEnumerator(SAFEARRAY* array, uint32_t length, bool copy) : length_(length)
    {
        if (!array || !array->pvData || length == 0) return;
        const uint32_t count = ElementCountOf(*array);
        if (copy) {
            const auto* characters = static_cast<const wchar_t*>(array->pvData);
            copy_.assign(characters, characters + static_cast<size_t>(count) * length);
            count_ = count;
        } else if (SUCCEEDED(SafeArrayLock(array))) {
            array_ = array;
            count_ = count;
        }
    }

    ~FixedStringEnumerator() override
    {
        if (array_) UnlockArray(array_);
    }

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetchedCount) override
    {
        if (!elements && count != 0) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) VariantInit(&elements[i]);
        ULONG fetched = 0;
        for (; fetched < count && index_ < count_; ++fetched, ++index_) {
            BSTR text = SysAllocStringLen(Characters() + static_cast<size_t>(index_) * length_, length_);
            if (!text) break;
            elements[fetched].vt = VT_BSTR;
            elements[fetched].bstrVal = text;
        }
        if (fetchedCount) *fetchedCount = fetched;
        return fetched == count ? S_OK : fetched < count && index_ < count_ ? E_OUTOFMEMORY : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override
    {
        index_ = count_ - index_ < count ? count_ : index_ + count;
        return index_ < count_ ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override
    {
        index_ = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumVARIANT** clone) override
    {
        if (!clone) return E_POINTER;
        *clone = nullptr;
        return E_NOTIMPL;
    }

private:
    const wchar_t* Characters() const { return array_ ? static_cast<const wchar_t*>(array_->pvData) : copy_.data(); }

    SAFEARRAY* array_ = nullptr; ///< locked while the enumerator lives
    std::vector<wchar_t> copy_;
    uint32_t length_;
    uint32_t count_ = 0;
    uint32_t index_ = 0;
};

} // namespace

ComPtr<IEnumVARIANT> CreateBoxEnumVariant(_Box* collection)
{
    ComPtr<_Box> enumerator = BoxGetEnumerator(collection);
    if (!enumerator) return nullptr;
    return MakeCom<KV_BoxEnumVariant>(ComPtr(collection), std::move(enumerator), 0);
}

ComPtr<IEnumVARIANT> ArrayForEachEnumerator(const ArrayRef& array, bool copy)
{
    const TypeMask element = array.ElementMask();
    if (element.IsFixedString() && element != KV_CHAR)
        return MakeCom<FixedStringEnumerator>(array.Get(), element.Id(), copy);
    if (element != KV_CHAR && !element.CanBeInVariant()) return Failure<ComPtr<IEnumVARIANT>>(Error::TypeMismatch);
    return Adopt(OA_CreateEnum2(TypeMaskToVarType(element), array.GetRecordInfo(), array.Get(), copy));
}

bool EnumNextVariant(IEnumVARIANT* enumerator, VARIANT& element)
{
    FreeVariant(element);
    ULONG fetched = 0;
    return enumerator && enumerator->Next(1, &element, &fetched) == S_OK;
}

} // namespace kvb
