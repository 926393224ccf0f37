// allocation_sweep [STRIDE [FIRST [trace]]]: fails the library's Nth allocation for N = FIRST, FIRST + STRIDE, ...
// while a code unit is created, compiles and runs a macro and is released; once with that allocation alone failing, and
// once with every allocation from the Nth on failing. Each point has to end in the macro's whole output or in a
// reported shortage of memory; the process has to survive, a code unit made afterwards has to run the macro in full,
// and once both are released no object of the library may be left. With no arguments every point is tried; "trace"
// after both prints where each failing allocation was made.
#include "tests/robustness/failing_allocators.h"
#include "tests/support/host.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test {
namespace {

/// The errors that report a shortage: in general, while a module is loaded, and for an array.
constexpr long kShortages[] = {10001, 10011, 10021};

/// Which of the library's allocations fail. Only those of the thread that runs the points are counted: a timer of
/// the library's may allocate at any moment.
struct FailurePlan {
    long first = 0; ///< 0 when none fails
    bool lasting = false;
    long count = 0;
    DWORD thread = 0;

    bool Fails()
    {
        if (first == 0 || GetCurrentThreadId() != thread) return false;
        ++count;
        const bool fails = lasting ? count >= first : count == first;
        if (fails && trace) Trace();
        return fails;
    }

    /// Prints what on the stack looks like a return address into the library, for addr2line.
    static void Trace()
    {
        const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(L"kvb9_32w.dll"));
        const auto* headers =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const uintptr_t start = reinterpret_cast<uintptr_t>(base) + headers->OptionalHeader.BaseOfCode;
        const uintptr_t end = start + headers->OptionalHeader.SizeOfCode;
        const auto* stack = reinterpret_cast<const uintptr_t*>(__builtin_frame_address(0));
        std::printf("failing allocation, called from:");
        // A return address follows a call: direct, or through a register or memory.
        const auto followsCall = [](const BYTE* code) {
            return code[-5] == 0xE8 || (code[-2] == 0xFF && (code[-1] & 0xF8) == 0xD0) ||
                   (code[-3] == 0xFF && (code[-2] & 0xF8) == 0x50) || (code[-6] == 0xFF && (code[-5] & 0xF8) == 0x90) ||
                   (code[-6] == 0xFF && code[-5] == 0x15);
        };
        for (int at = 0, shown = 0; at < 4096 && shown < 40; ++at) {
            if (stack[at] < start + 8 || stack[at] >= end) continue;
            if (!followsCall(reinterpret_cast<const BYTE*>(stack[at]))) continue;
            std::printf(" 0x%x",
                        unsigned(stack[at] - reinterpret_cast<uintptr_t>(base) + headers->OptionalHeader.ImageBase));
            ++shown;
        }
        std::printf("\n");
    }

    static inline bool trace = false;
} g_plan;

} // namespace

bool ShouldFail() { return g_plan.Fails(); }

namespace {

constexpr const char* kShape = R"(VERSION 1.0 CLASS
Attribute VB_Name = "Shape"
Public Name As String
Public Function Area(ByVal side As Double) As Double
    Area = side * side
End Function
Private Sub Class_Terminate
    Debug.Print "gone " & Name
End Sub
)";

/// Records, a class, arrays, strings, Format, Eval and a trapped error. A handler that sees any other error raises it
/// again, so that it reaches the host.
constexpr const char* kMacro = R"('#Uses "Shape.cls"
Type Item
    n As Long
    s As String
    v As Variant
End Type
Function Quotient(ByVal divisor As Long) As Long
    On Error GoTo Trapped
    Quotient = 10 \ divisor
    Exit Function
Trapped:
    If Err.Number <> 10061 Then Err.Raise Err.Number
    Quotient = -1
End Function
Sub Main
    Dim items() As Item, shape As New Shape, i As Long, text As String
    ReDim items(1 To 3)
    For i = 1 To 3
        items(i).n = i * i: items(i).s = String(i, "x"): items(i).v = Array(i, "v" & i)
    Next
    ReDim Preserve items(1 To 4)
    shape.Name = "square"
    text = Join(Split("a,b,c", ","), "-") & UCase$(items(3).s)
    Debug.Print text; " "; Format(shape.Area(1.5), "0.00"); " "; Format(1234567.891, "#,##0.0")
    Debug.Print Eval("items(2).n + 1"); Quotient(0); Quotient(5); " "; items(3).v(1)
    Set shape = Nothing
    Debug.Print "end"
End Sub
)";

constexpr const char* kExpected = "a-b-cXXX 2.25 1,234,567.9\n 5-1 2 v3\ngone square\nend\n";

struct Outcome {
    long allocations = 0; ///< how many the point counted
    bool created = false;
    bool answered = false; ///< whether the macro started
    std::string output;
    std::vector<ReportedError> errors;
    std::vector<int> notifications;
};

Outcome RunMacro()
{
    Outcome outcome;
    Host host;
    outcome.created = host.unit != nullptr;
    if (outcome.created) {
        host.modules["Shape.cls"] = kShape;
        host.modules["main"] = kMacro;
        outcome.answered = CU_RunFileW(host, L"main") != 0;
        outcome.output = host.TakeOutput();
        outcome.errors = host.errors;
        outcome.notifications = host.notifications;
    }
    return outcome;
}

/// Creating, running and releasing are all inside the plan.
Outcome RunPoint(long first, bool lasting)
{
    g_plan = {first, lasting, 0, GetCurrentThreadId()};
    Outcome outcome = RunMacro();
    outcome.allocations = g_plan.count;
    g_plan = {};
    return outcome;
}

bool Succeeded(const Outcome& outcome)
{
    return outcome.answered && outcome.errors.empty() && outcome.output == kExpected;
}

/// Empty when the point ended cleanly, or else what went wrong.
std::string Judge(const Outcome& outcome)
{
    if (!outcome.created || Succeeded(outcome)) return {};
    if (outcome.errors.empty()) return outcome.answered ? "wrong output, no error" : "failed, no error reported";
    const ReportedError& last = outcome.errors.back();
    if (std::ranges::count(kShortages, last.number) == 0)
        return "error " + std::to_string(last.number) + " " + last.description;
    if (last.description.empty()) return std::to_string(last.number) + " without a description";
    return {};
}

struct Tally {
    long points = 0, succeeded = 0, refused = 0, reported = 0, faults = 0;
    long firstLeaving = 0; ///< the first point after which objects of the library are left
};

/// Sweeps one kind of failure, and answers its counts.
Tally Sweep(bool lasting, long stride, long first)
{
    Tally tally;
    const bool cleanAtStart = CU_FreeLibraryOkay();
    for (long at = first;; at += stride) {
        const Outcome outcome = RunPoint(at, lasting);
        if (outcome.allocations < at) break; // every allocation of the run came before the point
        ++tally.points;
        const std::string fault = Judge(outcome);
        // This also sets the library's reserves aside again, so that each point begins as the first did.
        const Outcome next = RunMacro();
        std::string afterwards = Succeeded(next) ? "" : " then the next code unit failed";
        // What is left stays, so only the first point that leaves something is told.
        if (cleanAtStart && !tally.firstLeaving && !CU_FreeLibraryOkay()) {
            tally.firstLeaving = at;
            afterwards += " and left objects of the library behind";
        }
        if (!fault.empty() || !afterwards.empty()) {
            ++tally.faults;
            std::string heard;
            for (const int code : outcome.notifications) heard += " " + std::to_string(code);
            const std::string what = fault.empty() ? afterwards.substr(1) : fault + afterwards;
            std::printf("%s at %ld: %s\n  output: %s\n  notified:%s\n", lasting ? "from" : "once", at, what.c_str(),
                        outcome.output.c_str(), heard.c_str());
        } else if (!outcome.created) {
            ++tally.refused;
        } else {
            ++(Succeeded(outcome) ? tally.succeeded : tally.reported);
        }
        std::fflush(stdout);
    }
    std::printf("%s: %ld points, %ld succeeded, %ld reported a shortage, %ld refused a code unit, %ld faults\n",
                lasting ? "failing from N on" : "failing at N once", tally.points, tally.succeeded, tally.reported,
                tally.refused, tally.faults);
    return tally;
}

int Main(long stride, long first)
{
    if (!RedirectAllocators()) return std::puts("the library no longer imports one of the allocators"), 1;
    const Outcome plain = RunMacro();
    if (!Succeeded(plain)) {
        const std::string error = plain.errors.empty() ? "" : plain.errors.back().description;
        return std::printf("the macro fails by itself: %s\n%s\n", error.c_str(), plain.output.c_str()), 1;
    }
    const Tally once = Sweep(false, stride, first);
    const Tally lasting = Sweep(true, stride, first);
    const long faults = once.faults + lasting.faults;
    std::printf("%ld passed, %ld failed\n", once.points + lasting.points - faults, faults);
    return faults == 0 ? 0 : 1;
}

} // namespace
} // namespace test

int main(int count, char** arguments)
{
    OA_IgnoreDialogsSet(TRUE);
    OleInitialize(nullptr);
    const long stride = count > 1 ? std::atol(arguments[1]) : 1;
    const long first = count > 2 ? std::atol(arguments[2]) : 1;
    test::FailurePlan::trace = count > 3 && std::strcmp(arguments[3], "trace") == 0;
    const int status = test::Main(stride > 0 ? stride : 1, first > 0 ? first : 1);
    OleUninitialize();
    return status;
}
