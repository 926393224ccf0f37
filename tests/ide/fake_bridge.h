// A managed bridge for tests where no .NET runtime is installed. While a `FakeBridge` lives, the code units of the
// process find it in the bridge's place: it accepts the engine, lends a name context, and answers the name
// questions (namespaces, types, members, assemblies) from a function the test gives, keeping every question asked.
// Everything else it refuses, as a bridge that knows nothing more would.
#pragma once

#include <windows.h>

#include "base/bridge_class.h"
#include "base/com_object.h"
#include "resources/resource_ids.h"

#include <korvane/interfaces.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

namespace test_bridge {

/// The bridge's entry class, under which the engine looks for it.
using kvb::kBridgeEntryClass;

struct Question {
    long flags;
    std::wstring prefix;
};

/// What the test's bridge knows: the answer to a name question (flags, prefix), each line ended by CR LF.
struct Knowledge {
    std::function<std::wstring(long flags, const std::wstring& prefix)> names;
    std::wstring assemblies; // GAC, each display name ended by CR LF
    std::vector<Question> asked;
};

inline BSTR NewBstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

/// IDispatch from the interface's description in the library's own type library, as the real bridge offers it. The
/// description is read from the loaded DLL, so calls by name work in the tests that use the DLL.
template <class Interface>
class Dual : public kvb::ComObject<Interface> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 1, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** type) override
    {
        *type = Description();
        return *type ? S_OK : TYPE_E_CANTLOADLIBRARY;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        ITypeInfo* type = Description();
        if (!type) return TYPE_E_CANTLOADLIBRARY;
        const HRESULT status = type->GetIDsOfNames(names, count, ids);
        type->Release();
        return status;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        ITypeInfo* type = Description();
        if (!type) return TYPE_E_CANTLOADLIBRARY;
        const HRESULT status =
            type->Invoke(static_cast<Interface*>(this), member, flags, arguments, result, exception, badArgument);
        type->Release();
        return status;
    }

private:
    static ITypeInfo* Description()
    {
        wchar_t file[MAX_PATH] = {};
        GetModuleFileNameW(GetModuleHandleW(L"kvb9_32w.dll"), file, MAX_PATH);
        const std::wstring path = std::wstring(file) + L"\\" + std::to_wstring(KVB_TYPELIB_RESOURCE);
        ITypeLib* library = nullptr;
        ITypeInfo* type = nullptr;
        if (SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) {
            library->GetTypeInfoOfGuid(__uuidof(Interface), &type);
            library->Release();
        }
        return type;
    }
};

class FakeContext final : public Dual<_NetContext> {
public:
    explicit FakeContext(Knowledge& knowledge) : knowledge_(knowledge) {}
    STDMETHODIMP AddAssembly(short, short, VARIANT, VARIANT_BOOL* added) override
    {
        return *added = VARIANT_TRUE, S_OK;
    }
    STDMETHODIMP AddImport(BSTR, VARIANT_BOOL* accepted) override { return *accepted = VARIANT_TRUE, S_OK; }
    STDMETHODIMP Detach() override { return S_OK; }
    STDMETHODIMP NetNames(LONG flags, BSTR prefix, BSTR, BSTR* out) override
    {
        const std::wstring question = prefix ? prefix : L"";
        knowledge_.asked.push_back({flags, question});
        *out = NewBstr(knowledge_.names ? knowledge_.names(flags, question) : std::wstring());
        return S_OK;
    }

private:
    Knowledge& knowledge_;
};

/// Stands for a loaded assembly.
class FakeAssembly final : public Dual<_NetMember> {
public:
    STDMETHODIMP get_Name(BSTR* out) override { return *out = NewBstr(L"mscorlib"), S_OK; }
};

class FakeServices final : public Dual<_NetUtil> {
public:
    explicit FakeServices(Knowledge& knowledge) : knowledge_(knowledge) {}
    STDMETHODIMP get_Version(BSTR* out) override { return *out = NewBstr(L"9.9.99.99"), S_OK; }
    STDMETHODIMP CompatibilityCheck(BSTR, VARIANT_BOOL* out) override { return *out = VARIANT_TRUE, S_OK; }
    STDMETHODIMP AttachCallback(ComCallback*) override { return S_OK; }
    STDMETHODIMP CreateBox(_Box**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateCOMException(LONG, BSTR, BSTR, BSTR, LONG, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateNetContext(_NetContext*, _NetContext** out) override
    {
        *out = new FakeContext(knowledge_);
        return S_OK;
    }
    STDMETHODIMP CookieFromVT(LONG, LONG* out) override { return *out = 0, S_OK; }
    STDMETHODIMP NetTypeFromVT(LONG, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP NetTypeName(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP NetTypeResolve(_NetContext*, BSTR, _NetType** type, LONG* mask) override
    {
        if (type) *type = nullptr;
        return *mask = -1, S_OK;
    }
    STDMETHODIMP RaiseError(_Box*) override { return E_NOTIMPL; }
    STDMETHODIMP BoxCast(_Box*, short, LONG, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP BoxIsAVT(_Box*, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP NetTypeIsAVT(_NetType*, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP BoxInvokeMember(_Box*, LONG, BSTR, short, SAFEARRAY*, SAFEARRAY*, _Box**, _Box**) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Validate(LONG, BSTR, short, SAFEARRAY*, SAFEARRAY*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GAC(BSTR, BSTR* out) override { return *out = NewBstr(knowledge_.assemblies), S_OK; }
    STDMETHODIMP GetAssemblyName(BSTR, BSTR* out) override { return *out = nullptr, S_OK; }
    STDMETHODIMP LoadAssembly(BSTR, IDispatch** out) override
    {
        *out = new FakeAssembly;
        return S_OK;
    }
    STDMETHODIMP LoadAssemblyFile(BSTR, IDispatch** out) override { return *out = nullptr, S_OK; }
    STDMETHODIMP ReferenceMatch(BSTR first, BSTR second, VARIANT_BOOL* out) override
    {
        *out = lstrcmpiW(first ? first : L"", second ? second : L"") == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP ReferenceBetter(BSTR, BSTR, VARIANT_BOOL* out) override { return *out = VARIANT_FALSE, S_OK; }
    STDMETHODIMP RedimArray(_Box**, LONG, SAFEARRAY*, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP AddRemoveHandler(_Box*, BSTR, _Box*, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP ManageNetDelegates(_Box**, LONG, LONG, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP ManageNetDelegates2(_Box**, _Box*, BSTR, LONG, _Box**) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseNetDelegates(_Box*) override { return S_OK; }
    STDMETHODIMP BoxFormat(_Box*, BSTR, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Cleanup() override { return S_OK; }

private:
    Knowledge& knowledge_;
};

class FakeEntry final : public Dual<_ComUtil2> {
public:
    explicit FakeEntry(Knowledge& knowledge) : knowledge_(knowledge) {}
    STDMETHODIMP get_Version(BSTR* out) override { return *out = NewBstr(L"9.9.99.99"), S_OK; }
    STDMETHODIMP CreateNetUtil(BSTR, IDispatch** out) override
    {
        *out = new FakeServices(knowledge_);
        return S_OK;
    }
    STDMETHODIMP LoadNetUtilAssembly(SAFEARRAY*) override { return S_OK; }

private:
    Knowledge& knowledge_;
};

class FakeFactory final : public kvb::ComObject<IClassFactory> {
public:
    explicit FakeFactory(Knowledge& knowledge) : knowledge_(knowledge) {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        FakeEntry* entry = new FakeEntry(knowledge_);
        const HRESULT status = entry->QueryInterface(iid, out);
        entry->Release();
        return status;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    Knowledge& knowledge_;
};

/// Registers the fake for this process while it lives. Code units that started their bridge before keep theirs.
class FakeBridge {
public:
    FakeBridge()
    {
        IClassFactory* factory = new FakeFactory(knowledge);
        CoRegisterClassObject(kBridgeEntryClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
        factory->Release();
    }
    FakeBridge(const FakeBridge&) = delete;
    FakeBridge& operator=(const FakeBridge&) = delete;
    ~FakeBridge()
    {
        if (cookie_) CoRevokeClassObject(cookie_);
    }

    /// Whether a question with exactly these flags and this prefix was asked.
    bool WasAsked(long flags, const std::wstring& prefix) const
    {
        for (const Question& question : knowledge.asked)
            if (question.flags == flags && question.prefix == prefix) return true;
        return false;
    }

    Knowledge knowledge;

private:
    DWORD cookie_ = 0;
};

} // namespace test_bridge
