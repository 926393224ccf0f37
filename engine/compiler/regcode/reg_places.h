// Where a local's number lies in the frame, for the register code's places.
#pragma once

#include "engine/core/values/numeric_values.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace kvb {

/// Where the number lies inside the value of a variable that holds nothing but a number of `Type`.
template <VARTYPE Type>
uint32_t NumberOffset()
{
    alignas(8) std::byte room[sizeof(VarNumValue<Type>)];
    auto* value = new (room) VarNumValue<Type>();
    const auto offset = static_cast<uint32_t>(static_cast<std::byte*>(value->NumberAddress()) - room);
    value->~VarNumValue<Type>();
    return offset;
}

} // namespace kvb
