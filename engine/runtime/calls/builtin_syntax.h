// The part of a built-in's call syntax that the compiler and the direct evaluator share.
#pragma once

#include "engine/core/operators.h"

namespace kvb {

class KV_Block;
class KV_Parse;

struct ListOpening {
    bool parenthesised = false;
    bool hasArguments = false;
};

/// Looks at what follows the name, and consumes the "(" of the list if it has one.
ListOpening OpenArgumentList(KV_Parse& parser, const KV_Block& block, AssignKind use);

} // namespace kvb
