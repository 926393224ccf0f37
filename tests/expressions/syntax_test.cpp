// What the expression parser refuses, and that no line can exhaust it.
#include "tests/support/host.h"

#include <doctest.h>

namespace {

// Runs single statements inside a fixed module and compares the number of the first error with the
// expected one. The declarations supply the names the statements use and leave Sub Main open;
// Program adds the statement and closes the procedure, and FirstErrorOf runs the result. Further
// tests nest expressions deeply and chain operators at length, to tell a depth limit from a length
// limit.
constexpr const char* kDeclarations = R"('#Language "KVB-COM"
Type Rec
    n As Long
End Type
Enum Colour
    Red
End Enum
Const K = 1
Dim n As Long, d As Double, s As String, v, o As Object, a(2) As Long, r As Rec
Sub Two(x As Long, y As Long, Optional z)
End Sub
Sub Whole(list() As Long)
End Sub
Function F() As Long
End Function
Property Get P() As Long
End Property
Sub Main
)";

std::string Program(const std::string& line) { return kDeclarations + line + "\nEnd Sub\n"; }

std::string Repeat(std::string_view text, int count)
{
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

long FirstErrorOf(const std::string& line)
{
    // A new host for each call keeps errors of an earlier statement out of the result.
    test::Host host;
    host.Run(Program(line));
    // Zero stands for a run without errors; later errors are ignored, so follow-on errors don't
    // affect a case.
    return host.errors.empty() ? 0 : host.errors.front().number;
}

} // namespace

TEST_CASE("a faulty expression or call gets its own error")
{
    const std::pair<const char*, long> cases[] = {
        {"n = 1 +", 10537},
        {"n = (1 * )", 10537},
        {"n = ()", 10539},
        {"n = s - 1", 10538},
        {"v = r + 1", 10538},
        {"s += 1", 10538},
        {"n = 1 / 0", 10061},
        {"n = 32768%", 10062},
        {"n = 25000000000000000000", 10062},
        {"s -= 1", 10080},
        {"n /= 2", 10080},
        {"d \\= 2", 10080},
        {"F = 1", 10080},
        {"o!x", 10080},
        {"n", 10564},
        {"r.n", 10564},
        {"Set n = o", 10510},
        {"Set o", 10586},
        {"v = F.x", 10510},
        {"v = unknown.x", 10510},
        {"K = 2", 10613},
        {"Red = 2", 10613},
        {"vbCr = 2", 10613},
        {"v = Colour.Blue", 10592},
        {"v = r.m", 10579},
        {"v = r.n$", 10580},
        {"v = F$", 10523},
        {"v = o.+", 10550},
        {"v = o!1", 10528},
        {"v = .x", 10609},
        {"v = TypeOf o Is Long", 10630},
        {"Set o = New Long", 10092},
        {"Set o = AddressOf P", 10550},
        {"v = Two(1, 2)", 10581},
        {"Call P", 10559},
        {"Two 1", 10627},
        {"Two 1, , 3", 10539},
        {"Two 1, 2, 3, 4", 10019},
        {"Two x:=1, 2", 10512},
        {"Two w:=1", 10628},
        {"Two 1, x:=2", 10629},
        {"Two r, 2", 10080},
        {"Whole n", 10542},
    };
    for (const auto& [line, error] : cases) {
        INFO(std::string(line));
        CHECK(FirstErrorOf(line) == error);
    }
}

TEST_CASE("nesting is bounded")
{
    CHECK(FirstErrorOf("n = " + Repeat("(", 200) + "1" + Repeat(")", 200)) == 0);
    // The elements of a are still 0, so a(0) gives 0 and each enclosing a( ) reads index 0 again,
    // within bounds.
    CHECK(FirstErrorOf("n = " + Repeat("a(", 200) + "0" + Repeat(")", 200)) == 0);
    // These openings are left unclosed, so the depth error must come before the one for a missing
    // parenthesis.
    for (const char* opening : {"(", "a(", "Len ", "o.m(", "Mid(", "TypeOf v("}) {
        INFO(std::string(opening));
        CHECK(FirstErrorOf("n = " + Repeat(opening, 100'000) + "1") == 10603);
    }
}

TEST_CASE("long chains are not nesting")
{
    constexpr int kLength = 50'000;
    test::Host host;
    // Expected results: 0 plus 50000 ones, twice; an even number of Nots gives n back, 1; 50000
    // two-character pieces make a length of 100000.
    const std::string lines = "n = 1\nDebug.Print 0" + Repeat(" + 1", kLength) + "\nDebug.Print 0" +
                              Repeat(" + n", kLength) + "\nDebug.Print " + Repeat("Not ", kLength) + "n" +
                              "\nDebug.Print True" + Repeat(" AndAlso n", kLength) + "\nDebug.Print Len(s" +
                              Repeat(" & \"ab\"", kLength) + ")";
    CHECK(host.Run(Program(lines)) == " 50000\n 50000\n 1\nTrue\n 100000\n");
}
