// Finding and calling the members of an IDispatch object.
#include "automation/strings.h"
#include "automation/thread_record.h"
#include "base/variant.h"

namespace kvb {
namespace {

// Calls members of IDispatch objects and looks up their ids. The OA_Invoke functions pack what
// they are given into an Invocation; OaInvokeCore then makes the call, releases the argument block
// and converts the result, while InvokeFor takes the plain value out of the VARIANT. Success or
// failure is left in the block's error mark, which matters because a typed result is zero on
// failure. The id functions share FindId, which works on an object or on its type information.
// Where a value is wanted, method and property get are asked for together, since the caller need
// not know which one the member is.
constexpr WORD kCallOrGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

struct Invocation {
    IDispatch* object;
    DISPID member;
    OA_ArgBlock* block;
    EXCEPINFO* error;
};

/// Uses up the block. A result is converted to `wanted`, unless that is VT_VARIANT.
bool OaInvokeCore(const Invocation& call, WORD kind, VARIANT* result = nullptr, VARTYPE wanted = VT_VARIANT)
{
    // A null block means a call without arguments; the local one gives the code below something to
    // mark and release.
    OA_ArgBlock none{};
    OA_ArgBlock& block = call.block ? *call.block : none;
    if (result) VariantInit(result);
    if (call.error) *call.error = {};
    // A block that is already marked is not sent. Its items are still released and the mark is
    // cleared, so the block can be filled again; by now `result` is empty and `error` is zeroed.
    if (!call.object || block.error) {
        OA_ArgRelease(&block);
        block.error = FALSE;
        return false;
    }

    DISPID assignedValue = DISPID_PROPERTYPUT;
    // A property put must name the assigned value DISPID_PROPERTYPUT. Named arguments come first
    // in DISPPARAMS, so items[0] has to be the new value and any index arguments follow it.
    const bool isPut = kind == DISPATCH_PROPERTYPUT && block.count != 0;
    DISPPARAMS arguments{block.items, isPut ? &assignedValue : nullptr, block.count, isPut ? 1u : 0u};
    ExcepInfo raised;
    UINT faultyArgument = UINT_MAX;
    // The mark stays set while the member runs, and also if an exception leaves Invoke before the
    // real outcome is stored.
    block.error = TRUE;
    HRESULT status =
        call.object->Invoke(call.member, IID_NULL, kEnglishLocale, kind, &arguments, result, &raised, &faultyArgument);
    OA_ArgRelease(&block);

    // Only this status makes the EXCEPINFO meaningful; after any other failure `error` stays
    // zeroed.
    if (status == DISP_E_EXCEPTION) {
        raised.FillIn();
        if (call.error) *call.error = raised.Detach();
    }
    // The conversion works in place and follows the thread's locale, although the call itself is
    // made in kEnglishLocale. If it fails, the call as a whole counts as failed.
    if (SUCCEEDED(status) && result && wanted != VT_VARIANT && result->vt != wanted)
        status = VariantChangeTypeEx(result, result, OA_NlsGetThreadLocale(), 0, wanted);
    block.error = FAILED(status);
    return SUCCEEDED(status);
}

/// The result as a `T`, which the caller owns; zero on failure.
template <class T>
T InvokeFor(VARTYPE wanted, const Invocation& call)
{
    Variant result;
    T value{};
    if (OaInvokeCore(call, kCallOrGet, &result, wanted)) {
        // Detaching passes a string or an interface reference to the caller. The members of the
        // VARIANT's union share one address, so copying sizeof(T) bytes from llVal reads boolVal,
        // lVal or bstrVal alike.
        const VARIANT owned = result.Detach();
        memcpy(&value, &owned.llVal, sizeof value);
    }
    return value;
}

HRESULT GetIds(IDispatch& object, LPOLESTR* names, UINT count, DISPID* ids)
{
    return object.GetIDsOfNames(IID_NULL, names, count, kEnglishLocale, ids);
}

// ITypeInfo takes neither an interface id nor a locale; the pair of overloads hides that from
// FindId.
HRESULT GetIds(ITypeInfo& type, LPOLESTR* names, UINT count, DISPID* ids)
{
    return type.GetIDsOfNames(names, count, ids);
}

/// The id of the last of the names: a member, or a member and one of its parameters.
template <class Source, class... Names>
DISPID FindId(Source* source, Names... names)
{
    // A null source or name ends here, before anything is dereferenced.
    if (!source || (!names || ...)) return DISPID_UNKNOWN;
    LPOLESTR list[] = {const_cast<LPOLESTR>(names)...};
    DISPID ids[sizeof...(names)];
    // The ids come back in the order of the names, so for a member and a parameter ids[1] is the
    // parameter's. One unknown name fails the whole lookup, even when the member exists.
    return SUCCEEDED(GetIds(*source, list, std::size(list), ids)) ? ids[std::size(ids) - 1] : DISPID_UNKNOWN;
}

} // namespace

KVB_API(BOOL) OA_Invoke(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return OaInvokeCore({object, member, block, error}, DISPATCH_METHOD);
}

KVB_API(BOOL) OA_InvokePut(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return OaInvokeCore({object, member, block, error}, DISPATCH_PROPERTYPUT);
}

KVB_API(BOOL) OA_InvokeVariant(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error, VARIANT* result)
{
    return OaInvokeCore({object, member, block, error}, kCallOrGet, result);
}

KVB_API(BOOL) OA_InvokeBOOL(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    // True arrives as VARIANT_TRUE and widens to -1, not 1, so callers should test for nonzero.
    return InvokeFor<VARIANT_BOOL>(VT_BOOL, {object, member, block, error});
}

KVB_API(short) OA_InvokeI2(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<short>(VT_I2, {object, member, block, error});
}

KVB_API(long) OA_InvokeI4(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<long>(VT_I4, {object, member, block, error});
}

KVB_API(INT_PTR) OA_InvokeIP(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return OA_InvokeI4(object, member, block, error);
}

KVB_API(float) OA_InvokeR4(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<float>(VT_R4, {object, member, block, error});
}

KVB_API(double) OA_InvokeR8(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<double>(VT_R8, {object, member, block, error});
}

KVB_API(BSTR) OA_InvokeBSTRW(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<BSTR>(VT_BSTR, {object, member, block, error});
}

KVB_API(BSTR) OA_InvokeBSTRA(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return OA_2BSTRA(OA_InvokeBSTRW(object, member, block, error));
}

KVB_API(IDispatch*) OA_InvokeDisp(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<IDispatch*>(VT_DISPATCH, {object, member, block, error});
}

KVB_API(IUnknown*) OA_InvokeUnk(IDispatch* object, DISPID member, OA_ArgBlock* block, EXCEPINFO* error)
{
    return InvokeFor<IUnknown*>(VT_UNKNOWN, {object, member, block, error});
}

KVB_API(BOOL) OA_InvokeError()
{
    ShowFailureBox(L"OA_InvokeError[Silent] is no longer supported.", L"Program Error");
    return FALSE;
}

KVB_API(BOOL) OA_InvokeErrorSilent() { return OA_InvokeError(); }

KVB_API(DISPID) OA_GetDispatchIDW(IDispatch* object, LPCWSTR member) { return FindId(object, member); }

KVB_API(DISPID) OA_GetDispatchIDA(IDispatch* object, LPCSTR member)
{
    // The converted text is a temporary that lives until FindId has returned.
    return FindId(object, ToWideOrNull(member).Get());
}

KVB_API(DISPID) OA_GetTypeDispatchIDW(ITypeInfo* type, LPCWSTR member) { return FindId(type, member); }

KVB_API(DISPID) OA_GetTypeDispatchIDA(ITypeInfo* type, LPCSTR member)
{
    return FindId(type, ToWideOrNull(member).Get());
}

KVB_API(DISPID) OA_GetDispatchID2W(IDispatch* object, LPCWSTR member, LPCWSTR parameter)
{
    return FindId(object, member, parameter);
}

KVB_API(DISPID) OA_GetDispatchID2A(IDispatch* object, LPCSTR member, LPCSTR parameter)
{
    return FindId(object, ToWideOrNull(member).Get(), ToWideOrNull(parameter).Get());
}

KVB_API(DISPID) OA_GetTypeDispatchID2W(ITypeInfo* type, LPCWSTR member, LPCWSTR parameter)
{
    return FindId(type, member, parameter);
}

KVB_API(DISPID) OA_GetTypeDispatchID2A(ITypeInfo* type, LPCSTR member, LPCSTR parameter)
{
    return FindId(type, ToWideOrNull(member).Get(), ToWideOrNull(parameter).Get());
}

} // namespace kvb
