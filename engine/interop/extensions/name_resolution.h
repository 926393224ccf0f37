// How the compiler finds the names that extensions and type libraries provide.
#pragma once

#include "engine/interop/extensions/name_match.h"

namespace kvb {

class KV_Macrosite;
class KV_Parse;

/// Searches the site, which may be null, the selected project and the constants of the language.
NameMatch LookupName(CodeUnit& code, KV_Macrosite* site, WideText name);

/// Whether the selected project gives the name a meaning of its own.
bool IsProjectGlobalName(CodeUnit& code, WideText name);

struct ResolvedIdentifier : NameMatch {
    /// Of an extension: the member's name without the extension's; empty for the object itself.
    OwnedWString name;
};

/// Resolves the current name and consumes it, together with a library's name before it and the member of an
/// extension object or an enumeration after it. An unknown name is left alone and gives no item.
ResolvedIdentifier ResolveIdentifier(KV_Parse& parser, KV_Macrosite* site);

} // namespace kvb
