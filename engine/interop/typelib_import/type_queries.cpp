/*
 * Answers questions about COM types and objects: display names, the library behind an object, the
 * target of an alias, constants, and the creation of instances. Several of the queries resolve
 * aliases first, so their callers may pass an alias as it stands. Missing information generally
 * gives a null, empty or false answer, or a general name, instead of an error.
 */
#include "engine/interop/typelib_import/type_queries.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/interop/module_objects/module_object.h"

namespace kvb {

namespace {

/// A library may be damaged, or hostile, and lead in a circle.
constexpr int kMaxAliasDepth = 64;

} // namespace

OwnedWString TypeDisplayName(ITypeInfo* type)
{
    const Bstr name = NameOf(type);
    if (name.IsEmpty()) return L"Object";
    // Drops one leading underscore, so `_Account` is shown as `Account` and `__Account` as
    // `_Account`.
    return OwnedWString(name.View().substr(name.View().starts_with(L'_') ? 1 : 0));
}

OwnedWString ObjectTypeName(IDispatch* object)
{
    if (!object) return L"Nothing";
    // Tried before the type information, so that a macro object goes by its instance name and not
    // by the name of its type.
    if (CodeUnit* code = PeekSelectedUnit()) {
        if (const KV_Macroobject* instance = MacroObjectFromDispatch(*code, object))
            return OwnedWString(instance->GetName());
    }
    return TypeDisplayName(GetDispatchTypeInfo(object).Get());
}

ComPtr<ITypeLib> GetObjectTypeLib(IDispatch* object)
{
    if (ComPtr<ITypeLib> library = GetTypeLibOf(GetDispatchTypeInfo(object).Get())) return library;
    return object ? GetTypeLibOf(ObjectCoclass(object, false).Get()) : nullptr;
}

// Follows aliases to the first type that is not one. An alias of a built-in type such as VT_I4 is
// returned itself, with the mask in `builtIn`. In other cases `builtIn` is left untouched, so the
// caller must give it a starting value.
ComPtr<ITypeInfo> ResolveAliasTypeInfo(ITypeInfo* type, TypeMask* builtIn)
{
    ComPtr<ITypeInfo> resolved(type);
    for (int depth = 0; depth < kMaxAliasDepth; ++depth) {
        const TypeAttr attributes(resolved.Get());
        if (!attributes || attributes->typekind != TKIND_ALIAS) break;

        const TYPEDESC& aliased = attributes->tdescAlias;
        if (aliased.vt != VT_USERDEFINED) {
            const bool composite = aliased.vt == VT_PTR || aliased.vt == VT_SAFEARRAY || aliased.vt == VT_CARRAY;
            if (builtIn && !composite && aliased.vt != VT_EMPTY)
                *builtIn = TypeDescToTypeMask(nullptr, resolved.Get(), aliased, 0, false).mask;
            break;
        }
        ComPtr<ITypeInfo> target = ReferencedType(resolved.Get(), aliased.hreftype);
        // A reference that cannot be followed ends the search at the last alias reached.
        if (!target) break;
        resolved = std::move(target);
    }
    return resolved;
}

ComPtr<ITypeInfo> GetDefaultDispatchOfType(ITypeInfo* type)
{
    return GetDispatchTypeOf(ResolveAliasTypeInfo(type).Get());
}

void ForEachConstant(ITypeInfo* type, FunctionRef<void(std::wstring_view, const VARIANT&)> visit)
{
    const TypeAttr attributes(type);
    if (!attributes || (attributes->typekind != TKIND_ENUM && attributes->typekind != TKIND_MODULE)) return;

    for (UINT index = 0; index < attributes->cVars; ++index) {
        const VarDesc variable(type, index);
        if (!variable || variable->varkind != VAR_CONST || (variable->wVarFlags & VARFLAG_FHIDDEN)) continue;
        // This is a shallow copy: the variable description still owns any string in it. The value
        // must not be cleared here, and a visitor has to copy what it wants to keep.
        VARIANT value = *variable->lpvarValue;
        if (value.vt == VT_INT) value.vt = VT_I4;
        if (value.vt == VT_UINT) value.vt = VT_UI4;
        if (const Bstr name = NameOf(type, variable->memid); !name.IsEmpty()) visit(name.View(), value);
    }
}

std::optional<Variant> FindConstInTypeInfo(ITypeInfo* type, std::wstring_view name)
{
    std::optional<Variant> found;
    ForEachConstant(ResolveAliasTypeInfo(type).Get(), [&](std::wstring_view candidate, const VARIANT& value) {
        // The visit cannot be stopped early, so `found` is tested to let the first match win.
        if (!found && EqualsNoCase(candidate, name)) found.emplace().CopyFrom(value);
    });
    return found;
}

bool IsCoclassCreatable(ITypeInfo* type)
{
    const TypeAttr attributes(ResolveAliasTypeInfo(type).Get());
    return attributes && attributes->typekind == TKIND_COCLASS && (attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
}

ComPtr<IDispatch> CreateInstanceOfTypeInfo(CodeUnit& code, ITypeInfo* coclass, TypeMask mask)
{
    const ComPtr<ITypeInfo> resolved = ResolveAliasTypeInfo(coclass);
    ComPtr<IUnknown> object;
    if (!resolved || FAILED(resolved->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()))) return nullptr;
    // Initialised before the caller gets the object, and before the interface that the mask names
    // is asked for.
    InitNewIfPersistent(object.Get());
    return Query<IDispatch>(object, mask == KV_OBJECT ? IID_IDispatch : mask.GetTypeGuid(code));
}

} // namespace kvb
