// What the register code's run needs for parameters by reference of Longs, Doubles, Integers and Booleans. Such a
// parameter's slot points to the value it stands for (`ReferenceInSlot`), which the code reads and writes through the
// pointer every time, since the value may also be another parameter's or a module variable. A frame that the nodes
// have bound runs its register code only when every such value is a number of its parameter's type
// (`ReferencesFit`); a call from registers passes nothing else.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/regrun/reg_objects.h"
#include "engine/core/values/numeric_values.h"
#include "engine/declarations/variables/var.h"

#include <cstring>
#include <new>

namespace kvb {

/// The number that the parameter's slot points to.
[[gnu::always_inline]] inline void* ReferencedNumber(std::byte* slot) { return ReferenceInSlot(slot)->NumberAddress(); }

/// Binds the parameter by reference whose slot is `slot` to what a call from registers passes: the address of a value
/// with `kRegReference`, else a number of that type, which the slot copies. An Integer's or a Boolean's register holds
/// it widened to a Long, and any Long that is not zero is a True.
[[gnu::always_inline]] inline void BindRegisterReference(std::byte* slot, const double& passed, RegType type)
{
    KV_Value* value;
    if (type == kRegReference) {
        std::memcpy(&value, &passed, sizeof value);
    } else if (type == RegType::Double) {
        value = new (slot + kByrefCopyOffset) VarNumValue<VT_R8>(passed);
    } else {
        int32_t number;
        std::memcpy(&number, &passed, sizeof number);
        if (type == RegType::Integer)
            value = new (slot + kByrefCopyOffset) VarNumValue<VT_I2>(static_cast<int16_t>(number));
        else if (type == RegType::Bool)
            value = new (slot + kByrefCopyOffset) VarNumValue<VT_BOOL>(ToVariantBool(number != 0));
        else
            value = new (slot + kByrefCopyOffset) VarNumValue<VT_I4>(number);
    }
    ReferenceInSlot(slot) = value;
}

/// The type in which a call from registers passes a copy of the register `value` to a parameter: a Double as such,
/// an Integer or a Boolean (which only a parameter by reference of its type takes) as such, anything else as a Long.
[[gnu::always_inline]] inline RegType CopiedType(const RegValue& value)
{
    switch (value.type) {
    case RegType::Double:
    case RegType::Currency:
    case RegType::Integer:
    case RegType::Bool: return value.type;
    default: return RegType::Long;
    }
}

/// The value that an argument passed by reference names, in the calling frame.
template <class Frame>
[[gnu::always_inline]] inline KV_Value& ReferencedValue(const Frame& frame, const RegArgument& argument)
{
    const RegPlace place = argument.value.place;
    switch (argument.passing) {
    case RegPassing::Frame: return *reinterpret_cast<KV_Value*>(frame.Storage() + place);
    case RegPassing::Forward: return *ReferenceInSlot(frame.Storage() + place);
    case RegPassing::Pushed: {
        KV_Value* value;
        std::memcpy(&value, frame.Storage() + place, sizeof value);
        return *value;
    }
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
