// What the generated type information and the generated type library of a module have in common.
#pragma once

#include "engine/codeunit/code.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/host_objects/dispatch_object.h"

namespace kvb {

/// The types in a module's library: its events if it has any, the types that it declares, its interface, its class.
struct LibraryEntry {
    KV_Type* type;
    TypeInfoKind kind;
};
std::vector<LibraryEntry> LibraryEntriesOf(const KV_Macro& macro);

GUID GuidOfEntry(const LibraryEntry& entry);
TYPEKIND TypeKindOf(const LibraryEntry& entry);
OwnedWString GetTypeInfoName(const LibraryEntry& entry);

/// The out arguments of `GetDocumentation`. Each may be null.
struct Documentation {
    BSTR* name;
    BSTR* description;
    DWORD* helpContext;
    BSTR* helpFile;

    HRESULT Fill(KV_Macro& macro, std::wstring_view nameText, std::wstring_view descriptionText, DWORD context) const;
    HRESULT FillForModule(KV_Macro& macro, std::wstring_view nameText) const
    {
        return Fill(macro, nameText, macro.settings.helpDescription, macro.settings.helpContext);
    }
};

/// Custom data are named by GUIDs that differ in their first field only.
enum class CustomData : ULONG {
    None,
    ModuleName = 0xF394E180,
    FirstLine,
    LineCount,
    ModuleKind,
    UsedModules,
    NetTypeName,
};
CustomData CustomDataOf(const GUID& guid);
/// E_INVALIDARG for data that do not describe a whole module.
HRESULT GetModuleCustomData(const KV_Macro& macro, const GUID& guid, VARIANT* value);

template <class Base, class Interface>
class GeneratedObject : public ComObject<Interface> {
public:
    /// The type is going away.
    void Detach()
    {
        type_ = nullptr;
        code_.Reset();
    }

    STDMETHODIMP GetCustData(REFGUID guid, VARIANT* value) final
    {
        return WithModule([&](KV_Macro& macro) { return GetModuleCustomData(macro, guid, value); });
    }
    STDMETHODIMP GetAllCustData(CUSTDATA*) final { return E_NOTIMPL; }

protected:
    explicit GeneratedObject(KV_Type& type) : type_(&type), code_(type.GetMacro()->Code().Owner()) {}

    IUnknown* FindInterface(REFIID iid) override
    {
        return iid == __uuidof(Base) ? this : ComObject<Interface>::FindInterface(iid);
    }

    /// Runs `body` inside the code unit; E_FAIL when the module is gone or belongs to another thread.
    template <class Body>
    HRESULT WithModule(Body body)
    {
        return Boundary([&]() -> HRESULT {
            const CodeUnitHold hold(code_);
            return hold && !hold.IsWrongThread() && type_ ? body(*type_->GetMacro()) : E_FAIL;
        });
    }

    KV_Type* type_;

private:
    EngineUse use_;
    CodeUnitLink code_;
};

class KV_TypeLib final : public GeneratedObject<ITypeLib, ITypeLib2> {
public:
    static ComPtr<KV_TypeLib> Of(const KV_Macro& macro);

    STDMETHODIMP_(UINT) GetTypeInfoCount() override;
    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** type) override;
    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* kind) override;
    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** type) override;
    STDMETHODIMP GetLibAttr(TLIBATTR** attributes) override { return ReturnValue(&attributes_, attributes); }
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR*) override {}
    STDMETHODIMP GetDocumentation(INT index, BSTR* name, BSTR* description, DWORD* helpContext,
                                  BSTR* helpFile) override;

    STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    STDMETHODIMP IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetLibStatistics(ULONG*, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDocumentation2(INT, LCID, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }

private:
    explicit KV_TypeLib(KV_Type& moduleType);
    ~KV_TypeLib() override;

    TLIBATTR attributes_;
};

} // namespace kvb
