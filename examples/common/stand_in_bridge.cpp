// Registers the stand-in's class object for this process only.
#include "stand_in_bridge.h"

namespace sample {

StandInBridge::StandInBridge()
{
    constexpr CLSID kBridge{0x97E9FEBC, 0x6A82, 0x4AEA, {0x9F, 0x58, 0xB9, 0x4A, 0x09, 0x97, 0x09, 0x98}};
    IUnknown* factory = nullptr;
    if (FAILED(CoGetClassObject(kBridge, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(&factory)))) {
        const HMODULE standIn = LoadLibraryExW(L"kvb9_standin.dll", nullptr,
                                               LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        void* entry = standIn ? reinterpret_cast<void*>(GetProcAddress(standIn, "DllGetClassObject")) : nullptr;
        if (!entry || FAILED(reinterpret_cast<LPFNGETCLASSOBJECT>(entry)(kBridge, IID_PPV_ARGS(&factory)))) return;
        CoRegisterClassObject(kBridge, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    }
    factory->Release();
}

StandInBridge::~StandInBridge()
{
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
}

} // namespace sample
