// How much the process has allocated.
#pragma once

#include "base/platform.h"

namespace test {

/// OLE keeps freed strings for later use, which hides a use after the free and looks like a leak.
inline void StopCachingStrings()
{
    const auto stop = GetProcAddress(GetModuleHandleW(L"oleaut32"), "SetOaNoCache");
    if (stop) stop();
}

/// Those of the C library, of OLE and of the process.
template <class Visit>
void ForEachHeap(Visit visit)
{
    HANDLE heaps[32];
    const DWORD count = GetProcessHeaps(32, heaps);
    for (DWORD index = 0; index < count && index < 32; ++index) visit(heaps[index]);
}

inline size_t HeapBytesInUse()
{
    size_t bytes = 0;
    ForEachHeap([&](HANDLE heap) {
        // A heap that Wine checks holds back the blocks that were freed last, and counts them as busy.
        constexpr int kHeldBack = 1024;
        for (int i = 0; i < kHeldBack; ++i) HeapFree(heap, 0, HeapAlloc(heap, 0, 1));
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);)
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heap);
    });
    return bytes;
}

/// With WINEDEBUG=warn+heap this also finds writes to freed blocks and past the ends of others.
inline bool HeapsAreIntact()
{
    bool intact = true;
    ForEachHeap([&](HANDLE heap) { intact = intact && HeapValidate(heap, 0, nullptr); });
    return intact;
}

} // namespace test
