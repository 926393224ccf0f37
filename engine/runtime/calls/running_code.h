// Which module a built-in is called from.
#pragma once

#include "engine/codeunit/code_imp.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {

// Both are null while no procedure is running, as when a host calls a built-in itself.

inline KV_Macro* RunningMacro(const KV_CodeImp& code)
{
    return code.CurrentFrame() ? &code.CurrentFrame()->Procedure().Macro() : nullptr;
}

inline KV_Macroobject* RunningInstance(const KV_CodeImp& code)
{
    return code.CurrentFrame() ? code.CurrentFrame()->Instance() : nullptr;
}

} // namespace kvb
