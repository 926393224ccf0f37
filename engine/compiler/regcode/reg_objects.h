// What the register code's run needs to call the members of class instances and to reach module variables.
#pragma once

#include "engine/codeunit/modules/macro_object.h"
#include "engine/declarations/frames/user_block_help.h"

namespace kvb {

/// The instance of `module` that the object variable's value at `slot` holds, when it may be called directly, as
/// the nodes call it; otherwise null, and the statement's node does what the nodes would.
KV_Macroobject* InstanceForCall(KV_CodeImp& code, std::byte* slot, const KV_Macro& module);

/// RunUserBlock, with `instance` current while the call begins, for arguments that lie on the value stack.
bool RunUserBlockInInstance(KV_CodeImp& code, KV_UserBlock& procedure, KV_Macroobject& instance);

/// The storage of the variables of the frame's module or instance, which its statements use.
[[gnu::always_inline]] inline std::byte* ModuleStorage(const KV_UserBlockHelp& frame)
{
    return frame.Instance()->RequireStorage();
}

} // namespace kvb
