// The first reading of a procedure: its header, and where it ends.
#pragma once

#include "engine/declarations/module/module_statements.h"

namespace kvb {

/// Called on "Sub", "Function", "Property", "ReadOnly" or "WriteOnly"; stops at the end of the End line. Gives the
/// procedure to the module being compiled. Of the two accessors of a .NET property, answers the first.
KV_Block* ParseProcedure(KV_Parse& parser, const DeclarationHead& head);

} // namespace kvb
