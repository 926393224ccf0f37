// How much of the calling thread's stack is left, for code whose depth the input decides.
#pragma once

#include "base/platform.h"

namespace kvb {

/// The bytes between the caller's frame and the far end of the stack that is reserved for the thread.
inline size_t NativeStackLeft()
{
    uintptr_t end; // the thread environment block's DeallocationStack
    asm volatile("movl %%fs:0xE0C, %0" : "=r"(end));
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - end;
}

} // namespace kvb
