// Reading a module's text outside its procedure bodies.
#pragma once

#include "engine/declarations/module/access.h"

namespace kvb {

class KV_Block;
class KV_Parse;

/// What precedes the keyword of a module-level statement.
struct DeclarationHead {
    int line;
    Access access;
    /// The word Default.
    bool isDefault;
};

/// Called on the keyword. Answers null, with nothing consumed, to refuse the head; otherwise stops at the end of
/// the statement's last line.
using DeclarationParser = KV_Block* (*)(KV_Parse& parser, const DeclarationHead& head);

// The statements that describe foreign procedures and events.
KV_Block* ParseDeclareStatement(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseDelegateStatement(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseEventStatement(KV_Parse& parser, const DeclarationHead& head);

/// The first pass: reads, up to the first procedure, what decides how the rest is read.
void ScanModuleSettings(KV_Parse& parser);

/// The second pass: consumes one statement with its line end. Null when it yields no block.
KV_Block* ParseDeclaration(KV_Parse& parser);

} // namespace kvb
