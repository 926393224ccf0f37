// Creating COM objects, and offering classes and running objects to other processes.
#include "automation/strings.h"
#include "automation/types.h"
#include "base/com_object.h"

namespace kvb {
namespace {

class OA_ClassFactory final : public ComObject<IClassFactory> {
public:
    OA_ClassFactory(ITypeInfo* type, OA_CreateProc create, OA_LockProc lock, void* user)
        : type_(type), create_(create), lock_(lock), user_(user)
    {
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        const auto instance = Adopt(outer || !create_ ? nullptr : create_(type_.Get(), user_));
        return instance ? instance->QueryInterface(iid, out) : CLASS_E_NOAGGREGATION;
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock_) lock_(lock ? +1 : -1, user_);
        return S_OK;
    }

private:
    ComPtr<ITypeInfo> type_;
    OA_CreateProc create_;
    OA_LockProc lock_;
    void* user_;
};

/// Calls `enter` with the class that `name` stands for; a failure leaves the cookie 0.
template <class Enter>
bool Register(IUnknown* object, const wchar_t* name, DWORD* cookie, Enter enter)
{
    if (!cookie) return false;
    CLSID id;
    if (object && GuidFromText(name, id) && SUCCEEDED(enter(id))) return true;
    *cookie = 0;
    return false;
}

} // namespace

KVB_API(IClassFactory*) OA_CreateClass(ITypeInfo* type, OA_CreateProc create, OA_LockProc lock, void* user)
{
    return new (std::nothrow) OA_ClassFactory(type, create, lock, user);
}

KVB_API(IDispatch*) OA_CreateInstance(IClassFactory* factory)
{
    ComPtr<IDispatch> object;
    return factory && SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, object.PutVoid())) ? object.Detach()
                                                                                                   : nullptr;
}

KVB_API(IDispatch*) OA_CreateObjectW(LPCWSTR name)
{
    CLSID id;
    ComPtr<IUnknown> object;
    constexpr DWORD kServers = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
    if (!GuidFromText(name, id) || FAILED(CoCreateInstance(id, nullptr, kServers, IID_IUnknown, object.PutVoid())))
        return nullptr;
    return SUCCEEDED(OleRun(object.Get())) ? Query<IDispatch>(object).Detach() : nullptr;
}

KVB_API(IDispatch*) OA_CreateObjectA(LPCSTR name) { return OA_CreateObjectW(ToWide(name).Text()); }

KVB_API(IDispatch*) OA_ActiveObjectW(LPCWSTR name)
{
    CLSID id;
    ComPtr<IUnknown> object;
    if (!GuidFromText(name, id) || FAILED(GetActiveObject(id, nullptr, object.Put()))) return nullptr;
    return Query<IDispatch>(object).Detach();
}

KVB_API(IDispatch*) OA_ActiveObjectA(LPCSTR name) { return OA_ActiveObjectW(ToWide(name).Text()); }

KVB_API(BOOL) OA_RegisterClassObjectW(IClassFactory* factory, LPCWSTR name, BOOL multipleUse, DWORD* cookie)
{
    return Register(factory, name, cookie, [&](const CLSID& id) {
        return CoRegisterClassObject(id, factory, CLSCTX_LOCAL_SERVER,
                                     multipleUse ? REGCLS_MULTIPLEUSE : REGCLS_SINGLEUSE, cookie);
    });
}

KVB_API(BOOL) OA_RegisterClassObjectA(IClassFactory* factory, LPCSTR name, BOOL multipleUse, DWORD* cookie)
{
    return OA_RegisterClassObjectW(factory, ToWide(name).Text(), multipleUse, cookie);
}

KVB_API(void) OA_RevokeClassObject(DWORD cookie)
{
    if (cookie != 0) CoRevokeClassObject(cookie);
}

KVB_API(BOOL) OA_RegisterActiveObjectW(IUnknown* object, LPCWSTR name, DWORD* cookie)
{
    return Register(object, name, cookie,
                    [&](const CLSID& id) { return RegisterActiveObject(object, id, ACTIVEOBJECT_STRONG, cookie); });
}

KVB_API(BOOL) OA_RegisterActiveObjectA(IUnknown* object, LPCSTR name, DWORD* cookie)
{
    return OA_RegisterActiveObjectW(object, ToWide(name).Text(), cookie);
}

KVB_API(void) OA_RevokeActiveObject(DWORD cookie)
{
    if (cookie != 0) RevokeActiveObject(cookie, nullptr);
}

KVB_API(void) OA_DisconnectObject(IUnknown* object)
{
    if (object) CoDisconnectObject(object, 0);
}

} // namespace kvb
