// Making blocks of the functions of a dual interface, so that calls of them can be bound early.
#pragma once

#include "engine/core/node_pool.h"
#include "engine/core/root.h"

namespace kvb {

class KV_Macrosite;

// The blocks are made in `pool` from the owner's table type information and given to its `AddMember`. The accessors
// of one property know each other. A member that cannot be called directly gets none.

/// An empty name stands for the default member.
void ImportMemberByName(KV_& owner, NodePool& pool, KV_Macrosite* site, WideText name);

} // namespace kvb
