// A test program's status must not hide a fault after its tests.
#pragma once

#include <windows.h>

#include <cstdio>

namespace test {

/// The system passes over a fault in a library's detach, which would leave the program's status as the tests set it.
/// Once they are over nothing faults on purpose, so from then on every error ends the program with its code.
inline void EndOnFaultsFromNowOn()
{
    AddVectoredExceptionHandler(
        TRUE, [](EXCEPTION_POINTERS * fault) __stdcall->LONG {
            const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
            constexpr DWORD kSeverityError = 3;
            if (record.ExceptionCode >> 30 != kSeverityError) return EXCEPTION_CONTINUE_SEARCH;
            std::fprintf(stderr, "fault 0x%08lx at %p after the tests\n", record.ExceptionCode,
                         record.ExceptionAddress);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
            return EXCEPTION_CONTINUE_SEARCH;
        });
}

} // namespace test
