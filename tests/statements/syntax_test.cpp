// What the compiler says to bodies that are wrong, huge or random.
#include "tests/support/host.h"

#include <doctest.h>

#include <random>

namespace {

using test::Host;

std::string InMain(const std::string& body) { return "Sub Main\n" + body + "\nEnd Sub\n"; }

std::string Repeated(std::string_view text, int count)
{
    std::string all;
    while (count-- > 0) all += text;
    return all;
}

struct BadBody {
    const char* body;
    long error;
};

void CheckRefused(const char* heading, std::initializer_list<BadBody> cases)
{
    Host host;
    for (const BadBody& bad : cases) {
        const std::string source = heading + InMain(bad.body);
        CAPTURE(source);
        host.errors.clear();
        host.Run(source);
        CHECK(host.errors.size() == 1);
        CHECK(host.LastError() == bad.error);
    }
}

} // namespace

TEST_CASE("a syntax error is reported once, with its line and column")
{
    Host host;
    host.Run(InMain("x = 1 + _\n    2\nIf x = _\n    3 Else )\nNext"));

    REQUIRE(host.errors.size() == 1);
    const test::ReportedError& error = host.errors.front();
    CHECK(error.description == "Expecting 'Then'");
    CHECK(error.line == 5);
    CHECK(error.lineText == "    3 Else )");
    CHECK(error.offset == 6);
}

TEST_CASE("each mistake in a statement has its number")
{
    CheckRefused("Type R\ns As String\nEnd Type\nConst k = \"k\"\nDim a(1), n As Long, r1 As R\n",
                 {
                     {"x = 1.5%", 10080},
                     {"x = &H1G", 10080},
                     {"x = 1 Else x = 2", 10576},
                     {"x = 1\t_\n+ 2", 10576},
                     {"Debug.Print 1, 2", 10576},
                     {"Debug.Print a()", 10546},
                     {"x = 1 : If x Then", 10564},
                     {"End If", 10588},
                     {"For i = 1 To 2", 10587},
                     {"While x\nEnd While", 10588},
                     {"Do While x\nLoop Until x", 10576},
                     {"For i = 1 To 2\nNext j", 10591},
                     {"For r1 = 1 To 2\nNext", 10590},
                     {"For Each a In x\nNext", 10556},
                     {"Select Case x\nx = 1", 10589},
                     {"Select Case x\nEnd Select", 10588},
                     {"Select Case x\nCase Is + 1\nEnd Select", 10508},
                     {"With n\nEnd With", 10080},
                     {"L:\nL:", 10519},
                     {"GoTo 10", 10575},
                     {"Resume", 10575},
                     {"Select Case x\nCase 1: If x Then GoTo Nowhere\nEnd Select", 10560},
                     {"Exit Function", 10586},
                     {"Do\nExit For\nLoop", 10586},
                     {"Mid(k, 1) = \"x\"", 10613},
                     {"RSet n = \"x\"", 10557},
                     {"LSet r1 = r1", 10572},
                     {"ReDim a(2)", 10618},
                     {"ReDim b(1) As Long\nReDim b(1) As Byte", 10543},
                     {"Erase n", 10542},
                     {"Input 1, x", 10547},
                     {"Dialog x", 10561},
                     {"RaiseEvent Missing", 10643},
                     {"Attribute Main.VB_HelpID = x", 10564},
                 });
    CheckRefused("'#Language \"KVB-COM\"\n", {{"Return 1", 10564}, {"Dim AndAlso", 10504}});
}

TEST_CASE("the host can block a keyword, or free its word")
{
    Host host;
    CU_BlockedKeywordsPutW(host, L"Stop While End ~Erase");
    for (const char* body : {"Stop", "While False\nWend", "End"}) {
        CAPTURE(body);
        host.errors.clear();
        host.Run(InMain(body));
        CHECK(host.errors.size() == 1);
    }
    CHECK(host.Run(InMain("Erase = 3\nDebug.Print Erase")) == " 3\n");
}

TEST_CASE("long and deep texts neither overflow the stack nor lose anything")
{
    Host host;
    CHECK(host.Run(InMain("Debug.Print Len(\"" + std::string(5000, 'x') + "\")")) == " 5000\n");
    CHECK(host.Run(InMain(Repeated("If True Then ", 200) + "Debug.Print 1")) == " 1\n");
    CHECK(host.Run(InMain(Repeated("n = n + 1 : ", 20000) + "Debug.Print n")) == " 20000\n");
    CHECK(host.Run(InMain(Repeated("If True Then\n", 20000) + "Debug.Print 2" + Repeated("\nEnd If", 20000))) ==
          " 2\n");
    CHECK(host.Run(InMain("If x Then\n" + Repeated("ElseIf x Then\n", 20000) + "Else\nDebug.Print 3\nEnd If")) ==
          " 3\n");
    CHECK(host.errors.empty());

    host.Run(InMain(Repeated("If True Then ", 20000) + "Debug.Print 1"));
    CHECK(host.LastError() == 10603);
}

TEST_CASE("any jumble of words compiles or is refused")
{
    const std::vector<std::string> starts = {
        "If",          "ElseIf", "Select Case", "Case",      "For",    "For Each", "Next",   "While",
        "Do",          "Loop",   "With",        "End",       "Exit",   "Try",      "Catch",  "Using",
        "Throw",       "Return", "GoTo",        "On Error",  "Resume", "Dim",      "Static", "Const",
        "ReDim",       "Erase",  "Mid(",        "LSet",      "Set",    "Call",     "Input",  "Line Input",
        "Debug.Print", "Dialog", "AddHandler",  "Attribute", "x",      "a(",       "r.",     "F"};
    const std::vector<std::string> words = {"x",    "a",  "r",    "s",   "k",  "F",  "1",    "\"t\"", "(",  ")",
                                            "(",    ")",  ",",    ".",   "=",  "=",  ":",    "+",     "+=", "!",
                                            "#",    "$",  ":=",   "{",   "[",  "'",  " _\n", "\n",    "To", "Then",
                                            "Else", "As", "Long", "New", "In", "Is", "Me",   "Not",   "Len"};
    const std::string prelude =
        "Dim a(1) As Long\nDim r As Object\nDim s As String\nConst k = 1\nFunction F(ByVal p)\n";

    Host host;
    std::mt19937 random(1);
    for (int round = 0; round < 3000; ++round) {
        std::string line = starts[random() % starts.size()];
        for (int count = random() % 8; count > 0; --count) line += " " + words[random() % words.size()];
        CAPTURE(line);

        host.errors.clear();
        host.modules["jumble"] = prelude + line + "\nEnd Function\n";
        const bool compiled = CU_SyntaxCheckW(host, L"jumble");
        REQUIRE(host.errors.size() == (compiled ? 0 : 1));
    }
}
