#include "engine/interop/net/bridge_start.h"

#include "engine/codeunit/code.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/system_helpers.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/stores.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/interop/late_binding/member_ids.h"

#include "automation/strings.h"
#include "base/bridge_class.h"

#include <korvane/codeunit.h>

#include <array>
#include <cstring>

KVB_API(DWORD) KV_ReadNetDll(WORD number, BYTE* buffer)
{
    const HMODULE library = kvb::ThisModule();
    const HRSRC resource = FindResourceW(library, MAKEINTRESOURCEW(number), L"DllFile");
    const DWORD size = resource ? SizeofResource(library, resource) : 0;
    if (size == 0 || !buffer) return size;

    const void* bytes = LockResource(LoadResource(library, resource));
    if (!bytes) return 0;
    std::memcpy(buffer, bytes, size);
    return size;
}

namespace kvb {

namespace {

constexpr const wchar_t* kBridgeFileName = L"kvb9_net.dll";
/// The assembly for version 2.0 of the runtime.
constexpr WORD kBridgeResource = 20;

using BridgeVersion = std::array<int32_t, 4>;
constexpr BridgeVersion kOldestEntry = {2, 9, 1, 29};
constexpr BridgeVersion kOldestServices = {2, 9, 30, 53};

template <class Component>
bool IsRecentEnough(Component& component, const BridgeVersion& oldest)
{
    Bstr text;
    if (FAILED(component.get_Version(text.Put()))) return false;
    BridgeVersion version{};
    size_t part = 0;
    ForEachPiece(text.View(), L".", [&](std::wstring_view number) {
        if (part < version.size()) version[part++] = ToInt(number);
    });
    return version >= oldest;
}

SafeArray LoadNetDllArray(WORD number)
{
    const DWORD size = KV_ReadNetDll(number, nullptr);
    SafeArray bytes(size ? SafeArrayCreateVector(VT_UI1, 0, size) : nullptr);
    if (bytes && KV_ReadNetDll(number, static_cast<BYTE*>(bytes->pvData)) == 0) bytes.Reset();
    return bytes;
}

/// From the assembly beside the engine, else from one that is loaded already, else from the engine's own copy.
ComPtr<IDispatch> CreateServices(_ComUtil2& entry)
{
    ComPtr<IDispatch> services;
    const OwnedWString engine = GetModuleFilePath(ThisModule());
    if (const size_t slash = engine.rfind(L'\\'); slash != engine.npos) {
        const Bstr path(engine.substr(0, slash + 1) + kBridgeFileName);
        if (FAILED(entry.CreateNetUtil(path.Get(), services.Put())) || services) return services;
    }

    const Bstr noPath(L"");
    if (FAILED(entry.CreateNetUtil(noPath.Get(), services.Put())) || services) return services;
    const SafeArray assembly = LoadNetDllArray(kBridgeResource);
    if (assembly && SUCCEEDED(entry.LoadNetUtilAssembly(assembly.Get())))
        entry.CreateNetUtil(noPath.Get(), services.Put());
    return services;
}

ComPtr<_NetUtil> FindInstalledBridge()
{
    ComPtr<IUnknown> created;
    CoCreateInstance(kBridgeEntryClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                     created.PutVoid());
    const auto entry = Query<_ComUtil2>(created);
    return entry && IsRecentEnough(*entry, kOldestEntry) ? Query<_NetUtil>(CreateServices(*entry)) : nullptr;
}

bool AcceptsThisEngine(_NetUtil& services)
{
    VARIANT_BOOL accepted = VARIANT_FALSE;
    return IsRecentEnough(services, kOldestServices) &&
           SUCCEEDED(services.CompatibilityCheck(Bstr(GetVersionText()).Get(), &accepted)) && accepted;
}

} // namespace

/// Through this the bridge runs the macro procedures that it has been given as delegates.
class NetBridge::KV_ComCallback final : public DescribedObject<ComCallback> {
public:
    explicit KV_ComCallback(KV_Code& unit) : code_(unit) {}

    void Detach() { code_.Reset(); }

    STDMETHODIMP ComDelegateInvoke(LONG delegate, SAFEARRAY** arguments, _Box** result) override
    {
        SAFEARRAY* array = arguments ? *arguments : nullptr;
        if (!delegate) return E_POINTER;
        if (array && array->cDims != 1) return DISP_E_TYPEMISMATCH;
        return Boundary([&] {
            const CodeUnitHold hold(code_);
            if (!hold || hold.IsWrongThread()) return E_FAIL;
            const ArrayAccess access(array);
            if (array && !access) return E_UNEXPECTED;
            const std::span boxes =
                array ? std::span(access.Data<_Box*>(), array->rgsabound->cElements) : std::span<_Box*>();
            return Call(*reinterpret_cast<IDispatch*>(delegate), boxes, result);
        });
    }

private:
    IUnknown* FindInterface(REFIID iid) override
    {
        return iid == IID_ISupportErrorInfo ? &errorInfo_ : DescribedObject::FindInterface(iid);
    }

    static HRESULT Call(IDispatch& delegate, std::span<_Box*> boxes, _Box** result)
    {
        std::vector<Variant> values;
        for (_Box* box : boxes) values.push_back(BoxGetValue(box));
        std::vector<VARIANT> references;
        for (size_t position = values.size(); position-- > 0;)
            references.push_back(VariantMakeByRef(VT_VARIANT, &values[position]));

        DISPPARAMS sent{references.data(), nullptr, references.size(), 0};
        Variant answer;
        ExcepInfo exception;
        const HRESULT status = ComPtr(&delegate)->Invoke(kDelegateInvoke, IID_NULL, kEnglishLocale, DISPATCH_METHOD,
                                                         &sent, &answer, &exception, nullptr);
        if (FAILED(status)) {
            const HRESULT failure = status == DISP_E_EXCEPTION && FAILED(exception.scode) ? exception.scode : status;
            return RaiseComErrorInfo(failure, exception.bstrDescription, exception.bstrSource, exception.bstrHelpFile,
                                     exception.dwHelpContext);
        }

        for (size_t position = 0; position < boxes.size(); ++position) BoxSetValue(boxes[position], values[position]);
        if (result) BoxAssignVariant(*result, answer);
        return status;
    }

    KV_SupportErrorInfo errorInfo_{*this, IID_ComCallback};
    CodeUnitLink code_;
};

NetBridge::NetBridge(CodeUnit& code, IUnknown* offered) : code_(code), services_(Query<_NetUtil>(offered)) {}

NetBridge::~NetBridge() { Detach(); }

bool NetBridge::IsSwitchedOff() const { return code_.IsTokenBlocked(Token::KVB_NET); }

_NetUtil* NetBridge::EnsureNetReference()
{
    if (!tried_ && !IsSwitchedOff()) {
        tried_ = true;
        if (Start()) {
            // The core library belongs to the engine, even when a module's reference has brought the start about.
            const ScopedValue notAReference(code_.Settings().userextension_, 0);
            AddExtension(code_, L"$#mscorlib", nullptr);
        }
    }
    return Peek();
}

bool NetBridge::IsNetAvailable() { return EnsureNetReference() && !IsSwitchedOff(); }

bool NetBridge::Start()
{
    ComPtr<_NetUtil> services = services_ ? std::move(services_) : FindInstalledBridge();
    if (!services || !AcceptsThisEngine(*services)) return false;
    callback_ = MakeCom<KV_ComCallback>(code_.Owner());
    services->AttachCallback(callback_.Get());
    services_ = std::move(services);
    return true;
}

void NetBridge::Detach()
{
    if (const ComPtr<KV_ComCallback> callback = std::move(callback_)) {
        services_->AttachCallback(nullptr);
        callback->Detach();
    }
}

} // namespace kvb
