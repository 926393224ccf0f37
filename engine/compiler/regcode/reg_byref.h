// What the register code's run needs for parameters by reference. Such a parameter's slot points to the value it
// stands for (`ReferenceInSlot`), which the code reads and writes through the pointer every time, since the value may
// also be another parameter's or a module variable. A frame that the nodes have bound runs its register code only
// when every such value is a number of its parameter's type (`ReferencesFit`); a call from registers passes nothing
// else.
#pragma once

#include "engine/compiler/regcode/reg_objects.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/values/value.h"
#include "engine/declarations/variables/var.h"

#include <cstring>

namespace kvb {

/// The number that the parameter's slot points to.
[[gnu::always_inline]] inline void* ReferencedNumber(std::byte* slot) { return ReferenceInSlot(slot)->NumberAddress(); }

/// The value that an argument passed by reference names, in the calling frame.
template <class Frame>
[[gnu::always_inline]] inline KV_Value& ReferencedValue(const Frame& frame, const RegArgument& argument)
{
    const RegPlace place = argument.value.place;
    switch (argument.passing) {
    case RegPassing::Frame: return *reinterpret_cast<KV_Value*>(frame.Storage() + place);
    case RegPassing::Forward: return *ReferenceInSlot(frame.Storage() + place);
    default: return *reinterpret_cast<KV_Value*>(ModuleStorage(frame) + place);
    }
}

/// Puts the address of the value that the argument names into a register that a call passes, with its type.
template <class Frame>
[[gnu::always_inline]] inline void PassReference(const Frame& frame, const RegArgument& argument, double& passed,
                                                 RegType& type)
{
    const KV_Value* value = &ReferencedValue(frame, argument);
    std::memcpy(&passed, &value, sizeof value);
    type = kRegReference;
}

} // namespace kvb
