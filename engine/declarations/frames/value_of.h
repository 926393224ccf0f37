// The value of a variable in running code, found without a call where the variable's slot allows it.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

/// Of a variable whose access is `SlotAccess::FrameValue`.
inline KV_Value& ValueInFrame(const KV_Var& variable, CodeUnit& code)
{
    return *reinterpret_cast<KV_Value*>(code.CurrentFrame()->Storage() + variable.StorageOffset());
}

/// An As New variable gets its object unless `noCreate`.
[[gnu::always_inline]] inline KV_Value& ValueOf(KV_Var& variable, CodeUnit& code, bool noCreate = false)
{
    // Locals come first: they are the commonest by far.
    if (variable.GetSlotAccess() == SlotAccess::FrameValue) [[likely]]
        return ValueInFrame(variable, code);
    switch (variable.GetSlotAccess()) {
    case SlotAccess::FramePointer:
        return **reinterpret_cast<KV_Value**>(code.CurrentFrame()->Storage() + variable.StorageOffset());
    case SlotAccess::ModuleValue:
        return *reinterpret_cast<KV_Value*>(variable.Macro().DefaultInstance()->RequireStorage() +
                                            variable.StorageOffset());
    default: return variable.GetValue(code, noCreate);
    }
}

/// For a value that is about to be overwritten.
inline KV_Value& ValueToReplace(KV_Var& variable, CodeUnit& code) { return ValueOf(variable, code, true); }

} // namespace kvb
