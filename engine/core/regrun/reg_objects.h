// What the register code's run needs to call the members of class instances and to reach module variables.
#pragma once

#include "engine/codeunit/modules/macro_object.h"
#include "engine/declarations/frames/user_block_help.h"

#include <cstring>
#include <type_traits>

namespace kvb {

/// A bit of the `x` of a CallOnInstance: the member may run as a light call, for its module runs by the same rules
/// (dialect, Option Compare) as the caller's, which a call without a frame object keeps.
inline constexpr uint8_t kRegLightCall = 2;
/// A bit of the `x` of a CallOnInstance: every argument for a parameter by value knows its place in the callee's
/// storage, so that the caller's run loop may make the light call itself.
inline constexpr uint8_t kRegPlacesArguments = 4;
/// A bit of the `x` of a CallOnInstance: the member has parameters by reference, which the call binds.
inline constexpr uint8_t kRegBindsReferences = 8;

/// The instance of `module` that the object variable's value at `slot` holds, when it may be called directly, as
/// the nodes call it; otherwise null, and the statement's node does what the nodes would. A null slot has none.
KV_Macroobject* InstanceForCall(CodeUnit& code, std::byte* slot, const KV_Macro& module);
/// The same for an object itself, which may be null.
KV_Macroobject* InstanceOfObject(CodeUnit& code, IDispatch* object, const KV_Macro& module);

/// The value of the object variable that a FindInstance instruction looks at.
template <class Frame>
[[gnu::always_inline]] inline std::byte* ObjectSlot(const Frame& frame, const RegInstr& instruction)
{
    switch (static_cast<RegObjectSlot>(instruction.c)) {
    case RegObjectSlot::Frame: return frame.Storage() + instruction.b;
    case RegObjectSlot::Reference: return *reinterpret_cast<std::byte**>(frame.Storage() + instruction.b);
    case RegObjectSlot::With:
        // Only a frame object has With blocks, whose statements are nodes.
        if constexpr (std::is_same_v<Frame, KV_UserBlockHelp>)
            return frame.WithDepth() > 0 ? reinterpret_cast<std::byte*>(frame.GetWithObject({})) : nullptr;
        return nullptr;
    default: return frame.Instance()->RequireStorage() + instruction.b;
    }
}

/// The storage of the variables of the instance that FindInstance has left at `place`.
[[gnu::always_inline]] inline std::byte* FoundInstanceStorage(const std::byte* place)
{
    KV_Macroobject* instance;
    std::memcpy(&instance, place, sizeof instance);
    return instance->RequireStorage();
}

/// The storage of the variables of the frame's module or instance, which its statements use.
template <class Frame>
[[gnu::always_inline]] inline std::byte* ModuleStorage(const Frame& frame)
{
    return frame.Instance()->RequireStorage();
}

} // namespace kvb
