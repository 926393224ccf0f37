// How much the process has allocated.
#pragma once

#include "base/platform.h"

namespace test {

/// The bytes in use on all heaps: those of the C library, of OLE and of the process.
inline size_t HeapBytesInUse()
{
    HANDLE heaps[32];
    const DWORD count = GetProcessHeaps(32, heaps);
    size_t bytes = 0;
    for (DWORD index = 0; index < count && index < 32; ++index) {
        HeapLock(heaps[index]);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heaps[index], &entry);)
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[index]);
    }
    return bytes;
}

} // namespace test
