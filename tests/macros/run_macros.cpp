// run_macros [--verbose] [--leaks] FILE_OR_FOLDER...: runs test macros and compares what happens with what they expect.
//
// Each case gets a new code unit and an empty current folder. Its name is printed first with --verbose, which finds
// the case behind a crash. With --leaks a case is repeated, and fails if the heap grows every time or is damaged.
#include "common/macro_files.h"
#include "common/stand_in_bridge.h"
#include "tests/support/host.h"
#include "tests/support/macro_cases.h"
#include "tests/support/memory.h"

#include <algorithm>
#include <cstdio>

namespace test {
namespace {

std::string Trimmed(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

class CaseRun {
public:
    explicit CaseRun(const MacroCase& macro) : macro_(macro) {}

    bool Passes()
    {
        const Expectations syntaxErrors = Expected("' expect syntax error:");
        Run(std::max<int>(syntaxErrors.size(), 1));
        CompareOutput(Expected("' expect:"));
        CompareErrors(syntaxErrors, true);
        CompareErrors(Expected("' expect error:"), false);
        return passed_;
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
        host_.callback->Define(L"DoEvents", [this, start = GetTickCount()](Call&) {
            constexpr DWORD kTimeLimit = 30'000;
            CB_DoEvents(Adopt(CU_DefaultCallBack(host_)).Get(), host_);
            if (GetTickCount() - start < kTimeLimit) return;
            Fail(0, "does not end");
            CU_HaltAll(host_);
        });
        CU_ErrorLimitPut(host_, errorLimit);
        const bool started = CU_RunFileW(host_, (L'"' + path + L'"').c_str());
        if (host_.errors.empty() && (!started || !CU_IsIdle(host_))) Fail(0, "did not run to its end");
    }

    void CompareOutput(const Expectations& expected)
    {
        const std::string output = host_.TakeOutput();
        auto next = expected.begin();
        for (size_t start = 0, end; start < output.size(); start = end + 1) {
            end = std::min(output.find('\n', start), output.size());
            const std::string line = Trimmed(output.substr(start, end - start));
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

    /// Line 0 stands for the case as a whole.
    void Fail(int line, const std::string& what)
    {
        passed_ = false;
        if (line == 0 && !macro_.lines.empty()) line = macro_.lines.back().number;
        std::printf("%s:%d:%s: %s\n", Narrow(macro_.file.filename().native()).c_str(), line, macro_.name.c_str(),
                    what.c_str());
    }

    const MacroCase& macro_;
    Host host_;
    bool passed_ = true;
};

bool PassesInEmptyFolder(const MacroCase& macro)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("kvb-macros-" + std::to_string(GetCurrentProcessId()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directory(folder);
    fs::current_path(folder);
    const LCID locale = GetThreadLocale();

    const bool passed = CaseRun(macro).Passes();

    SetThreadLocale(locale);
    fs::current_path(home);
    fs::remove_all(folder, ignored);
    return passed;
}

/// The first runs may fill caches.
bool PassesWithoutLeak(const MacroCase& macro)
{
    constexpr int kMaxRuns = 5;
    size_t growth = 0;
    for (int run = 0; run < kMaxRuns; ++run) {
        const size_t before = HeapBytesInUse();
        if (!PassesInEmptyFolder(macro)) return false;
        const size_t after = HeapBytesInUse();
        growth = after - std::min(before, after);
        if (growth == 0) break;
    }
    const std::string name = macro.file.filename().string() + ':' + macro.name;
    const bool intact = HeapsAreIntact();
    if (!intact) std::printf("%s: damages the heap\n", name.c_str());
    if (growth != 0) std::printf("%s: leaks %u bytes\n", name.c_str(), growth);
    return intact && growth == 0;
}

} // namespace
} // namespace test

int wmain(int count, wchar_t** arguments)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    OA_Initialize();
    OA_IgnoreDialogsSet(TRUE);
    const sample::StandInBridge bridge;
    bool verbose = false;
    auto passes = test::PassesInEmptyFolder;
    int passed = 0, failed = 0;
    for (const std::wstring_view argument : std::vector(arguments + 1, arguments + count)) {
        if (argument == L"--verbose") {
            verbose = true;
            continue;
        }
        if (argument == L"--leaks") {
            test::StopCachingStrings();
            passes = test::PassesWithoutLeak;
            continue;
        }
        for (const test::MacroCase& macro : test::ReadMacroCases(sample::ResolvePath(argument))) {
            if (verbose) std::printf("%s%s\n", macro.file.filename().string().c_str(), macro.name.c_str());
            ++(passes(macro) ? passed : failed);
        }
    }
    std::printf("cases: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed != 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
