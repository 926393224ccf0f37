// The report files.
#include "driving.h"

#include <cstdio>
#include <regex>

using namespace test;

namespace {

/// All of a user's programs share the report files, so test runs in several build folders take turns.
struct OwnReports {
    // The wait also succeeds when an earlier run died holding the mutex, so a crashed test run
    // does not block the next one.
    OwnReports() { WaitForSingleObject(turn.Get(), INFINITE); }
    ~OwnReports() { ReleaseMutex(turn.Get()); }

    // Created unowned, so that the constructor's wait is the one acquisition and the destructor's
    // release matches it. The name makes every process open the same mutex.
    kvb::KernelHandle turn{CreateMutexW(nullptr, FALSE, L"KorvaneReportTests")};
};

std::wstring ReportPath(Host& host, int number)
{
    // Number 0 is the newest report, KVB9-000.TXT, and 1 the one before it. The fixed zeros leave
    // room for a single digit.
    return Wide(QueryValue(host, L"GetSystemInfo", L"DataFolder") + "\\KVB9-00" + std::to_string(number) + ".TXT");
}

// Gives an empty string when the file is missing or does not begin with a byte order mark, so a
// caller's check for content then fails.
std::string ReadReport(Host& host, int number = 0)
{
    std::wstring text;
    if (FILE* file = _wfopen(ReportPath(host, number).c_str(), L"rb")) {
        wchar_t block[4096];
        while (const size_t count = fread(block, sizeof(wchar_t), std::size(block), file)) text.append(block, count);
        fclose(file);
    }
    return text.starts_with(0xFEFF) ? WithLf(Narrow(text.substr(1))) : "";
}

void CheckInOrder(const std::string& report, std::initializer_list<std::string> parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        at = report.find(part, at);
        // Ends the test at the first missing part, since a search that starts from npos could find
        // none of the later ones.
        REQUIRE_MESSAGE(at != report.npos, part);
    }
    CHECK(report.ends_with("\nEnd-Of-Dump\n"));
}

} // namespace

TEST_CASE_FIXTURE(OwnReports, "a requested report holds the trace and the state, and moves the older ones up")
{
    Host host;
    // This report takes up the trace so far, so that the next one begins with the run below.
    Evaluate(host, "call ***");
    host.Run("Sub Main\nmarker = \"needle\"\nStop\nEnd Sub");
    Evaluate(host, "call *** first");
    CHECK(host.TakeOutput().find("User Generated Dump ( first) has been appended to this file:\n") !=
          std::string::npos);
    CheckInOrder(ReadReport(host),
                 {"User Generated Dump ( first)\n\nLocal Time: ", "|\\ *ExecutionTrace(\"\")\n| |\\ *RunFile(\"main\")",
                  "ExecutionState:", "Caller:", "ValueStack:", "MacroObjectStack:", "ExecStack:", "CodeImp:",
                  "running=-1", "Parse:", "Projects:", "Types:", "Processor State:\nno exception"});

    Evaluate(host, "call *** second");
    CHECK(ReadReport(host).find("*RunFile") == std::string::npos);
    CHECK(ReadReport(host, 1).starts_with("User Generated Dump ( first)"));
}

TEST_CASE_FIXTURE(OwnReports, "a crash inside a DLL call is reported once, and then goes on to the host")
{
    constexpr DWORD kSeenByHost = 77;
    Host reader;
    // Serves as a marker: it must end up as number 1, and a crash reported twice would have pushed
    // it to 2.
    Evaluate(reader, "call *** before the crash");

    // The thread ends in the host's own filter, and its code unit with it.
    const auto previous =
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) __stdcall->LONG { ExitThread(kSeenByHost); });
    const kvb::KernelHandle thread(CreateThread(
        nullptr, 0, [](void*) __stdcall->DWORD {
            OA_Initialize();
            (new Host)->Run(
                "Declare Sub RtlFillMemory Lib \"ntdll\" (ByVal p As Long, ByVal n As Long, ByVal v As Long)\n"
                "Sub Main\nRtlFillMemory 16, 1, 0\nEnd Sub");
            return 0;
        },
        nullptr, 0, nullptr));
    WaitForSingleObject(thread.Get(), INFINITE);
    // The filter belongs to the whole process, so it is put back only after the thread has ended.
    SetUnhandledExceptionFilter(previous);

    DWORD exitCode = 0;
    GetExitCodeThread(thread.Get(), &exitCode);
    CHECK(exitCode == kSeenByHost);
    CheckInOrder(ReadReport(reader),
                 {"KV_CodeImp::execute", "ExceptionCode=0xc0000005", "Attempt to write memory at address 0x00000010",
                  "eip=", "EntryPoint:", "RtlFillMemory", "mini-dump succeeded", "[kvb9_32w]", "Start-Mini-Dump",
                  "End-Mini-Dump"});
    CHECK(ReadReport(reader, 1).starts_with("User Generated Dump ( before the crash)"));
    // The frames of the DLL say where in its sources they are.
    CHECK(std::regex_search(ReadReport(reader), std::regex(R"(\[kvb9_32w\][^\n]*\.cpp \([1-9][0-9]*\): kvb::)")));
}

TEST_CASE_FIXTURE(OwnReports, "CrashOnError reports an error and lets it go on")
{
    Host host;
    QueryValue(host, L"Feature CrashOnError On", L"Value");
    // The script traps the error itself and prints its description, so the report must come
    // without stopping the run.
    CHECK(host.Run("Sub Main\nOn Error Resume Next\nErr.Raise 5, , \"wanted\"\nDebug.Print Err.Description\nEnd Sub") ==
          "wanted\n");
    CheckInOrder(ReadReport(host), {"CrashOnError(wanted)", "Processor State:"});
}
