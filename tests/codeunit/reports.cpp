// The report files.
#include "driving.h"

#include <cstdio>
#include <regex>
#include <sstream>

using namespace test;

namespace {

/// All of a user's programs share the report files, so test runs in several build folders take turns.
struct OwnReports {
    OwnReports() { WaitForSingleObject(turn.Get(), INFINITE); }
    ~OwnReports() { ReleaseMutex(turn.Get()); }

    kvb::KernelHandle turn{CreateMutexW(nullptr, FALSE, L"KorvaneReportTests")};
};

std::wstring ReportPath(Host& host, int number)
{
    return Wide(QueryValue(host, L"GetSystemInfo", L"DataFolder") + "\\KVB9-00" + std::to_string(number) + ".TXT");
}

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
        REQUIRE_MESSAGE(at != report.npos, part);
    }
    CHECK(report.ends_with("\nEnd-Of-Dump\n"));
}

/// The callers of a report's state, innermost first, one a line: the procedure's name and each argument's value and
/// type, as "Keep k=10:Long".
std::string ArgumentsOfCallers(const std::string& report)
{
    const size_t from = report.find("ExecutionState:"), to = report.find("ValueStack:");
    REQUIRE((from != report.npos && to != report.npos));
    std::istringstream lines(report.substr(from, to - from));
    std::string callers, line;
    while (std::getline(lines, line)) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.starts_with("[User]=")) {
            const std::string name = line.substr(0, line.find('('));
            callers += (callers.empty() ? "" : "\n") + name.substr(name.rfind(' ') + 1);
        } else if (line.starts_with("Arg: ")) {
            callers += " " + line.substr(5);
        } else if (line.starts_with("value=")) {
            callers += "=" + line.substr(6);
        } else if (line.starts_with("typename=")) {
            callers += ":" + line.substr(9);
        }
    }
    return callers;
}

} // namespace

TEST_CASE_FIXTURE(OwnReports, "a requested report holds the trace and the state, and moves the older ones up")
{
    Host host;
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
    CHECK(host.Run("Sub Main\nOn Error Resume Next\nErr.Raise 5, , \"wanted\"\nDebug.Print Err.Description\nEnd Sub") ==
          "wanted\n");
    CheckInOrder(ReadReport(host), {"CrashOnError(wanted)", "Processor State:"});
}

TEST_CASE_FIXTURE(OwnReports, "a report shows the arguments of every call, however the call was made")
{
    // Main calls by registers; Compact begins in the small loop of plain numbers, Untyped takes Variants, Keep is a
    // light call of a method with parameters by reference, Level a Property Let, Recur calls itself.
    Host host;
    host.modules["Keeper.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Keeper\"\n"
                                 "Public Property Let Level(ByVal i As Long, ByVal v As Long)\n"
                                 "Dim d As Double, s As String\nd = v\ns = \"abc\"\nKeep i + v, d, s\nEnd Property\n"
                                 "Public Sub Keep(ByVal k As Long, d As Double, s As String)\n"
                                 "d = d + k\nRecur 2, s\nEnd Sub\n";
    host.modules["main"] = R"('#Uses "Keeper.cls"
Dim round As Long
Sub Main
    Dim t As Long, s As String, r As Long, i As Long
    t = 5
    s = "text"
    For i = 1 To 3
        round = i
        r = Light(3, t, s)
    Next
End Sub
Function Light(ByVal n As Long, t As Long, s As String) As Long
    Dim v
    v = Untyped(n, 2)
    Light = v
End Function
Function Untyped(ByVal a, b)
    Dim x As Long
    x = Compact(7, 1.5)
    Untyped = a + b
End Function
Function Compact(ByVal a As Long, ByVal b As Double) As Long
    If a > 100 Then
        Compact = a
    Else
        Compact = Bump(a) + b
    End If
End Function
Function Bump(n As Long) As Long
    Dim k As Keeper
    Set k = New Keeper
    k.Level(2) = n + 1
    Bump = n
End Function
Sub Recur(ByVal depth As Long, s As String)
    If depth > 0 Then
        Recur depth - 1, s
    ElseIf round = 3 Then
        Stop
    End If
End Sub
)";
    CU_RunFileW(host, L"main");
    REQUIRE(CU_IsStopped(host));
    Evaluate(host, "call *** paused");
    CHECK(ArgumentsOfCallers(ReadReport(host)) == "Recur depth=0:Long s=\"abc\":String\n"
                                                  "Recur depth=1:Long s=\"abc\":String\n"
                                                  "Recur depth=2:Long s=\"abc\":String\n"
                                                  "Keep k=10:Long d=18:Double s=\"abc\":String\n"
                                                  "Level i=2:Long v=8:Long\n"
                                                  "Bump n=7:Long\n"
                                                  "Compact a=7:Long b=1.5:Double\n"
                                                  "Untyped a=3:Variant b=2:Variant\n"
                                                  "Light n=3:Long t=5:Long s=\"text\":String\n"
                                                  "Main");
    CHECK(CU_HaltAll(host));
}
