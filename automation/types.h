// Finding one's way in type libraries.
#pragma once

#include "base/com_ptr.h"

#include <string>

namespace kvb {

/// The type library in, or beside, a module (null for this library), and the path by which it was loaded.
ComPtr<ITypeLib> LoadModuleTypeLib(HINSTANCE module, std::wstring& path);

/// The type behind any number of aliases. For an alias of a built-in type the answer is null, and `builtIn` tells
/// which; it is VT_EMPTY otherwise.
ComPtr<ITypeInfo> ResolveTypeAlias(ITypeInfo* type, VARTYPE& builtIn);

/// The type that lists the members of `type`: past aliases, and from a coclass to its default interface.
ComPtr<ITypeInfo> ResolveDispatchType(ITypeInfo* type);

/// GUID_NULL when the type does not tell.
GUID GuidOfType(ITypeInfo* type);

/// Reads "{GUID}" or a ProgID.
bool GuidFromText(const wchar_t* text, GUID& id);

/// The registry form, in braces.
std::wstring GuidToText(const GUID& id);

} // namespace kvb
