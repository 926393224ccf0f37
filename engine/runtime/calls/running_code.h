// Which module a built-in is called from.
#pragma once

#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {

// Both are null while no procedure is running, as when a host calls a built-in itself.

inline KV_Macro* RunningMacro(const CodeUnit& code)
{
    return code.CurrentFrame() ? &code.CurrentFrame()->Procedure().Macro() : nullptr;
}

inline KV_Macroobject* RunningInstance(const CodeUnit& code)
{
    return code.CurrentFrame() ? code.CurrentFrame()->Instance() : nullptr;
}

} // namespace kvb
