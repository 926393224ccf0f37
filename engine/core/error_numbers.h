// The engine's error numbers by name.
#pragma once

#include <cstdint>

namespace kvb {

/// Macros and COM servers raise numbers of their own too, so a value need not be one of the members.
enum class Error : int32_t {
    None = 0,
#define KV_ERROR(number, name, text) name = number,
#include "engine/core/error_list.inc"
#undef KV_ERROR
};

} // namespace kvb
