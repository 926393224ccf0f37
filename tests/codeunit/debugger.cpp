// The debugger's text protocol.
#include "driving.h"

#include <cstring>

using namespace test;

namespace {

// The tests refer to these lines by number, counted from 1: the calls are on 4 and 5, the print on
// 6, and Add runs from 8 to 12 with its statements on 10 and 11. Undisturbed, total goes from 1 to
// 3 to 6. Any line added here shifts the numbers below.
constexpr const char* kProgram = R"(Sub Main
    Dim total As Long
    total = 1
    Add total, 2
    Add total, 3
    Debug.Print "total" & total
End Sub
Sub Add(sum As Long, ByVal n As Long)
    Dim old As Long
    old = sum
    sum = old + n
End Sub
)";

struct Session : Host {
    Session() { modules["m"] = kProgram; }

    /// The line at which the command leaves the run.
    long LineAfter(std::string_view command)
    {
        Ask(*this, command);
        // 0 means that the command didn't end in a pause, as when the run has finished.
        return CU_IsStopped(*this) ? CU_LineNum(*this) : 0;
    }
};

} // namespace

TEST_CASE("a debugging session")
{
    Session host;
    CHECK(Ask(host, "break \"m\" 11 1") == "!break \"m\" 11 1\nLineNum=11\nOnOff=1\n");
    CHECK(Ask(host, "?breaks \"m\"") == "!breaks \"m\"\nm|11\n");
    CHECK(host.LineAfter("run \"m\"") == 11);
    CHECK(Ask(host, "?stack -1") == "!stack -1\n1: [m|m|Add# 11] sum& = old& + n&\n2: [m|m|Main#  4] Add total&, 2&\n");
    CHECK(Ask(host, "?stack") == "!stack \n");
    CHECK(Ask(host, "?GET old + n") == "!get old + n\nExpr=old + n\nValue=3&\n");
    // A request line can name a frame, and here 1 is Main and 2 is Add, counted from the outermost
    // call. An old value after the arrow is ignored and replaced, a faulty expression gives its
    // error in place of a value, and a last line without a line break is dropped.
    CHECK(Ask(host, "?watch\r\nn\r\n1: total -> stale\r\nnope\r\nno line end") ==
          "!watch\n2: n -> 2&\n1: total -> 1&\n2: nope -> ((10537) Expecting a factor.)\n");
    CHECK(Ask(host, "?state \"m\"") == "!state \"m\"\nMacroActive=1\nMacroLoaded=1\nDesignMode=1\nDesignModeVisible=0\n"
                                       "EventMode=0\nEventModeLoaded=0\nIsActive=0\nIsIdle=0\nIsStopped=1\nDepth=2\n"
                                       "Paused=1\nRunning=1\n");
    CHECK(Ask(host, "?loaded") == "!loaded\nm|m\n");

    CHECK(Ask(host, "break 11 -1 \"m\"") == "!break 11 -1 \"m\"\nLineNum=11\nOnOff=-1\n");
    CHECK(host.LineAfter("out \"m\"") == 5);
    CHECK(host.LineAfter("into \"m\"") == 8);
    CHECK(Ask(host, "?let {1} total = 100") == "!let {1} total = 100\n");
    CHECK(host.LineAfter("over \"m\"") == 10);
    CHECK(host.LineAfter("to \"m\" 6") == 6);
    CHECK(host.LineAfter("jump \"m\" 5") == 5);
    CHECK(host.LineAfter("over \"m\"") == 6);
    CHECK(host.LineAfter("run \"m\"") == 0);
    CHECK(host.TakeOutput() == "total106\n");
    CHECK(Ask(host, "?breaks \"m\"") == "!breaks \"m\"\n");
}

TEST_CASE("a breakpoint on the first statement stops a run, and is passed when the run goes on")
{
    Session host;
    CHECK(CU_ToggleBreakW(host, L"m", 3));
    CHECK(CU_BreakLineNumW(host, L"m", 0) == 3);
    CHECK(host.LineAfter("run \"m\"") == 3);
    // Going on from a breakpoint must not stop at it again before its statement has run.
    CHECK(host.LineAfter("run \"m\"") == 0);
    CHECK(Ask(host, "clearall") == "!breaks");
    CHECK(CU_BreakLineNumW(host, L"m", 0) == 0);
}

TEST_CASE("a breakpoint on a procedure's header or End line stops a free run there")
{
    for (const long line : {8L, 12L}) {
        CAPTURE(line);
        Session host;
        CHECK(CU_ToggleBreakW(host, L"m", line));
        CHECK(host.LineAfter("run \"m\"") == line);
        // Depth 2 shows that both lines belong to the called procedure: its frame already exists
        // on the header and still exists on End Sub.
        CHECK(CU_StackDepth(host) == 2);
        // Add is called twice, so the same line stops a second time.
        CHECK(host.LineAfter("run \"m\"") == line);
        CHECK(Ask(host, "clearall") == "!breaks");
        CHECK(host.LineAfter("run \"m\"") == 0);
        CHECK(host.TakeOutput() == "total6\n");
    }
}

TEST_CASE("out and jump leave a call alike, whether or not its teardown is waited for")
{
    // A String local makes the call one whose teardown is waited for; a Long one does not.
    for (const std::string local : {"Dim old As Long", "Dim old As Long, note As String"}) {
        CAPTURE(local);
        Session host;
        std::string program = kProgram;
        // 15 is the length of the text replaced. The line count stays the same, so the line
        // numbers hold for both variants.
        program.replace(program.find("Dim old As Long"), 15, local);
        host.modules["m"] = program;
        CHECK(host.LineAfter("to \"m\" 11") == 11);
        CHECK(CU_StackDepth(host) == 2);
        CHECK(host.LineAfter("out \"m\"") == 5);
        CHECK(CU_StackDepth(host) == 1);
        CHECK(host.LineAfter("to \"m\" 11") == 11);
        CHECK(host.LineAfter("jump \"m\" 6 1") == 6);
        CHECK(CU_StackDepth(host) == 1);
        CHECK(host.LineAfter("run \"m\"") == 0);
        CHECK(CU_IsIdle(host));
        CHECK(host.TakeOutput() == "total3\n");
    }
}

TEST_CASE("out of a call made inside a block If stops at its End If, and over goes on line by line")
{
    constexpr const char* kBlock = R"(Function Probe(ByVal x As Long) As Long
    Probe = x
    Stop
End Function
Sub Main
    Dim r As Long, i As Long
    For i = 1 To 2
        If i > 0 Then
            r = Probe(i)
        End If
        r = r + 1
    Next
    Debug.Print r
End Sub
)";
    constexpr const char* kRecursion = R"(Function Probe(ByVal x As Long) As Long
    Probe = x
    Stop
End Function
Function Grow(ByVal n As Long, ByVal x As Long) As Long
    If n = 0 Then
        Grow = x
    ElseIf n = 1 Then
        Grow = Probe(x)
    Else
        Grow = n
        Grow = Grow(n - 1, x)
    End If
End Function
Sub Main
    Debug.Print Grow(4, 1)
End Sub
)";
    // The lines are the expected stops: first the Stop statement, then where out arrives, then one
    // for each over.
    struct Case {
        const char* program;
        const char* lines;
    };
    for (const Case& test : {Case{kBlock, "3 10 11 12"}, Case{kRecursion, "3 10 14 13 14 13"}}) {
        CAPTURE(test.program);
        Session host;
        host.modules["m"] = test.program;
        CU_RunFileW(host, L"m");
        std::string lines = std::to_string(CU_LineNum(host));
        lines += " " + std::to_string(host.LineAfter("out \"m\""));
        while (lines.size() < std::strlen(test.lines)) lines += " " + std::to_string(host.LineAfter("over \"m\""));
        CHECK(lines == test.lines);
        // The macro is still paused here and has to be ended before the host goes.
        CU_HaltAll(host);
    }
}

TEST_CASE("a call that runs freely is still a frame that the debugger sees, and passes a new breakpoint in it")
{
    Session host;
    std::string program = kProgram;
    program.insert(program.find("    sum = old + n"), "    If n = 3 Then Stop\n");
    host.modules["m"] = program;
    CHECK(host.LineAfter("run \"m\"") == 11);
    CHECK(Ask(host, "?stack -1") ==
          "!stack -1\n1: [m|m|Add# 11] If n& = 3& Then Stop \n2: [m|m|Main#  5] Add total&, 3&\n");
    CHECK(host.LineAfter("over \"m\"") == 12);
    CHECK(host.LineAfter("run \"m\"") == 0);
    CHECK(host.TakeOutput() == "total6\n");

    // Paused between the two calls, after the first has run freely.
    CHECK(CU_ToggleBreakW(host, L"m", 5));
    CHECK(host.LineAfter("run \"m\"") == 5);
    // Set while Main is paused before its second call. The breakpoint has to work in Add even
    // though the first call has already run without it.
    CHECK(CU_ToggleBreakW(host, L"m", 10));
    CHECK(host.LineAfter("run \"m\"") == 10);
    CHECK(Ask(host, "?stack -1") == "!stack -1\n1: [m|m|Add# 10] old& = sum&\n2: [m|m|Main#  5] Add total&, 3&\n");
    CHECK(Ask(host, "clearall") == "!breaks");
    CHECK(host.LineAfter("run \"m\"") == 11);
    CHECK(host.LineAfter("run \"m\"") == 0);
}

TEST_CASE("an assignment to a parameter by reference, stopped in a call that ran freely, reaches the caller")
{
    Session host;
    std::string program = kProgram;
    // The last End Sub is that of Add, so the stop comes after the sum: 3 + 3 has already given 6
    // when 50 is put in its place.
    program.insert(program.rfind("End Sub"), "    If n = 3 Then Stop\n");
    host.modules["m"] = program;
    CHECK(host.LineAfter("run \"m\"") == 12);
    CHECK(Ask(host, "?GET sum") == "!get sum\nExpr=sum\nValue=6&\n");
    CHECK(Ask(host, "?let sum = 50") == "!let sum = 50\n");
    CHECK(host.LineAfter("run \"m\"") == 0);
    CHECK(host.TakeOutput() == "total50\n");
}

TEST_CASE("jump can abandon procedures, and end abandons all")
{
    Session host;
    CHECK(host.LineAfter("to \"m\" 11") == 11);
    CHECK(host.LineAfter("jump \"m\" 6 1") == 6);
    CHECK(CU_StackDepth(host) == 1);
    CHECK(host.LineAfter("end \"m\"") == 0);
    CHECK(CU_IsIdle(host));
    CHECK(host.TakeOutput() == "");
}

TEST_CASE("values and errors keep the lines of a reply intact")
{
    Host host;
    // The Stop keeps the macro paused, so that a and i exist for the expressions below.
    host.Run("Sub Main\nDim a(1) As String, i\nStop\nEnd Sub");
    // A long value is cut to 200 characters: the opening quote, 196 letters and three dots. The
    // closing quote is lost with the rest.
    CHECK(Ask(host, "?getq String(300, \"x\")").ends_with("\nValue=\"" + std::string(196, 'x') + "...\n"));
    // The assignment is the first equals sign outside the parentheses, not the one that compares i
    // with 0. The empty i equals 0, True is -1, and Abs makes it 1, so a(1) is set.
    CHECK(Ask(host, "?let a(Abs(i = 0)) = \"=\"") == "!let a(Abs(i = 0)) = \"=\"\n");
    CHECK(Evaluate(host, "a(1)") == "\"=\"");
    CHECK(Ask(host, "?get 1 +").starts_with("!get 1 +\nExpr=1 +\nNumber=10537\nDesc=(10537) Expecting a factor.\n"));
    CHECK(Ask(host, "?call Nope").starts_with("!let Nope\nNumber="));
    CHECK(Ask(host, "?get").starts_with("!get \nExpr=\nNumber="));
    // The replies to these are not compared. What counts is that the code unit still evaluates an
    // expression afterwards.
    for (const char* malformed :
         {"nonsense", "?get {", "?let =", "break", "jump \"", "to -5 \"", "?read", "?watch\r\n:\r\n"})
        Ask(host, malformed);
    CHECK(Evaluate(host, "1 + 1") == "2&");
}

TEST_CASE("a remote debugger can read modules and list folders")
{
    Session host;
    CHECK(Ask(host, "?read \"m\"") == std::string("!read \"m\"\nCaption=m\nData=") + kProgram);
    CHECK(Ask(host, "?read \"none\"") == "!read \"none\"\n");
    CHECK(Ask(host, "?attach x").ends_with("DesignModeVisible=0\nEventMode=0\nHoverEvaluation=1\nFileName=\n"));

    // The part after the bar filters by extension. The reply gives the folder with a closing
    // backslash and lists the parent folder too.
    const std::string listing = Ask(host, "?opendialog \"C:\\windows|ini\"");
    CHECK(listing.starts_with("!opendialog \"C:\\windows\\\"\n"));
    CHECK(listing.find("C:\\windows\\win.ini|win.ini\n") != listing.npos);
    CHECK(listing.find(".exe") == listing.npos);
    CHECK(listing.find("\nC:\\\n") != listing.npos);
}

TEST_CASE("a synchronized code unit runs another thread's commands in order, and tells its notifications as texts")
{
    constexpr long kSetSynchronized = 17;
    Session host;
    Worker([&] {
        // Until the unit is synchronized, a command from another thread is refused at once.
        CHECK(host.unit->Action(Bstr(L"?loaded").Get(), 0) == RPC_E_WRONG_THREAD);
        CU_Special(host, kSetSynchronized, 1);
        for (const wchar_t* command : {L"into \"m\"", L"?get total", L"run \"m\""}) CU_ActionW(host, command, 1);
    });
    // The commands have been accepted but not run: that happens on this thread, once it pumps
    // messages.
    CHECK(host.replies.empty());
    REQUIRE(PumpUntil([&] { return !host.replies.empty() && host.replies.back() == "!notify_End"; }));

    std::string told;
    // Keeps the first word of each reply, up to a blank or a line break, so that the order can be
    // compared without the details.
    for (const std::string& reply : host.replies) told += reply.substr(0, reply.find_first_of(" \r")) + " ";
    // The read of total falls between Pause and Resume, which shows that each command waited for
    // the one before it.
    CHECK(told == "!notify_Begin !notify_MacroBegin !notify_Pause !get !notify_Resume !notify_debugprint "
                  "!notify_MacroEnd !notify_End ");
}
