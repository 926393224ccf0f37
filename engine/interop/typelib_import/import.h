// Turning type information into data types, constants and global objects of the selected project or of a site.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/text.h"
#include "engine/interop/extensions/scan_flags.h"

namespace kvb {

class CodeUnit;
class KV_DefConst;
class KV_Macrosite;

/// Where an import goes, and how much it takes.
struct ImportTarget {
    CodeUnit& code;
    /// Null for the whole project.
    KV_Macrosite* site;
    ScanFlags flags;
};

/// The types that go with an extension object of that type.
bool ImportObjectTypes(const ImportTarget& target, IDispatch* object, ITypeInfo* type);

/// The constants and enumerations of a library.
ComPtr<KV_DefConst> InstallConstants(const ImportTarget& target, ITypeLib* library);
/// Makes data types of the enumerations and modules that have constants.
void ImportEnumTypes(const ImportTarget& target, KV_DefConst& constants);

/// All of a library, which code then knows by `name`, or by its own when that is empty.
bool InstallLibrary(const ImportTarget& target, ITypeLib* library, IDispatch* object, std::wstring_view name);

/// The type under which an extension object is known. Its name ends in "." or "!", so that code cannot write it.
bool DefineObjectType(const ImportTarget& target, WideText name, ITypeInfo* type);

} // namespace kvb
