#pragma once
#include <windows.h>

#include <cstdint>

namespace test {

/// The processor time that this process has taken, in milliseconds. Tests time their work by it, not by the clock,
/// so that a machine busy with other work, or a window server slow to answer, does not fail a case that is fast.
inline uint64_t ProcessorMilliseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return GetTickCount64();
    const auto ticks = [](const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; };
    constexpr uint64_t kTicksPerMillisecond = 10'000;
    return (ticks(kernel) + ticks(user)) / kTicksPerMillisecond;
}

} // namespace test
