// Getting the enumerator of a collection object.
#include "automation/strings.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/enumerators.h"
#include "engine/core/errors.h"
#include "engine/core/variant/access.h"
#include "engine/interop/late_binding/invoke.h"

namespace kvb {

namespace {

/// How a .NET collection that was exported to COM offers its enumerator.
constexpr IID kNetEnumerableId = {0x496B0ABE, 0xCDEE, 0x11D3, {0x88, 0xE8, 0x00, 0x90, 0x27, 0x54, 0xC4, 0x3A}};

HRESULT InvokeNewEnum(IDispatch& collection, Variant& result)
{
    DISPPARAMS none{};
    return collection.Invoke(DISPID_NEWENUM, IID_NULL, kEnglishLocale, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none,
                             result.Put(), nullptr, nullptr);
}

} // namespace

ComPtr<IEnumVARIANT> GetNewEnum(IDispatch* collection)
{
    if (!collection) return Failure<ComPtr<IEnumVARIANT>>(Error::ObjectIsNothing);

    Variant result;
    if (const HRESULT status = InvokeNewEnum(*collection, result); FAILED(status)) {
        const auto enumerable = Query<IDispatch>(collection, kNetEnumerableId);
        if (!enumerable || FAILED(InvokeNewEnum(*enumerable, result))) {
            RaiseHResultError(Error::Automation, status);
            return nullptr;
        }
    }

    IUnknown* object = VariantGetUnknown(result);
    ComPtr<IEnumVARIANT> enumerator = Query<IEnumVARIANT>(object);
    if (object && !enumerator) RaiseHResultError(Error::Automation, E_NOINTERFACE);
    return enumerator;
}

ComPtr<IEnumVARIANT> GetEnumerator(IDispatch* collection)
{
    const ComPtr<_Box> box = QueryBox(collection);
    if (!box) return GetNewEnum(collection);
    if (ComPtr<IEnumVARIANT> enumerator = CreateBoxEnumVariant(box.Get())) return enumerator;
    return GetNewEnum(VariantGetDispatchRef(BoxGetValue(box.Get())).Get());
}

} // namespace kvb
