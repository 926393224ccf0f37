#include "engine/interop/typelib_import/import.h"

#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/com/typelib_marks.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/imported_type.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/typelib_import/function_shape.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/automation.h>

#include <list>

namespace kvb {

namespace {

/// IUnknown's and IDispatch's.
constexpr UINT kInheritedFunctions = 7;

ExtensionScope& ScopeOfTarget(const ImportTarget& target)
{
    return ScopeOf(*target.code.SelectedProject(), target.site);
}

struct Classification {
    /// Empty for a type that is not imported.
    OwnedWString name = {};
    ImportedKind kind = ImportedKind::Object;
};

std::optional<ImportedKind> ImportedKindOf(ITypeInfo* type, TYPEKIND kind)
{
    switch (kind) {
    case TKIND_ENUM: return ImportedKind::Enumeration;
    case TKIND_RECORD: return ImportedKind::Record;
    case TKIND_INTERFACE:
    case TKIND_DISPATCH: return ImportedKind::Object;
    case TKIND_COCLASS:
        return CoclassDefaultInterface(type, false) ? std::optional(ImportedKind::Object) : std::nullopt;
    case TKIND_ALIAS: {
        TypeMask builtIn;
        const ComPtr<ITypeInfo> resolved = ResolveAliasTypeInfo(type, &builtIn);
        if (!builtIn.IsNone()) return ImportedKind::Alias;
        const TypeAttr attributes(resolved.Get());
        if (!attributes || attributes->typekind == TKIND_ALIAS) return std::nullopt;
        return ImportedKindOf(resolved.Get(), attributes->typekind);
    }
    default: return std::nullopt;
    }
}

Classification ClassifyTypeInfo(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    if (!attributes || (attributes->wTypeFlags & TYPEFLAG_FRESTRICTED)) return {};
    const std::optional<ImportedKind> kind = ImportedKindOf(type, attributes->typekind);
    const Bstr name = NameOf(type);
    if (!kind || name.View().starts_with(L'_')) return {};
    return {OwnedWString(name.View()), *kind};
}

/// The data type that has been made of the same description before.
KV_Type* FindImportedTwin(CodeUnit& code, ITypeInfo* type, WideText name)
{
    const GUID guid = GetTypeInfoGuid(type);
    for (KV_Type* candidate : code.Types().Imported()) {
        const bool same = candidate->GetTypeInfo() == type || (guid != GUID_NULL && candidate->ActualGuid() == guid);
        if (same && candidate->GetName() == name) return candidate;
    }
    return nullptr;
}

/// `owner` is the list of the library or the constants that the type belongs to, if any.
bool DefineExtensionType(const ImportTarget& target, TypeList* owner, const Classification& what, ITypeInfo* type)
{
    if (what.name.empty()) return true;
    const bool system = target.flags.Has(Scan::System);
    if (system && (what.name == kTokenEnumName || what.name.starts_with(L"tag"))) return true;

    ComPtr<KV_Type> made(FindImportedTwin(target.code, type, what.name));
    if (made && made->IsSystem()) return true;
    if (!made) {
        Flags<ImportFlag> flags;
        flags.Set(ImportFlag::System, system);
        flags.Set(ImportFlag::InstanceBound, owner != nullptr);
        made = NewExtType(target.code, what.name, target.site, type, flags, what.kind);
        if (!made) return false;
    }
    ScopeOfTarget(target).AddDataType(GroupOf(target.flags), *made);
    if (owner) owner->Add(*made);
    return true;
}

/// One import. It starts at one library and takes in those that the imported types refer to.
class TypeLibImport {
public:
    /// `library` receives the types of the first library, and `object` is the one that the host gave with it.
    TypeLibImport(const ImportTarget& target, KV_DefLib* library, IDispatch* object)
        : target_(target), library_(library), object_(object)
    {
    }

    /// `ownType` is the index of the extension object's type.
    bool Run(ITypeLib* first, std::optional<UINT> ownType)
    {
        TypeLibMarks& marks = MarksOf(first);
        if (ownType && *ownType < marks.TypeCount()) {
            if (target_.flags.Has(Scan::NotOwnType))
                marks.MarkKeptOut(*ownType);
            else if (!target_.flags.Has(Scan::AllTypes))
                marks.MarkForImport(marks.FollowRedirect(*ownType));
            if (target_.flags.Has(Scan::ReferredTypes)) MarkAllReferredBy(TypeLibTypeInfoAt(first, *ownType).Get());
        }

        for (const TypeLibMarks& each : libraries_)
            if (!ImportPass(each)) return false;
        return !library_ || DefineGlobalObjects(marks);
    }

private:
    TypeLibMarks& MarksOf(ITypeLib* library)
    {
        const GUID guid = GetTypeLibGuid(library);
        for (TypeLibMarks& known : libraries_)
            if (known.Library() == library || GetTypeLibGuid(known.Library()) == guid) return known;
        TypeLibMarks& marks = libraries_.emplace_back(library);
        Classify(marks);
        return marks;
    }

    void Classify(TypeLibMarks& marks) const
    {
        const bool showInterfaces = !target_.code.GetFeatures().HideInterfaces() && target_.flags.Has(Scan::AllTypes) &&
                                    !target_.flags.Has(Scan::HideInterfaces);
        for (UINT index = 0; index < marks.TypeCount(); ++index) {
            const ComPtr<ITypeInfo> type = TypeLibTypeInfoAt(marks.Library(), index);
            if (marks.MarkAt(index) == TypeMark::Redirected || ClassifyTypeInfo(type.Get()).name.empty()) continue;
            marks.SetMark(index, TypeMark::Available);

            if (showInterfaces || marks.TypeKindAt(index) != TKIND_COCLASS) continue;
            if (const auto shown = marks.IndexOfType(GetDispatchTypeOf(type.Get()).Get()); shown && *shown != index)
                marks.Redirect(*shown, index);
        }
    }

    void MarkAllReferredBy(ITypeInfo* type)
    {
        MarkTypeReferences(type);
        for (bool changed = true; changed;) {
            changed = false;
            for (TypeLibMarks& marks : libraries_) {
                changed |= marks.TakeMarksChanged();
                for (UINT index = 0; index < marks.TypeCount(); ++index) {
                    if (marks.MarkAt(index) != TypeMark::Waiting) continue;
                    marks.MarkForImport(index);
                    MarkTypeReferences(TypeLibTypeInfoAt(marks.Library(), index).Get());
                }
            }
        }
    }

    /// Follows the types of results, properties and fields, but not those of parameters.
    void MarkTypeReferences(ITypeInfo* type)
    {
        const ComPtr<ITypeInfo> members = GetDefaultDispatchOfType(type);
        const TypeAttr attributes(members.Get());
        if (!attributes) return;

        for (UINT index = 0; index < attributes->cFuncs; ++index) {
            const FuncDesc function(members.Get(), index);
            if (!function || IsUnusableFunction(members.Get(), *function)) continue;
            if (attributes->typekind == TKIND_INTERFACE && function->oVft < SHORT{kInheritedFunctions * sizeof(void*)})
                continue;
            if (const TYPEDESC* value = FunctionShape(*function).Value()) MarkReferencedType(members.Get(), value);
        }
        for (UINT index = 0; index < attributes->cVars; ++index) {
            const VarDesc variable(members.Get(), index);
            if (variable && !IsUnusableVariable(members.Get(), *variable))
                MarkReferencedType(members.Get(), &variable->elemdescVar.tdesc);
        }
    }

    void MarkReferencedType(ITypeInfo* holder, const TYPEDESC* description)
    {
        while (description->vt == VT_PTR) description = description->lptdesc;
        if (description->vt != VT_USERDEFINED) return;

        const ComPtr<ITypeInfo> type = ReferencedType(holder, description->hreftype);
        UINT index = 0;
        const ComPtr<ITypeLib> library = type ? Adopt(OA_GetTypeLib(type.Get(), &index)) : nullptr;
        if (!library) return;
        if (TypeLibMarks& marks = MarksOf(library.Get()); index < marks.TypeCount()) marks.MarkReferenced(index);
    }

    bool IsChosen(const TypeLibMarks& marks, UINT index) const
    {
        return marks.MarkAt(index) == TypeMark::ToImport ||
               (marks.MarkAt(index) == TypeMark::Available && target_.flags.Has(Scan::AllTypes));
    }

    bool ImportPass(const TypeLibMarks& marks) const
    {
        for (UINT index = 0; index < marks.TypeCount(); ++index) {
            if (!IsChosen(marks, index)) continue;
            const ComPtr<ITypeInfo> type = TypeLibTypeInfoAt(marks.Library(), index);
            TypeList* owner = library_ ? &library_->Types() : nullptr;
            if (!DefineExtensionType(target_, owner, ClassifyTypeInfo(type.Get()), type.Get())) return false;
        }
        return true;
    }

    bool DefineGlobalObjects(const TypeLibMarks& marks) const
    {
        return DefineHostApplication() && ImportCoclassObjects(marks, TYPEFLAG_FPREDECLID) &&
               ImportCoclassObjects(marks, TYPEFLAG_FAPPOBJECT);
    }

    /// A host may offer the running application object of its library, whose members then are global names.
    bool DefineHostApplication() const
    {
        const DISPID member = object_ && !target_.site ? FindDispatchId(object_, L"_AppObject_") : DISPID_UNKNOWN;
        if (member == DISPID_UNKNOWN) return true;
        const ComPtr<IDispatch> application = Adopt(OA_InvokeDisp(object_, member, nullptr, nullptr));
        const ComPtr<ITypeInfo> type = GetDispatchTypeInfo(application.Get());
        return !type ||
               DefineExtensionObject(
                   target_.code,
                   {.library = library_, .object = application.Get(), .type = type.Get(), .flags = target_.flags});
    }

    bool ImportCoclassObjects(const TypeLibMarks& marks, WORD wantedFlag) const
    {
        for (UINT index = 0; index < marks.TypeCount(); ++index) {
            if (!IsChosen(marks, index) || marks.TypeKindAt(index) != TKIND_COCLASS) continue;
            const ComPtr<ITypeInfo> coclass = TypeLibTypeInfoAt(marks.Library(), index);
            const TypeAttr attributes(coclass.Get());
            if (!attributes || !(attributes->wTypeFlags & wantedFlag)) continue;

            const bool named = wantedFlag == TYPEFLAG_FPREDECLID;
            const Bstr name = named ? NameOf(coclass.Get()) : Bstr();
            const ExtensionObject definition{.site = target_.site,
                                             .library = library_,
                                             .name = name.View(),
                                             .qualified = named,
                                             .type = coclass.Get(),
                                             .flags = target_.flags | Scan::TypeInfoOnly};
            if (!DefineExtensionObject(target_.code, definition)) return false;
        }
        return true;
    }

    const ImportTarget& target_;
    KV_DefLib* library_;
    IDispatch* object_;
    /// A list, because it grows while it is walked.
    std::list<TypeLibMarks> libraries_;
};

/// Makes what a library has brought into another project or site visible here too.
void ShareLibrary(const ImportTarget& target, KV_DefLib& library)
{
    ExtensionScope& scope = ScopeOfTarget(target);
    for (KV_Type* type : library.Types().Items()) scope.AddDataType(GroupOf(target.flags), *type);
    for (const auto& extension : library.Extensions()) {
        ExtensionObject definition = extension->Definition();
        definition.site = target.site;
        definition.flags = target.flags | Scan::TypeInfoOnly;
        scope.AddExtension(std::make_unique<KV_DefExt>(target.code, *target.code.SelectedProject(), definition));
    }
}

} // namespace

bool ImportObjectTypes(const ImportTarget& target, IDispatch* object, ITypeInfo* type)
{
    UINT index = 0;
    if (const ComPtr<ITypeLib> library = Adopt(OA_GetTypeLib(type, &index)))
        return TypeLibImport(target, nullptr, object).Run(library.Get(), index);
    if (target.flags.Has(Scan::NotOwnType)) return true;

    const ComPtr<ITypeInfo> members = GetDefaultDispatchOfType(type);
    return DefineExtensionType(target, nullptr, ClassifyTypeInfo(members.Get()), members.Get());
}

void ImportEnumTypes(const ImportTarget& target, KV_DefConst& constants)
{
    ITypeLib* library = constants.GetTypeLib();
    for (UINT index = 0, count = library->GetTypeInfoCount(); index < count; ++index) {
        const ComPtr<ITypeInfo> type = TypeLibTypeInfoAt(library, index);
        const TypeAttr attributes(type.Get());
        const Bstr name = NameOf(type.Get());
        if (!attributes || name.View().starts_with(L'_')) continue;
        if (target.flags.Has(Scan::System) && name.View() == kTokenEnumName) continue;

        bool hasConstants = false;
        ForEachConstant(type.Get(),
                        [&](std::wstring_view constant, const VARIANT&) { hasConstants |= constant.front() != L'_'; });
        if (!hasConstants) continue;

        // The blank keeps code from using a module's name as a type.
        const Classification what = attributes->typekind == TKIND_ENUM
                                        ? Classification{OwnedWString(name.View()), ImportedKind::Enumeration}
                                        : Classification{Concat(name.View(), L' ')};
        DefineExtensionType(target, &constants.Types(), what, type.Get());
    }
}

ComPtr<KV_DefConst> InstallConstants(const ImportTarget& target, ITypeLib* library)
{
    ComPtr<KV_DefConst> constants = KV_DefConst::ForLibrary(target.code, library);
    ImportEnumTypes(target, *constants);
    ScopeOfTarget(target).AddConst(GroupOf(target.flags), *constants);
    return constants;
}

bool InstallLibrary(const ImportTarget& target, ITypeLib* library, IDispatch* object, std::wstring_view name)
{
    ComPtr<KV_DefConst> constants = InstallConstants(target, library);
    const OwnedWString qualifier = name.empty() ? GetTypeLibName(library) : OwnedWString(name);

    ComPtr<KV_DefLib> shared(KV_DefLib::Find(target.code, *constants, qualifier));
    if (shared) {
        ShareLibrary(target, *shared);
    } else {
        shared = KV_DefLib::Create(target.code, std::move(constants), qualifier);
        if (!TypeLibImport(target, shared.Get(), object).Run(library, std::nullopt)) return false;
    }
    ScopeOfTarget(target).AddLibrary(GroupOf(target.flags), *shared);
    return true;
}

bool DefineObjectType(const ImportTarget& target, WideText name, ITypeInfo* type)
{
    Flags<ImportFlag> flags;
    flags.Set(ImportFlag::System, target.flags.Has(Scan::System));
    flags.Set(ImportFlag::Hidden, name.ends_with(L'.') && IsHiddenType(type));
    const ComPtr<KV_Type> made = NewExtType(target.code, name, target.site, type, flags, ImportedKind::Object);
    if (made) ScopeOfTarget(target).AddDataType(GroupOf(target.flags), *made);
    return static_cast<bool>(made);
}

} // namespace kvb
