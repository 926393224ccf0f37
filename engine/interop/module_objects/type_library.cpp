// The type library that is generated for a module.
#include "automation/strings.h"
#include "engine/compiler/parsing.h"
#include "engine/interop/module_objects/generated_object.h"

namespace kvb {

std::vector<LibraryEntry> LibraryEntriesOf(const KV_Macro& macro)
{
    std::vector<LibraryEntry> entries;
    if (macro.HasEvents()) entries.push_back({macro.ObjectType(), TypeInfoKind::Events});

    const KV_MacroImp* compiled = macro.GetMacroImp();
    for (KV_* type : compiled ? compiled->types.Items() : macro.GetParsing()->definedTypes.Items())
        entries.push_back({static_cast<KV_Type*>(type), TypeInfoKind::Declared});

    entries.push_back({macro.ObjectType(), TypeInfoKind::Interface});
    entries.push_back({macro.ObjectType(), TypeInfoKind::Coclass});
    return entries;
}

TYPEKIND TypeKindOf(const LibraryEntry& entry)
{
    if (entry.kind != TypeInfoKind::Declared)
        return entry.kind == TypeInfoKind::Coclass ? TKIND_COCLASS : TKIND_DISPATCH;
    return entry.type->IsEnumType() ? TKIND_ENUM : entry.type->AsRecDefType() ? TKIND_RECORD : TKIND_ALIAS;
}

OwnedWString GetTypeInfoName(const LibraryEntry& entry)
{
    const wchar_t* prefix = entry.kind == TypeInfoKind::Interface ? L"_"
                            : entry.kind == TypeInfoKind::Events  ? L"__"
                                                                  : L"";
    return Concat(prefix, entry.type->GetName());
}

HRESULT Documentation::Fill(KV_Macro& macro, std::wstring_view nameText, std::wstring_view descriptionText,
                            DWORD context) const
{
    Bstr file = helpFile ? GetModuleHelpFile(macro.Code(), &macro) : Bstr();
    if (name && FAILED(ReturnText(nameText, name))) return E_OUTOFMEMORY;
    if (description) *description = descriptionText.empty() ? nullptr : Bstr(descriptionText).Detach();
    if (helpContext) *helpContext = context;
    if (helpFile) *helpFile = file.Detach();
    return S_OK;
}

CustomData CustomDataOf(const GUID& guid)
{
    const GUID family = {guid.Data1, 0xB2BA, 0x11D1, {0xA2, 0x71, 0x00, 0x60, 0x08, 0x35, 0x0D, 0x19}};
    return guid == family ? static_cast<CustomData>(guid.Data1) : CustomData::None;
}

HRESULT GetModuleCustomData(const KV_Macro& macro, const GUID& guid, VARIANT* value)
{
    TextBuffer used;
    switch (CustomDataOf(guid)) {
    case CustomData::ModuleName: return ReturnVariant(Variant(macro.GetName().c_str()), value);
    case CustomData::ModuleKind: return ReturnVariant(Variant(ToNumber(macro.Kind())), value);
    case CustomData::UsedModules: macro.UsesText(used); return ReturnVariant(Variant(used.GetText()), value);
    default: return E_INVALIDARG;
    }
}

KV_TypeLib::KV_TypeLib(KV_Type& moduleType)
    : GeneratedObject(moduleType), attributes_{moduleType.GetClassId(), kEnglishLocale, SYS_WIN32, 1, 1, 0}
{
    moduleType.Generated().library_ = this;
}

KV_TypeLib::~KV_TypeLib()
{
    const Lock lock(ActionQueueLock());
    if (type_) type_->Generated().library_ = nullptr;
}

ComPtr<KV_TypeLib> KV_TypeLib::Of(const KV_Macro& macro)
{
    KV_TypeLib* existing = macro.ObjectType()->Generated().library_;
    return existing ? ComPtr(existing) : Adopt(new KV_TypeLib(*macro.ObjectType()));
}

STDMETHODIMP_(UINT) KV_TypeLib::GetTypeInfoCount()
{
    UINT count = 0;
    WithModule([&](KV_Macro& macro) { return ReturnValue(LibraryEntriesOf(macro).size(), &count); });
    return count;
}

STDMETHODIMP KV_TypeLib::GetTypeInfo(UINT index, ITypeInfo** type)
{
    if (FAILED(ReturnValue(nullptr, type))) return E_POINTER;
    return WithModule([&](KV_Macro& macro) {
        const std::vector<LibraryEntry> entries = LibraryEntriesOf(macro);
        if (index >= entries.size()) return TYPE_E_ELEMENTNOTFOUND;
        return ReturnValue(TypeInfoFor(*entries[index].type, entries[index].kind).Detach(), type);
    });
}

STDMETHODIMP KV_TypeLib::GetTypeInfoType(UINT index, TYPEKIND* kind)
{
    return WithModule([&](KV_Macro& macro) {
        const std::vector<LibraryEntry> entries = LibraryEntriesOf(macro);
        return index < entries.size() ? ReturnValue(TypeKindOf(entries[index]), kind) : E_INVALIDARG;
    });
}

STDMETHODIMP KV_TypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** type)
{
    if (FAILED(ReturnValue(nullptr, type))) return E_POINTER;
    return WithModule([&](KV_Macro& macro) {
        for (const LibraryEntry& entry : LibraryEntriesOf(macro))
            if (GuidOfEntry(entry) == guid) return ReturnValue(TypeInfoFor(*entry.type, entry.kind).Detach(), type);
        return E_FAIL;
    });
}

GUID GuidOfEntry(const LibraryEntry& entry)
{
    switch (entry.kind) {
    case TypeInfoKind::Coclass: return entry.type->GetMacro()->InterfaceGuid();
    case TypeInfoKind::Events: return entry.type->GetMacro()->EventsGuid();
    default: return entry.type->TypeGuid();
    }
}

STDMETHODIMP KV_TypeLib::GetDocumentation(INT index, BSTR* name, BSTR* description, DWORD* helpContext, BSTR* helpFile)
{
    return WithModule([&](KV_Macro& macro) {
        const Documentation out{name, description, helpContext, helpFile};
        if (index == -1) return out.FillForModule(macro, type_->GetName());
        const std::vector<LibraryEntry> entries = LibraryEntriesOf(macro);
        if (static_cast<size_t>(index) >= entries.size()) return E_INVALIDARG;
        return out.FillForModule(macro, GetTypeInfoName(entries[index]));
    });
}

} // namespace kvb
