// The entries of the string table by name.
#pragma once

namespace kvb {

enum class StringId : unsigned {
#define KV_STRING(number, name, text) name = number,
#include "resources/string_list.inc"
#undef KV_STRING
};

} // namespace kvb
