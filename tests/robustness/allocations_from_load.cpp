// allocations_from_load [FIRST [LAST]]: fails the library's Nth allocation, counted from the first that it makes
// while it is loaded, for each N from FIRST (1) to LAST (the last that a run makes), each in a process of its own.
// Every process has to end cleanly: with the macro's whole output, with a code unit refused, or with a shortage of
// memory reported.
#include "tests/support/host.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" __declspec(dllimport) long CountedAllocations();

namespace test {
namespace {

/// How a process for one point ends; an abort of the run-time ends it with 3.
enum class Ending : DWORD { Ran = 0, Refused = 1, ReportedShortage = 2, Wrong = 5, PastTheRun = 6, Unredirected = 7 };

constexpr const char* kMacro = R"(Sub Main
    Dim parts() As String, text As String
    parts = Split("a b c")
    text = Join(parts, "-") & UCase$(parts(1))
    Debug.Print text; Len(text)
End Sub
)";
constexpr const char* kExpected = "a-b-cB 6\n";
constexpr long kShortages[] = {10001, 10011, 10021};

Ending RunPoint(long failing)
{
    // The library allocates as it is loaded: none counted means that the count began too late.
    if (CountedAllocations() <= 0) return Ending::Unredirected;
    Ending ending = Ending::Refused;
    {
        Host host;
        if (host.unit) {
            host.modules["main"] = kMacro;
            const bool answered = CU_RunFileW(host, L"main") != 0;
            const std::string output = host.TakeOutput();
            if (answered && host.errors.empty() && output == kExpected)
                ending = Ending::Ran;
            else if (std::ranges::count(kShortages, host.LastError()) && !host.errors.back().description.empty())
                ending = Ending::ReportedShortage;
            else
                ending = Ending::Wrong;
        }
    }
    return ending == Ending::Ran && CountedAllocations() < failing ? Ending::PastTheRun : ending;
}

/// The exit code of the process for one point, or 0xFFFFFFFF when it did not end in time.
DWORD RunProcess(long failing)
{
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    SetEnvironmentVariableW(L"KVB_FAILING_ALLOCATION", std::to_wstring(failing).c_str());
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

int Sweep(long first, long last)
{
    long points = 0, faults = 0, counts[3] = {};
    for (long at = first; at <= last; ++at) {
        const DWORD code = RunProcess(at);
        if (code == DWORD(Ending::PastTheRun)) break;
        ++points;
        if (code <= DWORD(Ending::ReportedShortage)) {
            ++counts[code];
            continue;
        }
        ++faults;
        if (code == DWORD(Ending::Unredirected))
            return std::puts("the library's allocators were not redirected before it was loaded"), 1;
        std::printf("failing allocation %ld: %s\n", at,
                    code == DWORD(Ending::Wrong) ? "neither the output nor a shortage"
                    : code == 0xFFFFFFFF         ? "the process did not end"
                                                 : ("the process ended with " + std::to_string(code)).c_str());
        std::fflush(stdout);
    }
    std::printf("%ld points: %ld ran, %ld refused a code unit, %ld reported a shortage, %ld faults\n", points,
                counts[0], counts[1], counts[2], faults);
    return points > 0 && faults == 0 ? 0 : 1;
}

} // namespace
} // namespace test

int main(int count, char** arguments)
{
    if (GetEnvironmentVariableW(L"KVB_FAILING_ALLOCATION", nullptr, 0)) {
        OA_IgnoreDialogsSet(TRUE);
        OleInitialize(nullptr);
        const auto ending = test::RunPoint(std::atol(std::getenv("KVB_FAILING_ALLOCATION")));
        OleUninitialize();
        return int(ending);
    }
    const long first = count > 1 ? std::max(1L, std::atol(arguments[1])) : 1;
    const long last = count > 2 ? std::atol(arguments[2]) : LONG_MAX;
    return test::Sweep(first, last);
}
