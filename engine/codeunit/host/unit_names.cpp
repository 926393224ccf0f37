// The methods of `_CodeUnit` about what macros can name: projects, extensions, handlers, objects and keywords.
#include "engine/codeunit/host/method_guard.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/name_selection.h"
#include "engine/compiler/lexer/keywords.h"
#include "engine/compiler/parser.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_const.h"
#include "engine/interop/extensions/ext.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/host_objects/handlers.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"

namespace kvb {

namespace {

/// The extensions of the module that a selection names or, when it names none, of its project. May be null.
ExtensionScope* SelectedExtensions(const NameSelection& selection)
{
    const KV_Project* project = selection.Get();
    if (!project) return nullptr;
    if (selection.MacroName().empty()) return &project->Extensions();
    const KV_Macrosite* site = project->FindMacrosite(selection.MacroName());
    return site ? &site->Extensions() : nullptr;
}

/// Counted from the newest. Null past the end.
const ExtensionTypeList::Entry* ExtensionTypeAt(const NameSelection& selection, size_t index)
{
    ExtensionScope* extensions = SelectedExtensions(selection);
    if (!extensions) return nullptr;
    const std::span<const ExtensionTypeList::Entry> entries = extensions->ExtensionTypes().Entries();
    return index < entries.size() ? &entries[entries.size() - 1 - index] : nullptr;
}

ComPtr<ITypeInfo> FindExtensionTypeInfo(KV_CodeImp& code, std::wstring_view name, int index)
{
    const NameSelection selection(code, name);
    if (index < 0) {
        const KV_Macro* macro = code.FindProjectMacro(selection.MacroName());
        return macro && macro->ObjectType() ? TypeInfoFor(*macro->ObjectType(), TypeInfoKind::Interface) : nullptr;
    }
    const ExtensionTypeList::Entry* entry = ExtensionTypeAt(selection, index);
    return ComPtr(entry && !entry->type->IsHidden() ? entry->type->GetTypeInfo() : nullptr);
}

OwnedWString FindExtensionTypeName(KV_CodeImp& code, std::wstring_view name, int index)
{
    const NameSelection selection(code, name);
    if (index < 0) {
        const KV_Macro* macro = code.FindProjectMacro(selection.MacroName());
        return OwnedWString(macro && macro->HasInstanceKind() ? macro->ObjectName() : WideText());
    }
    const ExtensionTypeList::Entry* entry = ExtensionTypeAt(selection, index);
    if (!entry) return {};
    return Concat(entry->Qualifier(), entry->type->IsHidden() ? WideText() : entry->type->GetName());
}

OwnedWString KeywordsText(KV_CodeImp& code)
{
    constexpr std::wstring_view kUnlistedConstants = L"vbNullChar vbUTF16BOM ";
    TextBuffer words;
    ListReservedWords(code, words);
    words.Append(L"\r\n");
    if (code.Settings().keywords_ & 1) code.DefaultProject().Extensions().AppendNames(words);
    words.Append(L".Clear .Print \r\n");
    ListBuiltinNames(code, words);
    words.Append(kUnlistedConstants);
    if (const KV_DefConst* constants = code.EngineConstants()) constants->AppendNames(words, false);
    return words.Append(kUnlistedConstants).Append(L"\r\n").ToOwnedWString();
}

/// A name that ends in "?" asks for what the module declares; any other, for what its extensions do.
OwnedWString MacroKeywordsText(KV_CodeImp& code, std::wstring_view path)
{
    if (path.empty()) return {};
    const NameSelection selection(code, path);
    const std::wstring_view name = selection.MacroName();
    TextBuffer words;
    if (name.ends_with(L'?')) {
        if (const KV_Macro* macro = code.FindProjectMacro(name.substr(0, name.size() - 1)))
            macro->PublicNamesText(words);
    } else if (const ExtensionScope* extensions = SelectedExtensions(selection)) {
        extensions->AppendNames(words);
        if (name.empty() && !selection.Get()->IsDefault()) code.DefaultProject().Extensions().AppendNames(words);
    }
    return words.ToOwnedWString();
}

bool IsCompiling(const KV_CodeImp& code) { return code.Parser().GetParsing() != nullptr; }

} // namespace

// Projects

STDMETHODIMP KV_Code::ProjectCreate(BSTR projectName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::ProjectCreate", result,
                        [&] { return kvb::ProjectCreate(*imp_, BstrView(projectName)) != nullptr; });
}

STDMETHODIMP KV_Code::ProjectDestroy(BSTR projectName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::ProjectDestroy", result,
                        [&] { return ProjectDestroyWorker(*imp_, projectName); });
}

STDMETHODIMP KV_Code::get_IsProject(BSTR projectName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_IsProject", result, [&] {
        return imp_->FindProject(ProjectNameFromPrefix(BstrView(projectName)).name) != nullptr;
    });
}

STDMETHODIMP KV_Code::get_LoadedMacroName(short index, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_LoadedMacroName", result, [&] {
        const NamedObjectList<KV_Macro>& macros = imp_->DefaultProject().Macros();
        return index >= 0 && index < macros.Count() ? macros[index]->GetName() : WideText();
    });
}

STDMETHODIMP KV_Code::MacroCaption(BSTR macroName, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::MacroCaption", result,
                        [&] { return imp_->GetMacroCaption(BstrView(macroName)); });
}

// Extensions

STDMETHODIMP KV_Code::AddExtension(BSTR prefix, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::AddExtension", result,
                        [&] { return kvb::AddExtension(*imp_, prefix, nullptr); });
}

STDMETHODIMP KV_Code::AddExtensionEx(BSTR prefix, IDispatch* extObj, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::AddExtensionEx", result,
                        [&] { return kvb::AddExtension(*imp_, prefix, extObj); });
}

STDMETHODIMP KV_Code::RemoveExtensions(BSTR prefix, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::RemoveExtensions", result,
                        [&] { return kvb::RemoveExtensions(*imp_, prefix); });
}

STDMETHODIMP KV_Code::get_ExtensionType(short index, IUnknown** result)
{
    return get_ExtensionTypeEx(nullptr, index, result);
}

STDMETHODIMP KV_Code::get_ExtensionTypeName(short index, BSTR* result)
{
    return get_ExtensionTypeNameEx(nullptr, index, result);
}

STDMETHODIMP KV_Code::get_ExtensionTypeEx(BSTR macro, short index, IUnknown** result)
{
    return AnswerMethod(*this, L"KV_Code::get_ExtensionTypeEx", result,
                        [&] { return FindExtensionTypeInfo(*imp_, BstrView(macro), index); });
}

STDMETHODIMP KV_Code::get_ExtensionTypeNameEx(BSTR macro, short index, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_ExtensionTypeNameEx", result,
                        [&] { return FindExtensionTypeName(*imp_, BstrView(macro), index); });
}

STDMETHODIMP KV_Code::get_ExtensionTypes(BSTR macro, VARIANT* types, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_ExtensionTypes", result, [&] {
        const NameSelection selection(*imp_, BstrView(macro));
        TextBuffer names;
        ExtensionScope* extensions = SelectedExtensions(selection);
        Variant table = extensions ? WriteExtensionTypes(extensions->ExtensionTypes(), names) : Variant();
        if (types && SUCCEEDED(VariantClear(types))) *types = table.Detach();
        return names.ToOwnedWString();
    });
}

// Words for editors

STDMETHODIMP KV_Code::get_Keywords(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Keywords", result, [&] { return KeywordsText(*imp_); });
}

STDMETHODIMP KV_Code::get_MacroKeywords(BSTR macroName, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_MacroKeywords", result,
                        [&] { return MacroKeywordsText(*imp_, BstrView(macroName)); });
}

STDMETHODIMP KV_Code::MacroNetNames(BSTR macroName, LONG flags, BSTR prefix, BSTR imports, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::MacroNetNames", result,
                        [&] { return MacroNetNamesWorker(*imp_, macroName, flags, prefix, imports); });
}

STDMETHODIMP KV_Code::get_Prototypes(BSTR prefix, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Prototypes", result, [&] {
        const NameSelection selection(*imp_, BstrView(prefix), NameSelection::Form::Prefix);
        TextBuffer text;
        if (selection.Get()) selection.Get()->HandlerNamesText(text, selection.MacroName(), selection.Rest());
        return text.ToOwnedWString();
    });
}

// Objects for the host

STDMETHODIMP KV_Code::CreateHandler(BSTR prototype, _Handler** result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return EnterMethod(*this, L"KV_Code::CreateHandler", [&] {
        if (IsCompiling(*imp_)) return E_FAIL;
        *result = kvb::CreateHandler(*imp_, prototype).Detach();
        return S_OK;
    });
}

STDMETHODIMP KV_Code::CreateHandlers(BSTR prefix, IDispatch* eventObj, _Handlers** result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return EnterMethod(*this, L"KV_Code::CreateHandlers", [&] {
        if (IsCompiling(*imp_)) return E_FAIL;
        // Without an object, the event lines of the prefix or the type that it names are the source.
        const ComPtr<ITypeInfo> type = eventObj ? GetDispatchTypeInfo(eventObj) : nullptr;
        if (eventObj && !type) return E_NOINTERFACE;
        *result = kvb::CreateHandlers(*imp_, prefix, type.Get()).Detach();
        return S_OK;
    });
}

STDMETHODIMP KV_Code::Macro(BSTR macroName, VARIANT_BOOL newInstance, IDispatch** result)
{
    return AnswerMethod(*this, L"KV_Code::Macro", result,
                        [&] { return GetMacroObject(*imp_, macroName, newInstance); });
}

STDMETHODIMP KV_Code::get_Fire(VARIANT_BOOL debugging, IDispatch** result)
{
    if (!result) return E_POINTER;
    *result = Boundary(nullptr, [&] { return CreateFireObject(*imp_, debugging).Detach(); });
    return *result ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP KV_Code::CreateBox(VARIANT value, IDispatch** result)
{
    return AnswerMethod(*this, L"KV_Code::CreateBox", result, [&] {
        ComPtr<_Box> box;
        return imp_->IsNetAvailable() && SUCCEEDED(BoxSetValue(*box.Put(), value)) ? box : nullptr;
    });
}

} // namespace kvb
