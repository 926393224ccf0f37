// run_macros [--verbose] [--leaks] [--forms] [--trace FILE] FILE_OR_FOLDER...: runs test macros and compares what
// happens with what they expect.
//
// Each case gets a new code unit and an empty current folder. Its name is printed first with --verbose, which finds
// the case behind a crash. With --leaks a case is repeated, and fails if the heap grows every time or is damaged.
// With --forms the cases run once more in a second process with the node form alone, which must meet the same
// expectations and print and raise exactly what the first did. --trace writes what each case printed and raised.
#include "common/macro_files.h"
#include "common/stand_in_bridge.h"
#include "tests/support/faults_after_tests.h"
#include "tests/support/host.h"
#include "tests/support/macro_cases.h"
#include "tests/support/memory.h"
#include "tests/support/node_form.h"
#include "tests/support/processor_time.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace test {
namespace {

std::string Trimmed(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

/// Line 0 stands for the case as a whole.
void ReportFailure(const MacroCase& macro, int line, const std::string& what)
{
    if (line == 0 && !macro.lines.empty()) line = macro.lines.back().number;
    std::printf("%s:%d:%s:%s %s\n", Narrow(macro.file.filename().native()).c_str(), line, macro.name.c_str(),
                FormLabel(), what.c_str());
}

class CaseRun {
public:
    explicit CaseRun(const MacroCase& macro) : macro_(macro) {}

    bool Passes()
    {
        const Expectations syntaxErrors = Expected("' expect syntax error:");
        Run(std::max<int>(syntaxErrors.size(), 1));
        output_ = host_.TakeOutput();
        CompareOutput(Expected("' expect:"));
        CompareErrors(syntaxErrors, true);
        CompareErrors(Expected("' expect error:"), false);
        return passed_;
    }

    /// What the case printed and raised, a line each, which both forms must agree on.
    std::string Trace() const
    {
        std::string trace = output_;
        if (!trace.empty() && !trace.ends_with('\n')) trace += '\n';
        for (const ReportedError& error : host_.errors) {
            trace += "error " + std::to_string(error.number) + " at " + error.module + ':' +
                     std::to_string(error.line) + ':' + std::to_string(error.offset) + ": " + error.description + '\n';
        }
        return trace;
    }

private:
    using Expectations = std::vector<MacroCase::Line>;

    Expectations Expected(std::string_view mark) const
    {
        Expectations found;
        for (const auto& [number, text] : macro_.lines)
            if (const size_t at = text.find(mark); at != text.npos)
                found.push_back({number, Trimmed(text.substr(at + mark.size()))});
        return found;
    }

    void Run(short errorLimit)
    {
        using Call = ScriptedObject::Call;
        const std::wstring path = macro_.file;
        host_.callback->Define(L"MapMacroName", [=](Call& call) {
            const std::wstring name = Wide(call.Text(1));
            call.result = Variant(name.empty() || name[0] == L'*' ? name : sample::ResolvePath(name, path));
        });
        host_.callback->Define(L"ReadMacro", [=, this](Call& call) {
            const std::wstring name = Wide(call.Text(1));
            call.result = Variant(name == path ? Wide(macro_.Source()) : sample::ReadMacroFile(name).value_or(L""));
        });
        host_.callback->Define(L"DoEvents", [this, start = ProcessorMilliseconds(), began = GetTickCount64()](Call&) {
            // A case that waits takes no processor time: the clock stops it, with room for a busy machine.
            constexpr uint64_t kTimeLimit = 30'000, kClockLimit = 120'000;
            CB_DoEvents(Adopt(CU_DefaultCallBack(host_)).Get(), host_);
            if (ProcessorMilliseconds() - start < kTimeLimit && GetTickCount64() - began < kClockLimit) return;
            Fail(0, "does not end");
            CU_HaltAll(host_);
        });
        CU_ErrorLimitPut(host_, errorLimit);
        const bool started = CU_RunFileW(host_, (L'"' + path + L'"').c_str());
        if (host_.errors.empty() && (!started || !CU_IsIdle(host_))) Fail(0, "did not run to its end");
    }

    void CompareOutput(const Expectations& expected)
    {
        auto next = expected.begin();
        for (size_t start = 0, end; start < output_.size(); start = end + 1) {
            end = std::min(output_.find('\n', start), output_.size());
            const std::string line = Trimmed(output_.substr(start, end - start));
            if (next == expected.end()) return Fail(0, "printed more: " + line);
            if (line != next->text) Fail(next->number, "printed \"" + line + "\" instead of \"" + next->text + '"');
            ++next;
        }
        if (next != expected.end()) Fail(next->number, "did not print \"" + next->text + '"');
    }

    void CompareErrors(Expectations expected, bool ofSyntax)
    {
        for (const ReportedError& error : host_.errors) {
            if ((error.offset >= 0) != ofSyntax) continue;
            const bool isHere = Wide(error.module) == macro_.file && error.line >= 1 &&
                                static_cast<size_t>(error.line) <= macro_.lines.size();
            const int line = isHere ? macro_.lines[error.line - 1].number : 0;
            const auto match = std::ranges::find_if(expected, [&](const MacroCase::Line& candidate) {
                return candidate.text == std::to_string(error.number) && (!isHere || candidate.number == line);
            });
            if (match != expected.end())
                expected.erase(match);
            else
                Fail(line, (ofSyntax ? "syntax error " : "error ") + std::to_string(error.number) + ": " +
                               error.description + " in: " + error.lineText);
        }
        for (const auto& [line, number] : expected) Fail(line, (ofSyntax ? "no syntax error " : "no error ") + number);
    }

    void Fail(int line, const std::string& what)
    {
        passed_ = false;
        ReportFailure(macro_, line, what);
    }

    const MacroCase& macro_;
    Host host_;
    std::string output_;
    bool passed_ = true;
};

bool PassesInEmptyFolder(const MacroCase& macro, std::string& trace)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("kvb-macros-" + std::to_string(GetCurrentProcessId()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directory(folder);
    fs::current_path(folder);
    const LCID locale = GetThreadLocale();

    CaseRun run(macro);
    const bool passed = run.Passes();
    trace.assign(run.Trace()); // into the room that the caller may have made

    SetThreadLocale(locale);
    fs::current_path(home);
    fs::remove_all(folder, ignored);
    return passed;
}

/// The first runs may fill caches. The trace is the last run's, kept in room made before the heap is measured.
bool PassesWithoutLeak(const MacroCase& macro, std::string& trace)
{
    constexpr int kMaxRuns = 5;
    constexpr size_t kTraceRoom = 1 << 16;
    std::string scratch;
    scratch.reserve(kTraceRoom);
    size_t growth = 0;
    for (int run = 0; run < kMaxRuns; ++run) {
        const size_t before = HeapBytesInUse();
        const bool passed = PassesInEmptyFolder(macro, scratch);
        const size_t after = HeapBytesInUse();
        if (!passed) {
            trace = scratch;
            return false;
        }
        growth = after - std::min(before, after);
        if (growth == 0) break;
    }
    trace = scratch;
    const std::string name = macro.file.filename().string() + ':' + macro.name;
    const bool intact = HeapsAreIntact();
    if (!intact) std::printf("%s:%s damages the heap\n", name.c_str(), FormLabel());
    if (growth != 0) std::printf("%s:%s leaks %u bytes\n", name.c_str(), FormLabel(), growth);
    return intact && growth == 0;
}

/// Traces are written one after another, each as its length in bytes on a line of its own and then its text.
void WriteTraces(const std::filesystem::path& file, const std::vector<std::string>& traces)
{
    std::ofstream out(file, std::ios::binary);
    for (const std::string& trace : traces) out << trace.size() << '\n' << trace;
}

std::vector<std::string> ReadTraces(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> traces;
    for (size_t size; in >> size && in.get() == '\n';) {
        std::string& trace = traces.emplace_back(size, '\0');
        if (!in.read(trace.data(), size)) traces.pop_back();
    }
    return traces;
}

/// Reports where the node form's trace leaves this process's; answers whether they agree.
bool FormsAgree(const MacroCase& macro, const std::string& ours, const std::string& nodes)
{
    if (ours == nodes) return true;
    ReportFailure(macro, 0, "the forms differ: " + DescribeDifference(ours, nodes));
    return false;
}

/// Runs the same cases in the node form alone and compares their traces with `traces`. Answers how many differ,
/// or the number of cases when the second process failed to give its traces.
int CompareWithNodeForm(std::vector<std::wstring> arguments, const std::vector<MacroCase>& cases,
                        const std::vector<std::string>& traces, bool& passed)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kvb-node-form-" + std::to_string(GetCurrentProcessId()));
    arguments.insert(arguments.begin(), {L"--trace", file.native()});
    const kvb::KernelHandle child =
        StartInNodeForm(arguments, GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
    if (!child) {
        std::printf("cannot start the node form's run\n");
        passed = false;
        return static_cast<int>(cases.size());
    }
    passed = WaitForExit(child.Get()) == EXIT_SUCCESS;
    const std::vector<std::string> nodeTraces = ReadTraces(file);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (nodeTraces.size() != traces.size()) {
        std::printf("the node form's run gave %u traces for %u cases\n", nodeTraces.size(), traces.size());
        return static_cast<int>(cases.size());
    }
    int differ = 0;
    for (size_t index = 0; index < cases.size(); ++index)
        differ += !FormsAgree(cases[index], traces[index], nodeTraces[index]);
    return differ;
}

} // namespace
} // namespace test

int wmain(int count, wchar_t** arguments)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    OA_Initialize();
    OA_IgnoreDialogsSet(TRUE);
    const sample::StandInBridge bridge;
    bool verbose = false, forms = false;
    std::filesystem::path traceFile;
    std::vector<std::wstring> passedOn; // the options and paths that the node form's run takes too
    auto passes = test::PassesInEmptyFolder;
    std::vector<test::MacroCase> cases;
    for (int index = 1; index < count; ++index) {
        const std::wstring_view argument = arguments[index];
        if (argument == L"--trace" && index + 1 < count) {
            traceFile = arguments[++index];
            continue;
        }
        if (argument == L"--forms") {
            forms = true;
            continue;
        }
        passedOn.emplace_back(argument);
        if (argument == L"--verbose") {
            verbose = true;
        } else if (argument == L"--leaks") {
            test::StopCachingStrings();
            passes = test::PassesWithoutLeak;
        } else {
            std::ranges::move(test::ReadMacroCases(sample::ResolvePath(argument)), std::back_inserter(cases));
        }
    }
    int passed = 0, failed = 0;
    std::vector<std::string> traces;
    for (const test::MacroCase& macro : cases) {
        if (verbose)
            std::printf("%s%s%s\n", macro.file.filename().string().c_str(), macro.name.c_str(), test::FormLabel());
        ++(passes(macro, traces.emplace_back()) ? passed : failed);
    }
    std::printf("cases: %d passed, %d failed%s\n", passed, failed, test::FormLabel());
    if (!traceFile.empty()) test::WriteTraces(traceFile, traces);
    bool nodeFormPassed = true;
    const int differ = forms ? test::CompareWithNodeForm(passedOn, cases, traces, nodeFormPassed) : 0;
    if (differ != 0) std::printf("cases where the forms differ: %d\n", differ);
    test::EndOnFaultsFromNowOn();
    return failed == 0 && passed != 0 && nodeFormPassed && differ == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
