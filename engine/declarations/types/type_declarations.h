// The Type, Structure and Enum blocks of a module.
#pragma once

#include "engine/declarations/module/access.h"

namespace kvb {

class KV_DefType;
class KV_Parse;

// These are called on the keyword, read through the End line, and give the type to the module being compiled. Its
// code unit has room for another type.
KV_DefType& CompileTypeDecl(KV_Parse& parser, Access access);
KV_DefType& CompileEnumDecl(KV_Parse& parser, Access access);

} // namespace kvb
