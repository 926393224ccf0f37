// Source text that is very deep, very long, or made of itself. The test program has a stack of one megabyte.
#include "tests/support/host.h"

#include <doctest.h>

namespace test {
namespace {

// Feeds the engine source text of extreme size or depth, and modules and declarations that refer
// to themselves, and expects either a normal run or one particular error number. Times and Nested
// build the long texts, and each case runs in a host of its own, so its last error cannot come
// from another case. With 100,000 levels on a stack of one megabyte, about ten bytes are left for
// each level, so recursion without a limit would overflow.
constexpr int kMany = 100'000;
constexpr long kRuns = 0;
constexpr long kNoObject = 10090;
constexpr long kTooDeep = 10603;

// A count of zero or less gives an empty string; Times("ab", 3) gives "ababab".
std::string Times(std::string_view text, int count = kMany)
{
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

// The depth is always kMany: Nested("(", "1", ")") is 100,000 opening brackets, the 1 and 100,000
// closing ones.
std::string Nested(std::string_view opening, const std::string& middle, std::string_view closing)
{
    return Times(opening) + middle + Times(closing);
}

TEST_CASE("deep and long source text runs or gives a numbered error")
{
    // Length alone has to run, as with operators in a row or blocks on lines of their own, while
    // nested brackets, calls and one-line Ifs have to stop at a limit. The last Like case cannot
    // match, and plain backtracking would try the ways to pick 30 of 200 letters, so it would not
    // end in any useful time.
    struct {
        std::string body;
        long error;
    } const cases[] = {
        {"x = " + Nested("(", "1", ")"), kTooDeep},
        {"x = " + Times("Not ") + "1", kRuns},
        {"x = " + Nested("Abs(", "1", ")"), kTooDeep},
        {"Const c = " + Nested("(", "1", ")"), kTooDeep},
        {"Debug.Print " + Nested("(", "1", ")"), kTooDeep},
        {Nested("If x Then\n", "", "End If\n"), kRuns},
        {Times("If x Then ") + "x = 1", kTooDeep},
        {Times("If x Then x = 1 Else ") + "x = 1", kTooDeep},
        {Nested("Select Case x\nCase 1\n", "", "End Select\n"), kRuns},
        {"x = x" + Times(".a"), kNoObject},
        {"x = x" + Times("(1)"), kNoObject},
        {"x = Eval(String(100000, \"(\") & \"1\" & String(100000, \")\"))", kTooDeep},
        {"x = 1" + Times(" + x"), kRuns},
        {"Dim n As Long\nn = n" + Times(" + n"), kRuns},
        {"Dim s As String\ns = s" + Times(" & s"), kRuns},
        {"x = Array(1" + Times(", 1", 30'000) + ")", kRuns},
        {"x = 1" + Times(" : x = 1", 130'000), kRuns},
        {"x = 1" + Times(" _\n + x"), kRuns},
        {"If x Then\n" + Times("ElseIf x Then\n", 20'000) + "End If", kRuns},
        {"Select Case x\nCase 1" + Times(", 2") + "\nEnd Select", kRuns},
        {"x = \"" + Times("0123456789") + "\"\nIf Len(x) <> 1000000 Then Error 1", kRuns},
        {"'" + Times("0123456789"), kRuns},
        {Times("abcdefghij") + " = 1", 10564},
        {"x = " + Times("1234567890"), 10062},
        {"x = \"" + Times("a") + "\" Like \"" + Times("*a") + "\"", kRuns},
        {"x = \"" + Times("a", 200) + "\" Like \"" + Times("*a", 30) + "b\"", kRuns},
    };
    for (const auto& [body, error] : cases) {
        // Only the start is shown, since a body can be millions of characters long.
        INFO(body.substr(0, 50));
        Host host;
        host.Run("Sub Main\n" + body + "\nEnd Sub\n");
        CHECK(host.LastError() == error);
    }
}

TEST_CASE("modules and declarations that are made of themselves")
{
    // Some cycles close on a name already in use, directly or through "other". The "+" chain never
    // repeats a name, so only a limit on depth can end it. The two Sub cases recurse when they
    // run, not while they compile.
    struct {
        std::string declarations;
        long error;
    } const cases[] = {
        {"'#Uses \"main\"", 10009},
        {"'$Include: \"main\"", 10009},
        {"'#Uses \"other\"", 10009},
        {"'#Uses \"+\"", 10009},
        {"Const a = a", 10614},
        {"Const a = b\nConst b = a", 10614},
        {"Type T\na As T\nEnd Type", 10606},
        {"Enum E\na = a\nEnd Enum", 10614},
        {"Sub S\nMacroRun \"main\"\nEnd Sub", 10010},
        {"Sub S\nMacroRunThis \"MacroRun \"\"main\"\"\"\nEnd Sub", 10010},
    };
    for (const auto& [declarations, error] : cases) {
        INFO(declarations);
        Host host;
        host.modules["other"] = "'#Uses \"main\"\n";
        // A case that begins with "Sub" does nothing until S is called; the others fail without a
        // call.
        const std::string call = declarations.starts_with("Sub") ? "S\n" : "";
        host.modules["main"] = declarations + "\nSub Main\n" + call + "End Sub\n";
        // Each of the modules "+", "++", ... uses the next, without end.
        host.callback->Define(L"ReadMacro", [&](ScriptedObject::Call& request) {
            const std::string name = request.Text(1);
            // Asked for "+", this answers with a module that uses "++", and so on; other names
            // come from the host's modules.
            const std::string text = name.ends_with('+') ? "'#Uses \"" + name + "+\"\n" : host.modules[name];
            std::wstring lines;
            for (const char c : text) lines += c == '\n' ? L"\r\n" : std::wstring(1, c);
            request.result = Variant(lines);
        });
        CU_RunFileW(host, L"main");
        CHECK(host.LastError() == error);
    }
}

} // namespace
} // namespace test
