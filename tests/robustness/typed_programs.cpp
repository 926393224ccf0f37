// typed_programs [--seconds S] [--seeds N] [--from SEED]: runs random typed programs in both forms of the engine's
// code, the faster form in this process and the node form alone in a second one, and fails where the two print or
// raise different things. It stops after S seconds (20 by default) or N programs, whichever comes first.
//
// typed_programs --write SEED writes that program into the current folder, to be run by hand in either form.
#include "tests/robustness/program_writer.h"
#include "tests/support/host.h"
#include "tests/support/node_form.h"

#include <cstdio>
#include <fstream>

namespace test {
namespace {

constexpr DWORD kProgramTimeLimit = 20'000;

/// Ends the trace of a program that the time limit stopped, which is at fault whichever form runs it.
constexpr std::string_view kDidNotEnd = "did not end\n";

/// What a program printed and raised, a line each.
std::string RunProgram(uint32_t seed, bool& compiled)
{
    const TypedProgram program = WriteTypedProgram(seed);
    Host host;
    host.modules["main"] = program.main;
    host.modules[kChangerModule] = program.changer;
    bool ended = true;
    host.callback->Define(L"DoEvents", [&, start = GetTickCount()](ScriptedObject::Call&) {
        CB_DoEvents(Adopt(CU_DefaultCallBack(host)).Get(), host);
        if (GetTickCount() - start < kProgramTimeLimit) return;
        ended = false;
        CU_HaltAll(host);
    });
    std::string trace = host.Run(program.main);
    if (!trace.empty() && !trace.ends_with('\n')) trace += '\n';
    compiled = true;
    for (const ReportedError& error : host.errors) {
        compiled = compiled && error.offset < 0;
        trace += "error " + std::to_string(error.number) + " at " + error.module + ':' + std::to_string(error.line) +
                 ": " + error.description + " in: " + error.lineText + '\n';
    }
    if (!ended) trace += kDidNotEnd;
    return trace;
}

bool WriteAll(HANDLE pipe, std::string_view bytes)
{
    for (DWORD written = 0; !bytes.empty(); bytes.remove_prefix(written))
        if (!WriteFile(pipe, bytes.data(), bytes.size(), &written, nullptr) || written == 0) return false;
    return true;
}

bool ReadLine(HANDLE pipe, std::string& line)
{
    line.clear();
    for (char c;;) {
        DWORD read = 0;
        if (!ReadFile(pipe, &c, 1, &read, nullptr) || read == 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

bool ReadExactly(HANDLE pipe, std::string& bytes, size_t size)
{
    bytes.assign(size, '\0');
    for (size_t done = 0; done < size;) {
        DWORD read = 0;
        if (!ReadFile(pipe, bytes.data() + done, size - done, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

/// The node form's side: reads seeds from standard input, and answers each with the length of its trace on a line,
/// then the trace.
int Serve()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::string line; ReadLine(input, line);) {
        bool compiled;
        const std::string trace = RunProgram(std::stoul(line), compiled);
        if (!WriteAll(output, std::to_string(trace.size()) + '\n' + trace)) return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

class NodeFormPeer {
public:
    bool Start()
    {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE childInput, childOutput;
        if (!CreatePipe(&childInput, toChild_.Put(), &inherited, 0)) return false;
        const kvb::KernelHandle ownedInput(childInput);
        if (!CreatePipe(fromChild_.Put(), &childOutput, &inherited, 0)) return false;
        const kvb::KernelHandle ownedOutput(childOutput);
        // The child must not inherit this process's ends, or it would never see its input end.
        SetHandleInformation(toChild_.Get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_.Get(), HANDLE_FLAG_INHERIT, 0);
        process_ = StartInNodeForm({L"--serve"}, childInput, childOutput);
        return static_cast<bool>(process_);
    }

    bool Ask(uint32_t seed) { return WriteAll(toChild_.Get(), std::to_string(seed) + '\n'); }

    bool Answer(std::string& trace)
    {
        std::string line;
        return ReadLine(fromChild_.Get(), line) && ReadExactly(fromChild_.Get(), trace, std::stoul(line));
    }

    bool Finish()
    {
        toChild_.Reset();
        return process_ && WaitForExit(process_.Get()) == EXIT_SUCCESS;
    }

private:
    kvb::KernelHandle toChild_, fromChild_, process_;
};

struct Options {
    uint32_t from = 1;
    uint32_t seeds = UINT32_MAX;
    DWORD seconds = 0; ///< none
};

int Compare(const Options& options)
{
    constexpr int kMostDifferences = 5;
    NodeFormPeer peer;
    if (!peer.Start()) {
        std::printf("cannot start the node form's process\n");
        return EXIT_FAILURE;
    }
    const DWORD start = GetTickCount();
    int differ = 0, faulty = 0;
    uint32_t count = 0, erring = 0;
    for (uint32_t seed = options.from;
         count < options.seeds && (options.seconds == 0 || GetTickCount() - start < 1000 * options.seconds) &&
         differ < kMostDifferences && faulty < kMostDifferences;
         ++seed, ++count) {
        if (!peer.Ask(seed)) break;
        bool compiled;
        const std::string ours = RunProgram(seed, compiled);
        std::string nodes;
        if (!peer.Answer(nodes)) {
            std::printf("seed %u: the node form's process ended\n", seed);
            return EXIT_FAILURE;
        }
        const bool oursEnded = !ours.ends_with(kDidNotEnd), nodesEnded = !nodes.ends_with(kDidNotEnd);
        if (!compiled) {
            ++faulty;
            std::printf("seed %u: the program does not compile: %s\n", seed,
                        ours.substr(ours.rfind("error", ours.size())).c_str());
        } else if (!oursEnded || !nodesEnded) {
            // Its loops and recursions are bounded: the engine hangs, or the program outgrew its budget.
            ++faulty;
            std::printf("seed %u: %s did not end within %u s\n", seed,
                        oursEnded    ? "the node form's run"
                        : nodesEnded ? "the register code's run"
                                     : "the program",
                        static_cast<unsigned>(kProgramTimeLimit / 1000));
        }
        // Where the time limit stopped both runs says nothing of the forms.
        if (ours != nodes && (oursEnded || nodesEnded)) {
            ++differ;
            std::printf("seed %u: %s\n", seed, DescribeDifference(ours, nodes).c_str());
        }
        erring += ours.find("\nerror ") != ours.npos || ours.starts_with("error ");
    }
    const bool finished = peer.Finish();
    std::printf("typed programs: %u from seed %u, %d where the forms differ, %d that do not compile or end, %u ended "
                "by an error\n",
                count, options.from, differ, faulty, erring);
    if (differ || faulty) std::printf("typed_programs --write SEED writes one into the current folder\n");
    return finished && differ == 0 && faulty == 0 && count > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

int Write(uint32_t seed)
{
    const TypedProgram program = WriteTypedProgram(seed);
    const std::string name = "typed-" + std::to_string(seed) + ".kvb";
    std::ofstream(name, std::ios::binary) << program.main;
    std::ofstream(kChangerModule, std::ios::binary) << program.changer;
    std::printf("wrote %s and %s\n", name.c_str(), kChangerModule);
    return EXIT_SUCCESS;
}

} // namespace
} // namespace test

int main(int count, char** arguments)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    OA_Initialize();
    OA_IgnoreDialogsSet(TRUE);
    test::Options options;
    for (int index = 1; index < count; ++index) {
        const std::string_view argument = arguments[index];
        const bool hasValue = index + 1 < count;
        if (argument == "--serve") return test::Serve();
        if (argument == "--write" && hasValue) return test::Write(std::stoul(arguments[++index]));
        if (argument == "--from" && hasValue) {
            options.from = std::stoul(arguments[++index]);
        } else if (argument == "--seeds" && hasValue) {
            options.seeds = std::stoul(arguments[++index]);
        } else if (argument == "--seconds" && hasValue) {
            options.seconds = std::stoul(arguments[++index]);
        } else {
            std::printf("usage: typed_programs [--seconds S] [--seeds N] [--from SEED] | --write SEED\n");
            return 2;
        }
    }
    constexpr DWORD kDefaultSeconds = 20;
    if (options.seeds == UINT32_MAX && options.seconds == 0) options.seconds = kDefaultSeconds;
    return test::Compare(options);
}
