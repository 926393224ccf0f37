// The stand-in as an in-process COM server of the bridge's entry class.
#include "bridge/com_classes.h"

#include "base/bridge_class.h"

namespace kvb::standin {

namespace {

/// The objects that are alive, and the locks of `LockServer`.
LONG g_serverLocks = 0;

/// There is no assembly to load, so its path and its bytes do not matter.
class EntryObject final : public DualObject<_ComUtil2> {
public:
    STDMETHODIMP get_Version(BSTR* out) override
    {
        return Reply(out, [] { return NewBstr(kVersion); });
    }
    STDMETHODIMP CreateNetUtil(BSTR, IDispatch** out) override
    {
        return Reply(out, [] { return standin::CreateNetUtil().Detach(); });
    }
    STDMETHODIMP LoadNetUtilAssembly(SAFEARRAY*) override { return S_OK; }
};

/// Like any class object, it does not keep the server loaded.
class EntryFactory final : public ComObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        const auto entry = Adopt(new (std::nothrow) EntryObject);
        return entry ? entry->QueryInterface(iid, out) : E_OUTOFMEMORY;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        InterlockedAdd(&g_serverLocks, lock ? 1 : -1);
        return S_OK;
    }
};

} // namespace

ServerLock::ServerLock() { InterlockedIncrement(&g_serverLocks); }
ServerLock::~ServerLock() { InterlockedDecrement(&g_serverLocks); }

ComPtr<ITypeInfo> LoadInterfaceType(REFIID iid)
{
    wchar_t path[4 * MAX_PATH];
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> type;
    const DWORD length = GetModuleFileNameW(ThisModule(), path, std::size(path));
    if (length > 0 && length < std::size(path) && SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, library.Put())))
        library->GetTypeInfoOfGuid(iid, type.Put());
    return type;
}

} // namespace kvb::standin

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** out)
{
    using namespace kvb::standin;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (classId != kvb::kBridgeEntryClass) return CLASS_E_CLASSNOTAVAILABLE;
    const auto factory = kvb::Adopt(new (std::nothrow) EntryFactory);
    return factory ? factory->QueryInterface(iid, out) : E_OUTOFMEMORY;
}

STDAPI DllCanUnloadNow() { return kvb::standin::g_serverLocks == 0 ? S_OK : S_FALSE; }
