// Mutual exclusion between threads.
#pragma once

#include "base/platform.h"

namespace kvb {

/// A recursive lock. A static one is ready before the library's entry point runs and outlives its last call.
class CriticalSection : Pinned {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

/// Holds a critical section for a scope.
class [[nodiscard]] Lock : Pinned {
public:
    explicit Lock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~Lock() { section_.Leave(); }

private:
    CriticalSection& section_;
};

} // namespace kvb
