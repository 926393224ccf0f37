// What the engine's own IDispatch objects have in common.
#pragma once

#include "base/boundary.h"
#include "base/com_object.h"
#include "engine/codeunit/host/host_calls.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/core/thread_info.h"

namespace kvb {

/// A part of an object that says for which of its interfaces it leaves error information.
class KV_SupportErrorInfo final : public ISupportErrorInfo, Pinned {
public:
    KV_SupportErrorInfo(IUnknown& outer, const IID& iid) : outer_(outer), iid_(iid) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_.QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_.Release(); }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override { return iid == iid_ ? S_OK : S_FALSE; }

private:
    IUnknown& outer_;
    const IID& iid_;
};

/// The engine's object that answers `identity`, lent, or null. Only the engine's own objects answer their identities,
/// so any object that a host hands in may be asked before it is taken for one of them.
template <class Object>
Object* OwnObjectOf(IUnknown* object, REFIID identity)
{
    // The caller's reference keeps the object alive.
    return static_cast<Object*>(Query<IUnknown>(object, identity).Get());
}

/// An object that the engine's type library describes. It keeps the library loaded. The members of a dual interface
/// are reached through its table; any other object overrides `Invoke`.
template <class Interface>
class DescribedObject : public ComObject<Interface> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) final
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** type) final
    {
        if (!type) return E_POINTER;
        *type = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        type_.CopyTo(type);
        return S_OK;
    }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return iid == IID_NULL ? DispGetIDsOfNames(type_.Get(), names, count, ids) : DISP_E_UNKNOWNINTERFACE;
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispInvoke(static_cast<Interface*>(this), type_.Get(), member, flags, arguments, result, exception,
                          badArgument);
    }

protected:
    DescribedObject() : type_(GetThreadInfo().LoadEngineType(__uuidof(Interface)))
    {
        // The type is part of our own image, so only a lack of memory keeps it from loading.
        if (!type_) throw std::bad_alloc();
    }

private:
    EngineUse use_;
    ComPtr<ITypeInfo> type_;
};

struct MemberName {
    std::wstring_view name;
    DISPID id;
};

inline DISPID FindMemberName(std::span<const MemberName> members, std::wstring_view name)
{
    for (const MemberName& member : members)
        if (EqualsNoCase(member.name, name)) return member.id;
    return DISPID_UNKNOWN;
}

/// The checks of a `GetIDsOfNames` whose members have no named parameters. `find` answers DISPID_UNKNOWN for a miss.
template <class Find>
HRESULT GetIdOfSingleName(REFIID iid, LPOLESTR* names, UINT count, DISPID* ids, Find find)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0 || !names || !ids) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    ids[0] = find(WideText(names[0]));
    if (ids[0] == DISPID_UNKNOWN) return DISP_E_MEMBERNOTFOUND;
    return count == 1 ? S_OK : DISP_E_PARAMNOTFOUND;
}

/// Whether the call is a proper read of a property without parameters.
inline HRESULT CheckPropertyRead(const ComCall& call)
{
    if (!call.result) return DISP_E_TYPEMISMATCH;
    if (call.arguments.cArgs != 0) return DISP_E_BADPARAMCOUNT;
    return call.flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET) ? S_OK : DISP_E_TYPEMISMATCH;
}

/// The opening of every `Invoke` of our own. `body` gets the call.
template <class Body>
HRESULT ServeInvoke(REFIID iid, WORD flags, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
                    UINT* badArgument, Body body)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (badArgument) *badArgument = static_cast<UINT>(-1);
    DISPPARAMS none{};
    return Boundary([&]() -> HRESULT {
        return body(ComCall{flags, arguments ? *arguments : none, result, exception, badArgument});
    });
}

/// Gives an out argument a copy of the text.
inline HRESULT ReturnText(std::wstring_view text, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = Bstr(text).Detach();
    return *out ? S_OK : E_OUTOFMEMORY;
}

inline HRESULT ReturnVariant(Variant value, VARIANT* out)
{
    if (!out) return E_POINTER;
    *out = value.Detach();
    return S_OK;
}

template <class T>
HRESULT ReturnValue(std::type_identity_t<T> value, T* out)
{
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace kvb
