// A module's procedures and variables in the records of OLE Automation.
#pragma once

#include "engine/core/node_pool.h"

namespace kvb {

class KV_;
class KV_Block;

/// The members of a record or an enumeration are numbered from here.
constexpr MEMBERID kFirstElementId = 0x40000000;

/// It owns all that it points to.
class FunctionDescription : public FUNCDESC {
public:
    FunctionDescription(const KV_Block& procedure, MEMBERID member);

private:
    NodePool pool_;
};

class VariableDescription : public VARDESC {
public:
    /// `symbol` is a variable or a constant of a module, or a member of a record or an enumeration.
    VariableDescription(KV_& symbol, MEMBERID member);

private:
    NodePool pool_;
};

INVOKEKIND InvokeKindOf(const KV_Block& procedure);

} // namespace kvb
