// Calls a native function with arguments that are known only at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvb {

/// Copies `size` bytes, a multiple of 4, to the machine stack and calls `entry`; answers its EDX:EAX. `mismatch` tells
/// whether the callee failed to remove exactly those bytes, which does the caller no harm.
extern "C" uint64_t CallWithArgBlock(const void* entry, const void* image, size_t size, bool& mismatch);

/// The same for a function with a Single or Double result.
extern "C" double CallWithArgBlockForDouble(const void* entry, const void* image, size_t size, bool& mismatch);

} // namespace kvb
