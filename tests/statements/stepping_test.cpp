// Statements under the debugger: breakpoints, single steps, and setting the next line.
#include "tests/support/host.h"

#include <doctest.h>

namespace {

using Lines = std::vector<long>;

class Debuggee : public test::Host {
public:
    Debuggee(const char* source, const Lines& breakpoints)
    {
        modules["main"] = source;
        for (long line : breakpoints) CU_ToggleBreakW(*this, L"main", line);
        REQUIRE(CU_StartW(*this, L"main"));
    }

    long RunToPause()
    {
        CU_Continue(*this);
        CU_Run(*this, 0);
        return PausedLine();
    }

    /// The lines at which the run pauses until it ends.
    Lines Pauses()
    {
        Lines lines;
        while (lines.size() < kMostLines && RunToPause()) lines.push_back(PausedLine());
        return lines;
    }

    /// The line that is next after each single step until the run ends.
    Lines Steps()
    {
        Lines lines;
        while (lines.size() < kMostLines) {
            CU_Continue(*this);
            if (!CU_Step(*this)) break;
            CU_Stop(*this);
            lines.push_back(PausedLine());
        }
        return lines;
    }

private:
    static constexpr size_t kMostLines = 100;

    long PausedLine() { return CU_Paused(*this) ? CU_LineNum(*this) : 0; }
};

const char* const kBlocks = R"(Sub Main
    For i = 1 To 2
        If i = 1 Then
            Debug.Print "a";
        ElseIf i = 2 Then ' a comment
            Debug.Print "b";
        End If

        Select Case i
        Case 1
        Case 2: Debug.Print "c"
        End Select
    Next
End Sub)";

} // namespace

TEST_CASE("a run goes on correctly from a breakpoint in a function that a statement is waiting for")
{
    Debuggee macro(R"(Function Twice(n)
    Twice = 2 * n
End Function
Sub Main
    For i = Twice(1) To Twice(Twice(1)) Step Twice(1)
        Select Case i
        Case Twice(2) To Twice(3): Debug.Print "high"; Twice(i)
        Case Else: Debug.Print "low";
        End Select
    Next
End Sub)",
                   {2});
    CHECK(macro.Pauses() == Lines(8, 2));
    CHECK(macro.TakeOutput() == "lowhigh 8\n");
}

TEST_CASE("breakpoints fire on lines that are entered from another line of their block")
{
    Debuggee macro(kBlocks, {2, 5, 10, 11});
    CHECK(macro.Pauses() == Lines{2, 5, 10, 11, 2, 5, 10, 11, 2});
    CHECK(macro.TakeOutput() == "abc\n");
}

TEST_CASE("single steps visit the clauses that are tested")
{
    Debuggee macro(kBlocks, {2});
    REQUIRE(macro.RunToPause() == 2);
    CU_ToggleBreakW(macro, L"main", 2);
    CHECK(macro.Steps() == Lines{3, 4, 5, 9, 10, 11, 13, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 2, 14});
    CHECK(macro.TakeOutput() == "abc\n");
}

TEST_CASE("the next line can be set into a loop and out of a With, but not into one")
{
    Debuggee macro(R"(Type Cell
    n As Long
End Type
Sub Main
    Dim outer As Cell, inner As Cell
    With outer
        Stop
        With inner
            Stop : .n = 1
        End With
        Do While False
            .n = 2
        Loop
    End With
    Debug.Print outer.n; inner.n
End Sub)",
                   {});
    REQUIRE(macro.RunToPause() == 7);
    CU_LineNumPut(macro, 9);
    CHECK(CU_LineNum(macro) == 7);

    REQUIRE(macro.RunToPause() == 9);
    CU_LineNumPut(macro, 12);
    CHECK(macro.Pauses().empty());
    CHECK(macro.TakeOutput() == " 2 0\n");
}
