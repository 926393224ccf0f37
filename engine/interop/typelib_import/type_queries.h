// What the engine asks of imported types: names, constants, aliases and new objects.
#pragma once

#include "base/function_ref.h"
#include "base/variant.h"
#include "engine/core/type_mask.h"

#include <optional>

namespace kvb {

/// Without one leading underscore; "Object" for a type without a name.
OwnedWString TypeDisplayName(ITypeInfo* type);
/// What `TypeName` answers for an object.
OwnedWString ObjectTypeName(IDispatch* object);

/// That of the object's interface, or else of its class.
ComPtr<ITypeLib> GetObjectTypeLib(IDispatch* object);

/// The type behind any aliases. An alias of a built-in type is answered itself, and sets `builtIn`.
ComPtr<ITypeInfo> ResolveAliasTypeInfo(ITypeInfo* type, TypeMask* builtIn = nullptr);
/// The interface that lists the members of a type, past aliases and coclasses.
ComPtr<ITypeInfo> GetDefaultDispatchOfType(ITypeInfo* type);

/// Shows `visit` the name and the value of each visible constant of an enumeration or a module.
void ForEachConstant(ITypeInfo* type, FunctionRef<void(std::wstring_view, const VARIANT&)> visit);
std::optional<Variant> FindConstInTypeInfo(ITypeInfo* type, std::wstring_view name);

bool IsCoclassCreatable(ITypeInfo* type);
/// A new, initialised object as the interface that `mask` names; null, without raising, when that fails.
ComPtr<IDispatch> CreateInstanceOfTypeInfo(CodeUnit& code, ITypeInfo* coclass, TypeMask mask);

} // namespace kvb
