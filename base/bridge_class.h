// The class under which the managed bridge is registered: the engine asks COM for it, and the stand-in serves it.
#pragma once

#include <windows.h>

namespace kvb {

inline constexpr CLSID kBridgeEntryClass = {
    0x97E9FEBC, 0x6A82, 0x4AEA, {0x9F, 0x58, 0xB9, 0x4A, 0x09, 0x97, 0x09, 0x98}};

} // namespace kvb
