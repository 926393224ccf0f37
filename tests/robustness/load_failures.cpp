// A library that a test program loads before Korvane Basic, so that it stands between Korvane Basic and the allocators
// before Korvane Basic has made any allocation: the Nth of those that the loading thread makes, N given by the
// variable KVB_FAILING_ALLOCATION, fails.
#include "tests/robustness/failing_allocators.h"

namespace test {
namespace {

long g_failing = 0;
long g_counted = 0;
DWORD g_thread = 0;
bool g_redirected = false;

} // namespace

bool ShouldFail() { return GetCurrentThreadId() == g_thread && ++g_counted == g_failing; }

} // namespace test

/// How many allocations have been counted, or -1 when the library's imports could not be redirected.
extern "C" __declspec(dllexport) long CountedAllocations() { return test::g_redirected ? test::g_counted : -1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t number[16] = {};
    if (GetEnvironmentVariableW(L"KVB_FAILING_ALLOCATION", number, std::size(number))) test::g_failing = _wtol(number);
    test::g_thread = GetCurrentThreadId();
    test::g_redirected = test::RedirectAllocators();
    return TRUE;
}
