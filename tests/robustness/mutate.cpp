// mutate FOLDER COUNT [SEED]: feeds COUNT damaged copies of the test macros to the syntax check, and a quarter as many
// damaged commands to the debugger. Any answer will do; a crash or a hang fails, and prints the input that caused it.
#include "common/macro_files.h"
#include "common/stand_in_bridge.h"
#include "tests/support/host.h"
#include "tests/support/macro_cases.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace test {
namespace {

/// Damages texts with pieces of the texts themselves, so that much of the result still gets far into the parser.
class Mutator {
public:
    Mutator(const std::vector<std::string>& texts, unsigned seed) : random_(seed)
    {
        for (const std::string& text : texts) samples_.push_back(Split(text));
    }

    /// A damaged copy of the text whose index `chosen` then holds.
    std::string Next()
    {
        chosen = Below(samples_.size());
        Words words = samples_[chosen];
        // Does one to four damages, and stops early once no words are left, because Damage needs
        // at least one word to pick a place.
        for (size_t count = 1 + Below(4); count > 0 && !words.empty(); --count) Damage(words);
        std::string text;
        for (const std::string& word : words) text += word;
        return text;
    }

    // `limit` must be above zero, since it divides. Each call uses up one random number, so
    // adding, removing or reordering calls changes what a seed produces.
    size_t Below(size_t limit) { return random_() % limit; }

    // Public because the ReadMacro handler needs to know which macro the current text came from.
    size_t chosen = 0;

private:
    using Words = std::vector<std::string>;

    /// Names, numbers, line ends and single marks, each with the blanks behind it.
    static Words Split(std::string_view text)
    {
        const auto isWordy = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
        // Starting with one empty word lets the loop use back() at once. An empty text thus
        // becomes a single empty word.
        Words words(1);
        for (const char c : text) {
            const char last = words.back().empty() ? 0 : words.back().back();
            // A new word begins at a character that is neither blank nor line end, unless it
            // continues a name or number: "x = 10\n" becomes "x ", "= " and "10\n". No character
            // is dropped, so joining the words gives the text back.
            if (last && c != ' ' && c != '\n' && !(isWordy(c) && isWordy(last))) words.emplace_back();
            words.back() += c;
        }
        return words;
    }

    // Copies one to `longest` words, fewer near the end. Being a copy, the result can be inserted
    // into the same vector it was taken from, which a pair of iterators into that vector could
    // not.
    Words Excerpt(const Words& words, size_t longest)
    {
        const auto start = words.begin() + Below(words.size());
        return {start, start + std::min<size_t>(1 + Below(longest), words.end() - start)};
    }

    void Damage(Words& words)
    {
        constexpr const char* kOdd[] = {
            "(", ")",  ",",  ".", "\"",         ":",           "\r\n",  " _\r\n",     "{",    "}",      "#", "[", "!",
            "=", ":=", "-1", "0", "2147483647", "-2147483648", "1E308", "&HFFFFFFFF", "\x01", "\u00e9", "|", ">"};
        // `at` stays valid because each case changes the vector at most once, after its excerpt
        // has been copied.
        const auto at = words.begin() + Below(words.size());
        const auto insert = [&](const Words& piece) { words.insert(at, piece.begin(), piece.end()); };
        const Words& other = samples_[Below(samples_.size())];
        switch (Below(9)) {
        case 0: words.erase(at); break;
        // Removes 0 to 11 words, so a text can also come out unchanged.
        case 1: words.erase(at, at + std::min<size_t>(Below(12), words.end() - at)); break;
        case 2: words.erase(at, words.end()); break;
        case 3: *at = Excerpt(words, 1)[0]; break;
        case 4: *at = Excerpt(other, 1)[0]; break;
        case 5: *at = kOdd[Below(std::size(kOdd))]; break;
        case 6: insert({kOdd[Below(std::size(kOdd))]}); break;
        case 7: insert(Excerpt(words, 20)); break;
        case 8: insert(Excerpt(other, 20)); break;
        }
    }

    std::vector<Words> samples_;
    std::mt19937 random_;
};

// Global, so that the crash filter and the watchdog's thread can print it without being handed
// anything.
std::string currentInput;
std::atomic<unsigned> inputsBegun;

void Begin(std::string input)
{
    // Stored before the input is used, so that a crash finds the text which caused it.
    currentInput = std::move(input);
    ++inputsBegun;
}

void PrintInput(const char* what)
{
    std::printf("%s at input %u:\n%s\n-----\n", what, inputsBegun.load(), currentInput.c_str());
    // The process is about to end without the usual cleanup, and buffered output would be lost
    // with it.
    std::fflush(stdout);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*)
{
    PrintInput("crash");
    return EXCEPTION_CONTINUE_SEARCH; // for Wine's backtrace
}

DWORD WINAPI WatchForHang(void*)
{
    constexpr DWORD kPatience = 30'000;
    // Ends when two looks, 30 seconds apart, find the same count: 41 then 57 goes on, 57 then 57
    // is a hang. UINT_MAX differs from the first count, so at least one wait takes place. An input
    // is therefore given between 30 and about 60 seconds, depending on when it began.
    for (unsigned seen = UINT_MAX; std::exchange(seen, inputsBegun) != inputsBegun;) Sleep(kPatience);
    PrintInput("hang");
    return TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
}

/// A code unit serves a few inputs, so that what one leaves behind meets the next.
constexpr int kInputsPerHost = 50;

void DamageMacros(const std::wstring& folder, int count, unsigned seed)
{
    // `sources` is filled in the order of `cases`, so `mutator.chosen` is an index into both.
    const std::vector<MacroCase> cases = ReadMacroCases(folder);
    std::vector<std::string> sources;
    for (const MacroCase& macro : cases) sources.push_back(macro.Source());
    Mutator mutator(sources, seed);
    // Both loops test the one count, which the inner loop lowers: 120 inputs are served by three
    // hosts, with 50, 50 and 20.
    while (count > 0) {
        Host host;
        CU_AddExtensionW(host, L"$Feature CrashDump False", nullptr);
        // The name "main" gives the damaged text. Other names are resolved against the file of the
        // undamaged macro, so that its references still lead somewhere; a file that cannot be read
        // counts as empty.
        host.callback->Define(L"ReadMacro", [&](ScriptedObject::Call& call) {
            const std::wstring name = Wide(call.Text(1)),
                               file = sample::ResolvePath(name, cases[mutator.chosen].file.native());
            call.result = Variant(name == L"main" ? Wide(currentInput) : sample::ReadMacroFile(file).value_or(L""));
        });
        for (int served = 0; served < kInputsPerHost && count > 0; ++served, --count) {
            // The limit is either 1 or 101, so some checks may stop at the first error and others
            // go on past it.
            CU_ErrorLimitPut(host, 1 + 100 * mutator.Below(2));
            Begin(mutator.Next());
            CU_SyntaxCheckW(host, L"main");
        }
    }
}

constexpr char kDebuggee[] = R"(
Type Pair
    Left As Long
    Texts(2) As String
End Type
Dim shared As Pair
Function Depth(n As Long, Optional v) As Long
    Dim list(3) As Double, text As String, none As Object
    With shared
        For Each v In list
            Select Case n
            Case 0: Stop
            Case Else: .Left = Depth(n - 1) + 1
            End Select
        Next
    End With
    On Error Resume Next
    Depth = 1 / n
End Function
Sub Main
    Debug.Print Depth(2)
    Error 5
End Sub
)";

void DamageCommands(int count, unsigned seed)
{
    const std::vector<std::string> commands = {"break \"main\" 13 1",
                                               "clearall",
                                               "end \"main\"",
                                               "into \"main\"",
                                               "over \"main\"",
                                               "out \"main\"",
                                               "run \"main\"",
                                               "to \"main\" 18",
                                               "jump \"main\" 14 2",
                                               "jump \"main\" 10 -1",
                                               "pause",
                                               "?attach 1",
                                               "?breaks \"main\"",
                                               "?call {1,1} Depth(0)",
                                               "?get {0} shared.Texts(1) & list(n)",
                                               "?geth {1} none.Name",
                                               "?getq {2,0} Depth(n, v:=text) + 1",
                                               "?let {0} list(2) = n * 3",
                                               "?let text = \"a=b\"",
                                               "?loaded",
                                               "?opendialog \"C:\\|kvb|bas|\"",
                                               "?prototypes \"main|\"",
                                               "?read \"main\"",
                                               "?stack 5",
                                               "?state \"main\"",
                                               "?watch\r\n1: n -> 2\r\nshared\r\n3: Depth(1)\r\n"};
    Mutator mutator(commands, seed);
    while (count > 0) {
        Host host;
        CU_AddExtensionW(host, L"$Feature CrashDump False", nullptr);
        host.callback->Define(L"DoEvents",
                              [&](auto&) { CU_HaltAll(host); }); // a command may well start a run without end
        host.Run(kDebuggee);
        // Grows with each command to the same host, so that a failure prints the whole exchange
        // and not just its last command, which may depend on the earlier ones.
        std::string conversation;
        for (int served = 0; served < kInputsPerHost && count > 0; ++served, --count) {
            // About one command in three is sent intact, so that the debugger's state keeps
            // changing between the damaged ones.
            const std::string command =
                mutator.Below(3) == 0 ? commands[mutator.Below(commands.size())] : mutator.Next();
            Begin(conversation += command + "\n\n");
            CU_ActionW(host, Wide(command).c_str(), served);
        }
    }
}

} // namespace
} // namespace test

int wmain(int count, wchar_t** arguments)
{
    if (count < 3) return std::puts("usage: mutate FOLDER COUNT [SEED]"), EXIT_FAILURE;
    // Text that is no number gives 0, and then neither loop runs.
    const int inputs = _wtoi(arguments[2]);
    const unsigned seed = count > 3 ? _wtoi(arguments[3]) : 1;
    OA_Initialize();
    OA_IgnoreDialogsSet(TRUE);
    const sample::StandInBridge bridge;
    // The filter and the watchdog are in place before the first input begins.
    SetUnhandledExceptionFilter(test::OnCrash);
    const kvb::KernelHandle watchdog(CreateThread(nullptr, 0, test::WatchForHang, nullptr, 0, nullptr));

    test::DamageMacros(sample::ResolvePath(arguments[1]), inputs, seed);
    // With a COUNT of 1000 this adds 250 commands, and the final line reports 1250, as both kinds
    // raise the same counter.
    test::DamageCommands(inputs / 4, seed);
    std::printf("%u inputs survived\n", test::inputsBegun.load());
    return EXIT_SUCCESS;
}
