// The enumerators behind For Each.
#include "engine/core/com/enumerators.h"

#include "base/boundary.h"
#include "base/com_object.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"

#include <korvane/automation.h>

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

} // namespace

ComPtr<IEnumVARIANT> CreateBoxEnumVariant(_Box* collection)
{
    ComPtr<_Box> enumerator = BoxGetEnumerator(collection);
    if (!enumerator) return nullptr;
    return MakeCom<KV_BoxEnumVariant>(ComPtr(collection), std::move(enumerator), 0);
}

ComPtr<IEnumVARIANT> ArrayForEachEnumerator(const ArrayRef& array, bool copy)
{
    // The enumerator would take the characters of a fixed string for a BSTR.
    const TypeMask element = array.ElementMask();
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
