// The '#Reference lines of modules and projects, and finding the type libraries that they name.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/text.h"

namespace kvb {

class KV_Macrosite;
class KV_Project;

constexpr std::wstring_view kReferencePrefix = L"'#Reference ";

/// Replaces the references of the site, or of the project, by those with which `text` begins. False after raising.
bool SetMacroReferences(KV_Project& project, KV_Macrosite* site, std::wstring_view text);

struct ReferencedLibrary {
    ComPtr<ITypeLib> library;
    /// The name that code is to use instead of the library's own, if any.
    OwnedWString name;
};

/// Reads "{GUID}#1.0#0#path#description#name" or "{}path"; a bare "{}" means the library of `object`.
ReferencedLibrary LoadTypeLibFromText(IDispatch* object, WideText text);

/// Falls back on other versions and on the neutral locale. Null when nothing that is registered can be loaded.
ComPtr<ITypeLib> LoadTypeLibFromRegistry(const GUID& library, WORD major, WORD minor, LCID locale);

} // namespace kvb
