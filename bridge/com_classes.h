// What the stand-in's COM objects have in common, and how they are made.
#pragma once

#include "base/com_object.h"
#include "bridge/exceptions.h"
#include "bridge/types.h"

namespace kvb::standin {

/// Keeps the DLL loaded.
class ServerLock : Pinned {
public:
    ServerLock();
    ~ServerLock();
};

/// From the stand-in's type library; null when that cannot be loaded.
ComPtr<ITypeInfo> LoadInterfaceType(REFIID iid);

/// A dual interface whose failures come with error information.
template <class Interface>
class DualObject : public ComObject<Interface, ISupportErrorInfo> {
public:
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) final { return iid == __uuidof(Interface) ? S_OK : S_FALSE; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) final
    {
        return Reply(count, [] { return 1; });
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** type) final
    {
        if (!type) return E_POINTER;
        *type = index == 0 ? LoadInterfaceType(__uuidof(Interface)).Detach() : nullptr;
        return *type ? S_OK : index == 0 ? TYPE_E_CANTLOADLIBRARY : DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) final
    {
        const ComPtr<ITypeInfo> type = LoadInterfaceType(__uuidof(Interface));
        return type ? type->GetIDsOfNames(names, count, ids) : TYPE_E_CANTLOADLIBRARY;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) final
    {
        const ComPtr<ITypeInfo> type = LoadInterfaceType(__uuidof(Interface));
        if (!type) return TYPE_E_CANTLOADLIBRARY;
        return type->Invoke(static_cast<Interface*>(this), member, flags, arguments, result, exception, badArgument);
    }

private:
    ServerLock lock_;
};

/// For the caller to release.
_Box* NewBox(Value value);
/// Puts a new box into a caller's variable, and releases the one that was there.
void ReplaceBox(_Box** variable, Value value);
/// Null when the object is not one of our boxes.
const Value* FindBoxedValue(IUnknown* object);
/// Nothing for a null box.
Value Unbox(IDispatch* box);

ComPtr<_NetUtil> CreateNetUtil();

/// The one assembly, which has all the types.
ComPtr<IDispatch> CreateAssembly();
constexpr std::wstring_view kAssemblyName = L"mscorlib";

ComPtr<_NetContext> CreateNameContext(_NetContext* parent);

struct Resolution {
    const Type* type = nullptr;
    bool ambiguous = false;
};
/// Looks in the namespace System and in what the context, which may be null, imports.
Resolution ResolveTypeName(_NetContext* context, std::wstring_view name);

/// The stand-in has no other version than the least that the engine accepts.
constexpr std::wstring_view kVersion = L"2.9.30.53";

} // namespace kvb::standin
