// Registers the stand-in's class object for this process only. The stand-in is loaded when the first object is made:
// most macros never reach the bridge, and loading it is a good part of a small macro's start.
#include "stand_in_bridge.h"

#include <iterator>
#include <string>
#include <utility>

namespace sample {
namespace {

constexpr wchar_t kStandIn[] = L"kvb9_standin.dll";
constexpr CLSID kBridge{0x97E9FEBC, 0x6A82, 0x4AEA, {0x9F, 0x58, 0xB9, 0x4A, 0x09, 0x97, 0x09, 0x98}};

/// Owns one reference to a COM object, and releases it when it goes unless it has been handed on.
template <typename T>
class Owned {
public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (object_) object_->Release();
    }

    T* Get() const { return object_; }
    /// Where a call that hands over a reference writes it; for an empty holder only.
    T** Put() { return &object_; }
    /// Hands the reference over to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

/// Stands for the stand-in's class object, which it asks for at the first call that needs it. It lives as long as the
/// process, as the loaded stand-in does.
class DeferredFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** out) override
    {
        if (!out) return E_POINTER;
        *out = id == IID_IUnknown || id == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        IClassFactory* factory = Factory();
        return factory ? factory->CreateInstance(outer, id, out) : CLASS_E_CLASSNOTAVAILABLE;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        IClassFactory* factory = Factory();
        return factory ? factory->LockServer(lock) : S_OK;
    }

private:
    /// Null when the stand-in cannot be loaded. Any thread may ask; the first factory stored is kept.
    IClassFactory* Factory()
    {
        if (void* known = InterlockedCompareExchangePointer(&factory_, nullptr, nullptr))
            return static_cast<IClassFactory*>(known);
        const HMODULE standIn =
            LoadLibraryExW(kStandIn, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        void* entry = standIn ? reinterpret_cast<void*>(GetProcAddress(standIn, "DllGetClassObject")) : nullptr;
        Owned<IClassFactory> made;
        if (!entry || FAILED(reinterpret_cast<LPFNGETCLASSOBJECT>(entry)(kBridge, IID_PPV_ARGS(made.Put()))))
            return nullptr;
        // The one that loses a race lets its own go.
        if (void* earlier = InterlockedCompareExchangePointer(&factory_, made.Get(), nullptr))
            return static_cast<IClassFactory*>(earlier);
        return made.Detach();
    }

    void* factory_ = nullptr;
};

DeferredFactory deferredFactory;

/// Whether the stand-in lies where `Factory` would load it from: where it does not, nothing is registered, and a
/// bridge installed out of process is still found.
bool StandInIsThere()
{
    wchar_t path[MAX_PATH];
    const auto there = [&](UINT length) {
        if (length == 0 || length + 1 + std::size(kStandIn) > MAX_PATH) return false;
        path[length] = L'\\';
        wcscpy(path + length + 1, kStandIn);
        return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    };
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = length < MAX_PATH ? wcsrchr(path, L'\\') : nullptr;
    if (slash && there(static_cast<UINT>(slash - path))) return true;
    return there(GetSystemDirectoryW(path, MAX_PATH));
}

/// Whether a bridge is installed to run in the process. Its entry in the registry is looked at first, so that where
/// there is none (most computers) no class object is asked for at the start of every process.
bool BridgeIsInstalled()
{
    constexpr int kGuidLength = 39; // {8-4-4-4-12} and its terminating zero
    wchar_t bridge[kGuidLength];
    if (!StringFromGUID2(kBridge, bridge, kGuidLength)) return false;
    const std::wstring serverKey = std::wstring(L"CLSID\\") + bridge + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, serverKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    // An entry may name a library that is gone or cannot make the class: only a class object says it is there.
    Owned<IUnknown> factory;
    return SUCCEEDED(CoGetClassObject(kBridge, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(factory.Put())));
}

} // namespace

StandInBridge::StandInBridge()
{
    if (BridgeIsInstalled() || !StandInIsThere()) return;
    CoRegisterClassObject(kBridge, &deferredFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

StandInBridge::~StandInBridge()
{
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
}

} // namespace sample
