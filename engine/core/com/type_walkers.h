// Answers that type information gives only through several calls. None raises an error: a failure gives null or false.
#pragma once

#include "base/type_descriptions.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/core/operators.h"

#include <optional>
#include <vector>

namespace kvb {

class KV_Macrosite;

// Coclasses and interfaces. An extender object that wraps a control is looked through where that is asked for.

bool SameTypeGuid(ITypeInfo* first, ITypeInfo* second);
bool IsHiddenType(ITypeInfo* type);
ComPtr<ITypeInfo> TypeLibTypeInfoAt(ITypeLib* library, UINT index);

/// With `source`, the default event interface.
ComPtr<ITypeInfo> CoclassDefaultInterface(ITypeInfo* coclass, bool source);
/// The first coclass of the interface's library that has it as its default.
ComPtr<ITypeInfo> FindCoclassOfInterface(ITypeInfo* type);
ComPtr<ITypeInfo> FindCoclassByName(ITypeLib* library, std::wstring_view name);
/// The type itself when it is a coclass.
ComPtr<ITypeInfo> CoclassOf(ITypeInfo* type);
ComPtr<ITypeInfo> ObjectCoclass(IUnknown* object, bool throughWrapper);
ComPtr<ITypeInfo> ObjectSourceInterface(IUnknown* object, bool throughWrapper);
inline ComPtr<ITypeInfo> GetObjectEventTypeInfo(IUnknown* object) { return ObjectSourceInterface(object, true); }
inline ComPtr<ITypeInfo> GetCoclassEventTypeInfo(ITypeInfo* coclass) { return CoclassDefaultInterface(coclass, true); }

/// The table half of a dual dispinterface.
ComPtr<ITypeInfo> GetDualVtblTypeInfo(ITypeInfo* type);
/// The base of a dual interface.
ComPtr<ITypeInfo> BaseInterfaceOf(ITypeInfo* type);
/// The bases of a dual interface, nearest first, without IDispatch.
std::vector<GUID> CollectBaseInterfaceIds(ITypeInfo* type);
/// The incoming interfaces of a coclass other than IDispatch and `skipped`, each followed by its bases.
std::vector<GUID> CollectInterfaceIds(ITypeInfo* coclass, const GUID& skipped);

// Events and controls.

ComPtr<IConnectionPoint> FindEventConnectionPoint(IUnknown* object, ITypeInfo* eventInterface);
/// A position of a control in the units of its container.
std::optional<POINTF> TransformHimetricToContainer(IUnknown* object, LONG x, LONG y);

// Members.

/// Restricted, hidden or not to be found by name.
bool IsUnusableFunction(ITypeInfo* type, const FUNCDESC& function);
bool IsUnusableVariable(ITypeInfo* type, const VARDESC& variable);

/// One of the two descriptions, or neither when the name is not a member.
struct BoundMember {
    ComPtr<ITypeInfo> type;
    FuncDesc function;
    VarDesc variable;

    explicit operator bool() const { return function || variable; }
};
/// Prefers the kind of member that suits `use`.
BoundMember BindMemberForAccess(ITypeComp* members, WideText name, ULONG hash, AssignKind use);

/// Reads a part of a type library's version or locale, after `separator` unless that is zero.
uint16_t ParseUnsignedWord(const wchar_t*& cursor, wchar_t separator, int radix);

struct DescribedType {
    /// None for a type that the engine cannot represent.
    TypeMask mask;
    bool byRef = false;
    /// Of an array with bounds.
    ArrayBounds bounds = {};
};
/// `type` holds the description; user-defined types are looked up among those imported for `site`.
/// With `variantAllowed` and no dimensions allowed, an unsupported scalar counts as a Variant.
DescribedType TypeDescToTypeMask(KV_Macrosite* site, ITypeInfo* type, const TYPEDESC& description, int maxDims,
                                 bool variantAllowed);

} // namespace kvb
