// Starting, pausing, stepping and ending runs.
#include "driving.h"
#include "tests/support/processor_time.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace test;

namespace {

constexpr const char* kEndlessLoop = "Sub Main\nOn Error Resume Next\nDo\nLoop\nEnd Sub\n";

void OnDoEvents(Host& host, std::function<void()> action)
{
    host.callback->Define(L"DoEvents", [action](ScriptedObject::Call&) { action(); });
}

/// A frame's procedure and line from the host's text of it ("[m|m|Twice#  2] Twice& = n& * 2&" is "Twice 2"); empty
/// for no frame.
std::string Where(const std::string& callersLine)
{
    const size_t mark = callersLine.find('#'), end = callersLine.find(']', mark);
    if (mark == std::string::npos || end == std::string::npos) return "";
    const size_t name = callersLine.rfind('|', mark) + 1;
    return callersLine.substr(name, mark - name) + " " +
           std::to_string(std::stol(callersLine.substr(mark + 1, end - mark - 1)));
}

/// The calls of the run as the host reads them, innermost first: "Twice 2 < Main 7".
std::string Stack(Host& host)
{
    std::string stack;
    for (short depth = 0;; ++depth) {
        const std::string frame = Where(Take(CU_CallersLineW(host, depth)));
        if (frame.empty()) return stack;
        stack += (depth ? " < " : "") + frame;
    }
}

} // namespace

TEST_CASE("a run is announced, and leaves nothing behind")
{
    Host host;
    CHECK(CU_RunThisW(host, L"Debug.Print \"a\" & vbCrLf & \"b\"") == VARIANT_TRUE);
    CHECK(host.TakeOutput() == "a\nb\n");
    CHECK(TakeCourse(host) == "Begin End");
    CHECK(CU_IsIdle(host));
    CHECK(Take(CU_LoadedMacroNameW(host, 0)) == "");
}

TEST_CASE("an endless loop yields about ten times a second, and HaltAll ends it")
{
    Host host;
    int polls = 0;
    OnDoEvents(host, [&] {
        if (++polls == 6) CHECK_FALSE(CU_HaltAll(host));
    });
    const DWORD start = GetTickCount();
    host.Run(kEndlessLoop);
    CHECK(polls == 6);
    CHECK(GetTickCount() - start >= 400);
    CHECK(CU_IsIdle(host));
    CHECK(host.errors.empty());
}

TEST_CASE("HaltAll ends a loop that prints as soon as one that does not, whichever form runs it")
{
    // The loop of nodes alone, and a loop of register code that hands its Debug.Print to the node.
    for (const std::string body : {"n = n + 1", "Debug.Print n", "Debug.Print k: k = k + 1"}) {
        CAPTURE(body);
        Host host;
        int polls = 0;
        uint64_t halted = 0;
        OnDoEvents(host, [&] {
            if (++polls != 5) return;
            halted = test::ProcessorMilliseconds();
            CHECK_FALSE(CU_HaltAll(host));
        });
        host.Run("Sub Main\nDim k As Long\nDo\n" + body + "\nLoop\nEnd Sub\n");
        CHECK(polls == 5);
        CHECK(test::ProcessorMilliseconds() - halted < 100);
        CHECK(CU_IsIdle(host));
    }
}

TEST_CASE("a pause that is asked for after an end does not cancel it")
{
    Host host;
    OnDoEvents(host, [&] {
        CU_HaltAll(host);
        CU_Stop(host);
    });
    host.Run(kEndlessLoop);
    CHECK(CU_IsIdle(host));
}

TEST_CASE("a breakpoint that is set while typed code runs stops it at its line")
{
    struct Case {
        const char* program;
        long line;
    };
    constexpr const char* kTyped = "Function Twice(ByVal n As Long) As Long\nTwice = n * 2\nEnd Function\nSub Main\n"
                                   "Dim i As Long, total As Long\nFor i = 1 To 20000000\n"
                                   "total = (total + Twice(i)) Mod 7\nNext\nDebug.Print \"done\"\nEnd Sub";
    constexpr const char* kUntyped = "Function Twice(ByVal n)\nDim t\nt = n * 2\nTwice = t\nEnd Function\nSub Main\n"
                                     "Dim i As Long, total, r\nFor i = 1 To 20000000\nr = Twice(i)\n"
                                     "total = (total + r) Mod 7\nNext\nDebug.Print \"done\"\nEnd Sub";
    constexpr const char* kByReference = "Sub Bump(n As Integer, t As Long)\nn = (n + 1) Mod 100\nt = (t + n) Mod 7\n"
                                         "End Sub\nSub Main\nDim i As Long, k As Integer, t As Long\n"
                                         "For i = 1 To 20000000\nBump k, t\nNext\nDebug.Print \"done\"\nEnd Sub";
    constexpr const char* kText = "Sub Cut(t As String, k As Long)\nk = (k + 1) Mod 50\nt = Left$(t, k)\nEnd Sub\n"
                                  "Sub Main\nDim i As Long, k As Long, s As String\nFor i = 1 To 20000000\n"
                                  "s = s & \"ab\"\nCut s, k\nNext\nDebug.Print \"done\"\nEnd Sub";
    constexpr const char* kTextLocal = "Function Digits(ByVal n As Long) As Long\nDim t As String\nt = CStr(n)\n"
                                       "Digits = Len(t)\nEnd Function\nSub Main\nDim i As Long, total As Long\n"
                                       "For i = 1 To 20000000\ntotal = (total + Digits(i)) Mod 7\nNext\n"
                                       "Debug.Print \"done\"\nEnd Sub";
    // The nodes go on inside a With block that the typed code has begun.
    constexpr const char* kRecord = "Type Tally\nn As Long\nb(0 To 7) As Byte\nEnd Type\n"
                                    "Sub Count(t As Tally, ByVal i As Long)\nWith t\n.n = (.n + i) Mod 7\n"
                                    ".b(i And 7) = .n\nEnd With\nEnd Sub\nSub Main\nDim i As Long, t As Tally\n"
                                    "For i = 1 To 20000000\nCount t, i\nNext\nDebug.Print \"done\"\nEnd Sub";
    // In the procedure that is called, and in the loop of the one that is running.
    for (const Case& test : {Case{kTyped, 2}, Case{kTyped, 7}, Case{kUntyped, 3}, Case{kUntyped, 9},
                             Case{kByReference, 2}, Case{kByReference, 8}, Case{kText, 3}, Case{kText, 9},
                             Case{kTextLocal, 4}, Case{kTextLocal, 9}, Case{kRecord, 8}, Case{kRecord, 14}}) {
        const long line = test.line;
        CAPTURE(test.program);
        CAPTURE(line);
        Host host;
        host.modules["m"] = test.program;
        bool set = false;
        OnDoEvents(host, [&] {
            if (!std::exchange(set, true)) CHECK(CU_ToggleBreakW(host, L"m", line));
        });
        CU_RunFileW(host, L"m");
        CHECK(CU_IsStopped(host));
        CHECK(CU_LineNum(host) == line);
        CHECK(CU_HaltAll(host));
        CHECK(host.TakeOutput() == "");
    }
}

TEST_CASE("a breakpoint that is set from the host's output callback stops the run at its line")
{
    struct Case {
        const char* program;
        long line;
        const char* local;
        const char* value;
    };
    constexpr const char* kStraight = "Sub Main\nDim i As Long\nDebug.Print \"a\"\ni = i + 1\ni = i + 2\n"
                                      "Debug.Print i\nEnd Sub";
    constexpr const char* kCallee = "Function Leaf(ByVal n As Long) As Long\nDebug.Print \"a\"\nLeaf = n + 1\n"
                                    "Leaf = Leaf + 1\nEnd Function\nSub Main\nDim i As Long\ni = Leaf(5)\n"
                                    "Debug.Print i\nEnd Sub";
    constexpr const char* kRecursion =
        "Function Steps(ByVal n As Long) As Long\nIf n > 0 Then\n"
        "Steps = Steps(n - 1) + 1\nIf Steps = 3 Then Debug.Print \"three\"\n"
        "Steps = Steps + 0\nEnd If\nEnd Function\nSub Main\nDebug.Print Steps(6)\nEnd Sub";
    constexpr const char* kLoop = "Sub Main\nDim i As Long, t As Long\nFor i = 1 To 30000000\n"
                                  "If i = 5 Then Debug.Print \"five\"\nt = (t + i) Mod 7\nNext\nEnd Sub";
    for (const Case& test :
         {Case{kStraight, 4, "i", "0&"}, Case{kStraight, 6, "i", "3&"}, Case{kCallee, 3, "n", "5&"},
          Case{kCallee, 4, "Leaf", "6&"}, Case{kRecursion, 5, "n", "3&"}, Case{kLoop, 5, "i", "5&"}}) {
        CAPTURE(test.program);
        CAPTURE(test.line);
        Host host;
        host.modules["m"] = test.program;
        bool set = false;
        host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call& call) {
            host.output += call.Text(1);
            if (!std::exchange(set, true)) CHECK(CU_ToggleBreakW(host, L"m", test.line));
        });
        CU_RunFileW(host, L"m");
        CHECK(CU_IsStopped(host));
        CHECK(CU_LineNum(host) == test.line);
        CHECK(Evaluate(host, test.local) == test.value);
        CHECK(CU_HaltAll(host));
    }
}

TEST_CASE("an endless loop over the elements of an array stops at a breakpoint that is set while it runs")
{
    constexpr const char* kProgram = "Sub Main\nDim f(1 To 1000) As Boolean, n(1 To 1000) As Integer, i As Long\nDo\n"
                                     "For i = 1 To 1000\nf(i) = Not f(i)\nn(i) = n(i) Xor i\nNext\nLoop\nEnd Sub";
    Host host;
    host.modules["m"] = kProgram;
    bool set = false;
    OnDoEvents(host, [&] {
        if (!std::exchange(set, true)) CHECK(CU_ToggleBreakW(host, L"m", 6));
    });
    CU_RunFileW(host, L"m");
    CHECK(CU_IsStopped(host));
    CHECK(CU_LineNum(host) == 6);
    CHECK(CU_HaltAll(host));
    CHECK(CU_IsIdle(host));
}

TEST_CASE("a poll in the middle of typed recursion sees each call's line, and the run goes on or ends there")
{
    constexpr const char* kProgram = "Function Fib(ByVal n As Long) As Long\nIf n < 2 Then\nFib = n\nElse\n"
                                     "Fib = Fib(n - 1) + Fib(n - 2)\nEnd If\nEnd Function\n"
                                     "Sub Main\nDebug.Print Fib(32)\nEnd Sub";
    Host host;
    bool halts = false;
    SUBCASE("on") {}
    SUBCASE("halted") { halts = true; }
    std::vector<std::string> callers;
    // A poll may come before the recursion is two calls deep: while the program compiles, or at Main's first step.
    OnDoEvents(host, [&] {
        if (!callers.empty() || Take(CU_CallersLineW(host, 2)).find("|Fib#") == std::string::npos) return;
        for (short depth = 0; depth < 3; ++depth) callers.push_back(Take(CU_CallersLineW(host, depth)));
        if (halts) CHECK_FALSE(CU_HaltAll(host));
    });
    CHECK(host.Run(kProgram) == (halts ? "" : " 2178309\n"));
    CHECK(CU_IsIdle(host));
    REQUIRE(callers.size() == 3);
    // The poll finds the innermost call after a statement of its body, as the nodes let the host in: the test of n,
    // which the register code's poll at the call's entry lets run first, or one after it; never at its header or its
    // End line. Its callers are at the statement that calls.
    CAPTURE(callers[0]);
    CHECK(std::set<std::string>{"Fib 2", "Fib 3", "Fib 4", "Fib 5", "Fib 6"}.contains(Where(callers[0])));
    for (size_t depth = 1; depth < callers.size(); ++depth) {
        CAPTURE(callers[depth]);
        CHECK(callers[depth].find("|Fib#  5] ") != std::string::npos);
    }
}

TEST_CASE(
    "a poll in the middle of untyped recursion, or of methods with parameters by reference, sees each call's line")
{
    constexpr const char* kUntyped = "Function Fib(ByVal n)\nDim a, b\nIf n < 2 Then\nFib = n\nElse\n"
                                     "a = Fib(n - 1)\nb = Fib(n - 2)\nFib = a + b\nEnd If\nEnd Function\n"
                                     "Sub Main\nDim r\nr = Fib(30)\nDebug.Print r\nEnd Sub";
    constexpr const char* kMethods = "'#Uses \"Counter.cls\"\nSub Main\nDim c As New Counter, k As Integer, t As Long\n"
                                     "c.Fib 30, t, k\nDebug.Print t; k\nEnd Sub";
    Host host;
    host.modules["Counter.cls"] =
        "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Counter\"\n"
        "Public Sub Fib(ByVal n As Long, t As Long, k As Integer)\nIf n < 2 Then\nt = t + n\n"
        "k = (k + 1) Mod 1000\nElse\nMe.Fib n - 1, t, k\nMe.Fib n - 2, t, k\nEnd If\nEnd Sub\n";
    bool halts = false, untyped = false;
    SUBCASE("untyped") { untyped = true; }
    SUBCASE("untyped, halted") { untyped = halts = true; }
    SUBCASE("methods") {}
    SUBCASE("methods, halted") { halts = true; }
    std::vector<std::string> callers;
    // A poll may come before the first call, while the run is young.
    OnDoEvents(host, [&] {
        if (!callers.empty() || Take(CU_CallersLineW(host, 0)).find("Fib#") == std::string::npos) return;
        for (short depth = 0; depth < 3; ++depth) callers.push_back(Take(CU_CallersLineW(host, depth)));
        if (halts) CHECK_FALSE(CU_HaltAll(host));
    });
    const std::string printed = halts ? "" : untyped ? " 832040\n" : " 832040 269\n";
    CHECK(host.Run(untyped ? kUntyped : kMethods) == printed);
    CHECK(CU_IsIdle(host));
    REQUIRE(callers.size() == 3);
    // Each caller that is a call of the procedure is at the statement that calls, and so is the innermost call of the
    // method past its header. The nodes begin an untyped call, whose Variant locals they tear down, as a frame that
    // waits to run, where the host may find it at its header.
    for (size_t depth = untyped ? 1 : 0; depth < callers.size() && !callers[depth].empty(); ++depth) {
        CAPTURE(callers[depth]);
        CHECK(callers[depth].find("Fib") != std::string::npos);
        CHECK(callers[depth].find("Sub Fib") == std::string::npos);
        CHECK(callers[depth].find("Function Fib") == std::string::npos);
    }
}

TEST_CASE("an overflow in a small typed Function deep in a recursion pauses there, with each caller at its call")
{
    // Grow's calls begin in the loop for plain numbers, and the ones that call go on there: the overflow comes as the
    // innermost of them multiplies after its call has returned, or in the one that calls no more.
    constexpr const char* kProgram = "Function Grow(ByVal n As Long, ByVal x As Long) As Long\nIf n = 0 Then\n"
                                     "Grow = x * 3\nElse\nGrow = Grow(n - 1, x) * 2\nEnd If\nEnd Function\n"
                                     "Sub Main\nDebug.Print Grow(5, 1)\nDebug.Print Grow(12, LIMIT)\nEnd Sub";
    struct Case {
        const char* x;
        long line;
        const char* n;
        short callers; ///< of Grow, below the innermost call
    };
    for (const Case& test : {Case{"400000", 5, "11&", 1}, Case{"800000000", 3, "0&", 12}}) {
        CAPTURE(test.x);
        std::string program = kProgram;
        program.replace(program.find("LIMIT"), 5, test.x);
        Host host;
        host.modules["m"] = program;
        CHECK(CU_RunFileW(host, L"m"));
        REQUIRE(host.errors.size() == 1);
        CHECK(host.errors[0].description.find("10062") != std::string::npos);
        CHECK(host.errors[0].line == test.line);
        CHECK(CU_IsStopped(host));
        CHECK(Evaluate(host, "n") == test.n);
        // Each caller below is a call of Grow at its call, and Main beneath them all.
        for (short depth = 1; depth <= test.callers; ++depth) {
            const std::string caller = Take(CU_CallersLineW(host, depth));
            CAPTURE(caller);
            CHECK(caller.find("|Grow#  5] ") != std::string::npos);
        }
        CHECK(Take(CU_CallersLineW(host, static_cast<short>(test.callers + 1))).find("|Main# 10] ") !=
              std::string::npos);
        CHECK(CU_HaltAll(host));
        CHECK(host.TakeOutput() == " 96\n");
        CHECK(CU_IsIdle(host));
    }
}

TEST_CASE("an error in a typed Function with texts pauses there with its texts, and the caller at its call")
{
    struct Case {
        const char* program;
        long line;
        const char* local;
        const char* text;
        const char* call;
    };
    // String locals of a Long Function, and a String Function given a text.
    constexpr const char* kLocals = "Function Cut(ByVal n As Long) As Long\nDim t As String, u As String\n"
                                    "t = String$(n, \"c\")\nu = t & \"!\"\nCut = Len(Mid$(u, n - 2))\n"
                                    "End Function\nSub Main\nDim i As Long, total As Long\nFor i = 6 To 1 Step -1\n"
                                    "total = total + Cut(i)\nNext\nDebug.Print total\nEnd Sub";
    constexpr const char* kGiven = "Function Cut(ByVal text As String, ByVal n As Long) As String\n"
                                   "Cut = \"<\" & text\nCut = Mid$(Cut, n - 2)\nEnd Function\nSub Main\n"
                                   "Dim i As Long, s As String\nFor i = 6 To 1 Step -1\n"
                                   "s = s & Cut(CStr(i * 11), i) & \"|\"\nNext\nDebug.Print s\nEnd Sub";
    for (const Case& test : {Case{kLocals, 5, "u", "\"cc!\"", "|Main# 10] "},
                             Case{kGiven, 3, "text", "\"22\"", "|Main#  8] s$ = s$ & Cut$("}}) {
        CAPTURE(test.program);
        Host host;
        host.modules["m"] = test.program;
        CHECK(CU_RunFileW(host, L"m"));
        REQUIRE(host.errors.size() == 1);
        CHECK(host.errors[0].description.find("10619") != std::string::npos);
        CHECK(host.errors[0].line == test.line);
        CHECK(CU_IsStopped(host));
        CHECK(Evaluate(host, "n") == "2&");
        CHECK(Evaluate(host, test.local) == test.text);
        CHECK(Take(CU_CallersLineW(host, 1)).find(test.call) != std::string::npos);
        CHECK(CU_HaltAll(host));
        CHECK(host.TakeOutput() == "");
        CHECK(CU_IsIdle(host));
    }
}

TEST_CASE("a breakpoint that is set in a method while typed code calls it stops it there")
{
    Host host;
    host.modules["Doubler.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Doubler\"\n"
                                  "Public Function Twice(ByVal n As Long) As Long\nTwice = n * 2\nEnd Function\n";
    host.modules["m"] =
        "'#Uses \"Doubler.cls\"\nSub Main\nDim d As New Doubler, i As Long, total As Long\n"
        "For i = 1 To 20000000\ntotal = (total + d.Twice(i)) Mod 7\nNext\nDebug.Print \"done\"\nEnd Sub";
    bool set = false;
    OnDoEvents(host, [&] {
        if (!std::exchange(set, true)) CHECK(CU_ToggleBreakW(host, L"Doubler.cls", 2));
    });
    CU_RunFileW(host, L"m");
    CHECK(CU_IsStopped(host));
    // The host names the line inside the class's code, and is told it within the file.
    CHECK(CU_LineNum(host) == 6);
    CHECK(Evaluate(host, "n") != "");
    CHECK(CU_HaltAll(host));
    CHECK(host.TakeOutput() == "");
}

TEST_CASE("with DoEvents off the host is never polled")
{
    Host host;
    OnDoEvents(host, [] { FAIL_CHECK("polled"); });
    CU_DoEventsPut(host, VARIANT_FALSE);
    CHECK(host.Run("Sub Main\nt = Timer\nDo While Abs(Timer - t) < 0.3\nLoop\nDebug.Print \"done\"\nEnd Sub") ==
          "done\n");
}

TEST_CASE("an untrapped error pauses the run with its locals, until it is ended or moved on")
{
    Host host;
    host.modules["m"] = "Sub Main\nDim n As Integer\nn = 41\nn = CVar(\"x\")\nDebug.Print \"after\"\nEnd Sub";
    CHECK(CU_RunFileW(host, L"m"));
    CHECK(TakeCourse(host) == "Begin ErrorLog Errors Pause");
    REQUIRE(host.errors.size() == 1);
    CHECK(host.errors[0].description == "(10080) Type mismatch.");
    CHECK(host.errors[0].module == "m");
    CHECK(host.errors[0].line == 4);
    CHECK(host.errors[0].lineText == "n% = CVar(\"x\")");
    CHECK(host.errors[0].offset == -1);
    CHECK(CU_IsStopped(host));
    CHECK(Evaluate(host, "n") == "41%");

    CHECK_FALSE(CU_Continue(host));
    CHECK(host.errors.size() == 2);
    CHECK_FALSE(CU_RunThisW(host, L"Debug.Print 1"));

    SUBCASE("ended") { CHECK(CU_HaltAll(host)); }
    SUBCASE("moved on")
    {
        CU_LineNumPut(host, 5);
        CU_PausedPut(host, VARIANT_FALSE);
        CHECK(host.TakeOutput() == "after\n");
    }
    CHECK(CU_IsIdle(host));
}

TEST_CASE("Step runs one statement and passes over lines that do nothing")
{
    Host host;
    host.modules["m"] = "Sub Main\nDebug.Print \"a\"\n' note\n\nDebug.Print \"b\"\nEnd Sub";
    REQUIRE(CU_StartW(host, L"m"));
    CHECK_FALSE(CU_Run(host, -2));
    for (const long line : {1, 2}) {
        CHECK(CU_Step(host));
        CHECK(CU_LineNum(host) == line);
    }
    CHECK(host.TakeOutput() == "");
    CHECK(CU_Step(host));
    CHECK(CU_LineNum(host) == 5);
    CHECK(host.TakeOutput() == "a\n");
    CU_Run(host, -1);
    CHECK(host.TakeOutput().starts_with("b\n"));
    CHECK(CU_IsIdle(host));
}

TEST_CASE("a macro that is run over a paused one leaves that one paused, and Halt ends only the inner one")
{
    Host host;
    CHECK(host.Run("Sub Main\nStop\nDebug.Print \"outer\"\nEnd Sub") == "");
    host.modules["inner"] = "Dim n As Long\nSub Main\nDebug.Print Command\nIf Command = \"wait\" Then Stop\nEnd Sub";
    CHECK(CU_RunFileW(host, L"inner  go on"));
    CHECK(host.TakeOutput() == "go on\n");
    CHECK(CU_IsStopped(host));
    CHECK(CU_StackDepth(host) == 1);

    CU_RunFileW(host, L"\"inner\" wait");
    CHECK(CU_StackDepth(host) == 2);
    CHECK(CU_Halt(host));
    CHECK(CU_StackDepth(host) == 1);
    CU_PausedPut(host, VARIANT_FALSE);
    CHECK(host.TakeOutput() == "wait\nouter\n");
}

TEST_CASE("the host can end a run while it is told of its beginning")
{
    Host host;
    host.onNotify = [&](int code) {
        if (code == KV_NOTIFY_BEGIN) CU_HaltAll(host);
    };
    CHECK(host.Run("Sub Main\nDebug.Print 1\nEnd Sub") == "");
    CHECK(CU_IsIdle(host));
    host.onNotify = nullptr;
    CHECK(host.Run("Sub Main\nDebug.Print \"again\"\nEnd Sub") == "again\n");
}

TEST_CASE("two code units of one thread take turns, and the one that is left runs on")
{
    Host first, second;
    int firstPolls = 0, secondPolls = 0;
    second.modules["m"] = kEndlessLoop;
    OnDoEvents(first, [&] {
        if (++firstPolls == 1) CHECK(CU_RunFileW(second, L"m"));
        if (secondPolls > 0) CU_HaltAll(first);
    });
    OnDoEvents(second, [&] {
        ++secondPolls;
        if (CU_IsIdle(first)) CU_HaltAll(second);
    });
    first.Run(kEndlessLoop);
    CHECK(firstPolls >= 2);
    CHECK(secondPolls >= 2);
    CHECK(CU_IsIdle(first));
    CHECK(CU_IsIdle(second));
}

TEST_CASE("the host may release a code unit from inside its run")
{
    _CodeUnit* unit = CU_CreateCodeUnitW(L"");
    const auto callback = kvb::MakeCom<ScriptedObject>();
    int prints = 0;
    callback->Define(L"DebugPrint", [&](ScriptedObject::Call&) {
        if (++prints == 1) unit->Release();
    });
    CU_SetCallBack(unit, callback.Get());
    CHECK(CU_RunThisW(unit, L"Debug.Print 1: Debug.Print 2"));
    CHECK(prints >= 2);
    CHECK(ReferenceCountOf(callback.Get()) == 1);
}

TEST_CASE("HaltAll inside a procedure that the engine has called ends the macro around it too")
{
    for (const std::string statement :
         {"x = Eval(\"Spin()\")", "x = Eval(\"Eval(\"\"Spin()\"\")\")", "Set x = New Slow: Set x = Nothing"}) {
        Host host;
        host.modules["Slow.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Slow\"\n"
                                   "Private Sub Class_Terminate\nDebug.Print \"in\"\nDo\nLoop\nEnd Sub";
        OnDoEvents(host, [&] {
            if (!host.output.empty()) CU_HaltAll(host);
        });
        const std::string output =
            host.Run("'#Uses \"Slow.cls\"\nFunction Spin\nDebug.Print \"in\"\nDo\nLoop\nEnd Function\n"
                     "Sub Main\nOn Error Resume Next\n" +
                     statement + "\nDebug.Print \"went on\"\nEnd Sub");
        CHECK_MESSAGE(output == "in\n", statement);
        CHECK(CU_IsIdle(host));
    }
}

TEST_CASE("what the host does from inside a notification does not derail the run")
{
    Host host;
    const auto once = [&](int wanted, std::function<void()> action) {
        host.onNotify = [wanted, action, done = false](int code) mutable {
            if (code == wanted && !std::exchange(done, true)) action();
        };
    };
    SUBCASE("a jump that is put off does not cancel the halt on an error")
    {
        once(KV_NOTIFY_ERRORS, [&] { CU_StackDepthPut(host, 1); });
        CHECK(host.Run("Sub Main\nError 5\nDebug.Print \"went on\"\nEnd Sub") == "");
        CHECK(CU_IsStopped(host));
    }
    SUBCASE("a procedure that is called while an error is logged can end")
    {
        once(KV_NOTIFY_ERROR_LOG, [&] { Evaluate(host, "Call Quit"); });
        host.Run("Sub Quit\nEnd\nEnd Sub\nSub Main\nError 5\nEnd Sub");
        CHECK(CU_IsStopped(host));
    }
    SUBCASE("running on inside an evaluation does not run the macro below it")
    {
        host.Run("Sub Inner\nStop\nDebug.Print \"inner\"\nEnd Sub\nSub Main\nStop\nDebug.Print \"outer\"\nEnd Sub");
        once(KV_NOTIFY_PAUSE, [&] { CU_PausedPut(host, VARIANT_FALSE); });
        Evaluate(host, "Call Inner");
        CHECK(host.TakeOutput() == "inner\n");
        CHECK(CU_StackDepth(host) == 1);
    }
    SUBCASE("nor does running on when the evaluation's call is over")
    {
        host.Run("Function F\nF = 1\nEnd Function\nSub Main\nStop\nDebug.Print \"outer\"\nEnd Sub");
        once(KV_NOTIFY_PAUSE, [&] { CU_PausedPut(host, VARIANT_FALSE); });
        CHECK(Evaluate(host, "F() + 1") == "2&");
        CHECK(host.TakeOutput() == "");
    }
    SUBCASE("a module that is unloaded as its call begins lasts until the call ends")
    {
        host.modules["lib"] = "Public Function F\nF = 1\nEnd Function";
        CU_LoadW(host, L"lib");
        once(KV_NOTIFY_BEGIN, [&] { CU_UnloadW(host, L"lib"); });
        CHECK(Evaluate(host, "F()") == "1&");
        CHECK_FALSE(CU_IsMacroW(host, L"lib"));
    }
    SUBCASE("a start that waits for a run goes with that run")
    {
        host.modules["late"] = "Sub Main\nDebug.Print \"late\"\nEnd Sub";
        once(KV_NOTIFY_BEGIN, [&] {
            CU_StartW(host, L"late");
            CU_HaltAll(host);
        });
        CHECK(host.Run("Sub Main\nEnd Sub") == "");
        CHECK(host.Run("Sub Main\nEnd Sub") == "");
        CHECK_FALSE(CU_IsMacroW(host, L"late"));
    }
    host.onNotify = nullptr;
}

TEST_CASE("a typed loop without calls still yields about ten times a second, and HaltAll ends it")
{
    // In Main, and in a procedure that Main calls, each spinning on typed arithmetic alone; a loop of calls on a
    // class instance; and For loops, one with an empty body.
    constexpr const char* kSpinners[] = {
        "Sub Main\nDim i As Long, x As Double\nDo\ni = (i + 1) And 1023\nx = x * 0.5 + i\nLoop\nEnd Sub\n",
        "Sub Spin(ByVal n As Long)\nDim i As Long\nWhile n > 0\ni = (i Xor n) + 1\nIf i > 100000 Then i = 0\nWend\n"
        "End Sub\nSub Main\nSpin 3\nEnd Sub\n",
        "'#Uses \"Wheel.cls\"\nSub Main\nDim w As New Wheel\nDo\nw.Turn 3\nLoop While w.Position >= 0\nEnd Sub\n",
        "Sub Main\nDim i As Long, n As Long\nFor i = 1 To 2000000000 Step 2\nn = n Xor i\nNext\nEnd Sub\n",
        "Sub Main\nDim i As Long\nFor i = 1 To 2000000000\nNext\nEnd Sub\n"};
    constexpr uint64_t kLongestGap = 500; // five times the period of 100 ms
    // The period is kept by a timer's thread, which a machine busy with other work may wake late once; the spinning
    // run burns processor time all the while. A loop that did not look for the poll would be late every time.
    constexpr uint64_t kLateTimer = 5000;
    for (const char* spinner : kSpinners) {
        const std::string text = spinner; // a failure names the spinner, not its address
        CAPTURE(text);
        Host host;
        host.modules["Wheel.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Wheel\"\n"
                                    "Private at As Long\nPublic Sub Turn(ByVal n As Long)\nat = (at + n) And 1023\n"
                                    "End Sub\nPublic Property Get Position() As Long\nPosition = at\nEnd Property\n";
        int polls = 0;
        // By processor time: a machine busy with other work lengthens the clock's gaps, not the work between polls.
        uint64_t last = test::ProcessorMilliseconds();
        std::vector<uint64_t> gaps;
        OnDoEvents(host, [&] {
            gaps.push_back(test::ProcessorMilliseconds() - last);
            last = test::ProcessorMilliseconds();
            if (++polls == 5) CHECK_FALSE(CU_HaltAll(host));
        });
        host.Run(spinner);
        CHECK(polls == 5);
        std::ranges::sort(gaps);
        REQUIRE(gaps.size() == 5);
        std::string sortedGaps;
        for (uint64_t gap : gaps) sortedGaps += std::to_string(gap) + " ";
        CAPTURE(sortedGaps);
        CHECK(gaps[3] < kLongestGap);
        CHECK(gaps[4] < kLateTimer);
        CHECK(CU_IsIdle(host));
        CHECK(host.errors.empty());
    }
}

TEST_CASE("a pause, a halt or a breakpoint asked for at the host's poll finds the run as the nodes leave it")
{
    // A loop without calls, and loops of a small typed Function, of one that is not so small, of a method, of calls
    // nested in arguments, of two untyped calls in one operator, of a Declare, over a parameter's records, in a With
    // block and of a Function that is given a text and gives one.
    constexpr const char* kLoop = "Sub Main\nDim i As Long, x As Long\nDo\ni = (i + 1) And 1023\nx = x Xor i\nLoop\n"
                                  "End Sub";
    constexpr const char* kCalls = "Function Twice(ByVal n As Long) As Long\nTwice = BODY\nEnd Function\nSub Main\n"
                                   "Dim i As Long, total As Long\nFor i = 1 To 2000000000\n"
                                   "total = (total + Twice(i)) Mod 7\nNext\nEnd Sub";
    // Calls nested in the arguments of calls, beside an element and a local read after them.
    constexpr const char* kNested =
        "Function Twice(ByVal n As Long) As Long\nTwice = n * 2\nEnd Function\n"
        "Sub Main\nDim i As Long, total As Long, w(7) As Long\n"
        "For i = 1 To 2000000000\n"
        "total = Twice(Twice(w(i And 7)) Mod 5 + Twice(total)) Mod 7 + total\nNext\nEnd Sub";
    constexpr const char* kUntyped = "Function Mix(a, b)\nMix = (a * 31 + b) Mod 65521\nEnd Function\nSub Main\n"
                                     "Dim i As Long, s, k, t\ns = 7: k = 3\nFor i = 1 To 2000000000\n"
                                     "t = Mix(s, k) + Mix(k, t)\nNext\nEnd Sub";
    // A function of a DLL, which the host's poll never comes inside.
    constexpr const char* kDeclared =
        "Declare Function MulDiv Lib \"kernel32\" (ByVal a As Long, ByVal b As Long, ByVal c As Long) As Long\n"
        "Sub Main\nDim i As Long, total As Long\nFor i = 1 To 2000000000\ntotal = (total + MulDiv(i, 3, 2)) Mod 7\n"
        "Next\nEnd Sub";
    constexpr const char* kMethods =
        "'#Uses \"Doubler.cls\"\nSub Main\nDim d As New Doubler, i As Long, total As Long\n"
        "For i = 1 To 2000000000\ntotal = (total + d.Twice(i)) Mod 7\nNext\nEnd Sub";
    // A loop over the fields of records in an array that a procedure is given.
    constexpr const char* kLent = "Type Entry\nCount As Long\nMark As Byte\nEnd Type\nSub Walk(list() As Entry)\n"
                                  "Dim i As Long\nDo\ni = (i + 1) And 7\nlist(i).Count = list(i).Count + list(i).Mark\n"
                                  "list(i).Mark = list(i).Mark Xor 1\nLoop\nEnd Sub\n"
                                  "Sub Main\nDim list(7) As Entry\nWalk list\nEnd Sub";
    // A loop over the fields of a record by reference that a With block keeps.
    constexpr const char* kWith = "Type Account\nCount As Long\nTotal As Currency\nEnd Type\nSub Walk(u As Account)\n"
                                  "Dim i As Long\nWith u\nDo\ni = (i + 1) And 7\n.Count = .Count Xor i\n"
                                  ".Total = .Total + 1\nLoop\nEnd With\nEnd Sub\n"
                                  "Sub Main\nDim a As Account\nWalk a\nEnd Sub";
    constexpr const char* kTexts = "Function Pad(ByVal text As String, ByVal n As Long) As String\n"
                                   "Pad = Right$(Space$(n) & text, n)\nEnd Function\nSub Main\n"
                                   "Dim i As Long, s As String\nFor i = 1 To 2000000000\n"
                                   "s = Pad(CStr(i And 7), 3) & \"x\"\nNext\nEnd Sub";
    // Each pause as "where the run stands -> where a step into leaves it". The host comes in only after a statement:
    // the line where the run stands has run, unless a jump back has led to it (the Do line); a typed call is never
    // found at its header.
    const std::vector<std::string> kCallPauses = {"Twice 2 < Main 7 -> Main 8", "Main 7 -> Main 6",
                                                  "Main 6 -> Twice 1 < Main 7"};
    struct Case {
        std::string program;
        std::vector<std::string> pauses;
        long breakLine;   ///< of a breakpoint set at the poll
        const char* stop; ///< where the run stops at it, before the line runs
    };
    const auto calls = [&](const char* body) {
        std::string program = kCalls;
        return program.replace(program.find("BODY"), 4, body);
    };
    const Case cases[] = {
        {kLoop,
         {"Main 3 -> Main 4", "Main 3 -> Main 5", "Main 4 -> Main 6", "Main 5 -> Main 3"},
         5,
         "Main 5 -> Main 6"},
        {calls("n * 2"), kCallPauses, 2, "Twice 2 < Main 7 -> Twice 3 < Main 7"},
        {calls("(n Mod 5) * 2"), kCallPauses, 7, "Main 7 -> Twice 1 < Main 7"},
        {kMethods,
         {"Doubler.Twice 6 < Main 5 -> Main 6", "Main 5 -> Main 4", "Main 4 -> Doubler.Twice 5 < Main 5"},
         5,
         "Main 5 -> Doubler.Twice 5 < Main 5"},
        {kNested,
         {"Twice 2 < Main 7 -> Main 8", "Twice 2 < Main 7 -> Twice 1 < Main 7", "Main 7 -> Main 6",
          "Main 6 -> Twice 1 < Main 7"},
         2,
         "Twice 2 < Main 7 -> Twice 3 < Main 7"},
        // The nodes may be found at an untyped call's header, the register code there or past it.
        {kUntyped,
         {"Mix 2 < Main 8 -> Main 9", "Mix 2 < Main 8 -> Mix 1 < Main 8", "Mix 1 < Main 8 -> Mix 2 < Main 8",
          "Main 8 -> Main 9", "Main 8 -> Main 7", "Main 8 -> Mix 1 < Main 8", "Main 7 -> Mix 1 < Main 8"},
         2,
         "Mix 2 < Main 8 -> Mix 3 < Main 8"},
        {kDeclared, {"Main 4 -> Main 6", "Main 5 -> Main 4"}, 5, "Main 5 -> Main 6"},
        {kLent,
         {"Walk 7 < Main 15 -> Walk 8 < Main 15", "Walk 7 < Main 15 -> Walk 9 < Main 15",
          "Walk 8 < Main 15 -> Walk 10 < Main 15", "Walk 9 < Main 15 -> Walk 11 < Main 15",
          "Walk 10 < Main 15 -> Walk 7 < Main 15"},
         10,
         "Walk 10 < Main 15 -> Walk 11 < Main 15"},
        {kWith,
         {"Walk 8 < Main 17 -> Walk 9 < Main 17", "Walk 8 < Main 17 -> Walk 10 < Main 17",
          "Walk 9 < Main 17 -> Walk 11 < Main 17", "Walk 10 < Main 17 -> Walk 12 < Main 17",
          "Walk 11 < Main 17 -> Walk 8 < Main 17"},
         11,
         "Walk 11 < Main 17 -> Walk 12 < Main 17"},
        {kTexts,
         {"Pad 2 < Main 7 -> Main 8", "Main 7 -> Main 6", "Main 6 -> Pad 1 < Main 7"},
         2,
         "Pad 2 < Main 7 -> Pad 3 < Main 7"}};
    for (const Case& test : cases) {
        CAPTURE(test.program);
        for (const std::string action : {"pause", "pause", "halt", "break"}) {
            CAPTURE(action);
            Host host;
            host.modules["m"] = test.program;
            host.modules["Doubler.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Doubler\"\n"
                                          "Public Function Twice(ByVal n As Long) As Long\nTwice = n * 2\n"
                                          "End Function\n";
            int polls = 0;
            // Past the first polls, which may come while the program compiles or as Main begins.
            OnDoEvents(host, [&] {
                if (++polls != 3) return;
                if (action == "pause") CU_Stop(host);
                if (action == "halt") CHECK_FALSE(CU_HaltAll(host));
                if (action == "break") CHECK(CU_ToggleBreakW(host, L"m", test.breakLine));
            });
            CU_RunFileW(host, L"m");
            if (action == "halt") {
                CHECK(CU_IsIdle(host));
                CHECK(host.errors.empty());
                continue;
            }
            REQUIRE(CU_IsStopped(host));
            std::string pause = Stack(host);
            Ask(host, "into \"m\"");
            pause += " -> " + Stack(host);
            CAPTURE(pause);
            if (action == "pause")
                CHECK(std::find(test.pauses.begin(), test.pauses.end(), pause) != test.pauses.end());
            else
                CHECK(pause == test.stop);
            CHECK(CU_HaltAll(host));
        }
    }
}
