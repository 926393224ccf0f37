// The module-level statements that declare variables, constants and types.
#pragma once

#include "engine/declarations/module/block.h"
#include "engine/declarations/module/module_statements.h"

namespace kvb {

// As `DeclarationParser`.
/// Called on "Dim" or, after an access word, on whatever follows that.
KV_Block* ParseDimDeclaration(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseConstDeclaration(KV_Parse& parser, const DeclarationHead& head);
/// Type, Structure or Enum.
KV_Block* ParseTypeDeclaration(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseClassDeclaration(KV_Parse& parser, const DeclarationHead& head);

} // namespace kvb
