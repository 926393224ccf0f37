// Reading source lines word by word.
#include "ide/editor/text/line_scanner.h"
#include "tests/ide/text/text_test_support.h"

#include <doctest.h>

#include <string>
#include <vector>

using namespace kvb::ide;
using kvb::ide::testing::U8;

namespace {

// Drives LineScanner over short texts and checks the words, positions and arguments it reports. A
// scanner always stands on a current word: the Take methods return it and move on, Accept moves on
// only if it matches, and HasWord turns false at the end of a line until NextLine is called. Words
// empties the first line of a text in a given mode, which lets the first case compare modes side
// by side. The other cases call the scanner directly, because there the order of calls and the
// place where each one stops are what matters.
std::vector<std::string> Words(const wchar_t* text, ScanMode mode)
{
    std::vector<std::string> words;
    LineScanner scanner(text, kNone, mode);
    while (scanner.HasWord()) words.push_back(U8(scanner.TakeWord()));
    return words;
}

using Words_ = std::vector<std::string>;

} // namespace

TEST_CASE("words: literals, comments, numbers and operators")
{
    const wchar_t* line = L"Dim x As \"a\"\"b\" ' note";
    // A literal comes back with its opening quote and without its closing one. The quote in front
    // is what marks the word as a literal; doubled quotes inside are left doubled.
    CHECK(Words(line, ScanMode::kBlanks) == Words_{"Dim", "x", "As", "\"a\"\"b", "' note"});
    CHECK(Words(line, ScanMode::kCutComments) == Words_{"Dim", "x", "As", "\"a\"\"b"});
    {
        // Cutting a comment shortens the scanner's own text, so Text ends with the blank that
        // stood before it.
        LineScanner scanner(line, kNone, ScanMode::kCutComments);
        for (int word = 0; word < 4; ++word) scanner.Advance();
        CHECK_FALSE(scanner.HasWord());
        CHECK(U8(scanner.Text()) == "Dim x As \"a\"\"b\" ");
    }
    // After "=" the minus belongs to the number and gives "-12"; after a number it is an operator
    // of its own. ":=" stays one word.
    CHECK(Words(L"x = -12 - 3 := y: z", ScanMode::kBlanks) == Words_{"x", "=", "-12", "-", "3", ":=", "y", ":", "z"});
    // Skipping punctuation also drops the type suffix of b$, and in this mode Rem is a word like
    // others, with its tail read as words.
    CHECK(Words(L"f(a, b$) Rem tail", ScanMode::kSkipPunctuation) == Words_{"f", "a", "b", "Rem", "tail"});
    CHECK(Words(L"f(a) Rem tail", ScanMode::kCutComments) == Words_{"f", "(", "a", ")"});
    CHECK(Words(L"[my name].x _x 1.5", ScanMode::kBlanks) == Words_{"[my name]", ".", "x", "_x", "1", ".", "5"});
    // An unclosed literal or bracketed name takes in the rest of the line.
    CHECK(Words(L"\"open [unclosed", ScanMode::kBlanks) == Words_{"\"open [unclosed"});
    CHECK(Words(L"[unclosed name", ScanMode::kBlanks) == Words_{"[unclosed name"});
    // A continuation joins lines; a plain line break ends the words of the line.
    CHECK(Words(L"Dim a, _\r\n    b\r\nDim c", ScanMode::kSkipPunctuation) == Words_{"Dim", "a", "b"});
}

TEST_CASE("lines: moving, taking and skipping")
{
    LineScanner scanner(L"first line\r\nsecond\r\n\r\nlast", kNone, ScanMode::kBlanks);
    CHECK(U8(scanner.TakeLine()) == "first line");
    CHECK(U8(scanner.Word()) == "second");
    // "first line" has 10 characters and its line end 2, so the second line starts at 12.
    CHECK(scanner.LineStart() == 12);
    // Zero stays on the line and succeeds; a negative count is refused at the end of this case.
    CHECK(scanner.SkipLines(0));
    CHECK(scanner.SkipLines(1));
    CHECK_FALSE(scanner.HasWord()); // the empty line
    CHECK(scanner.NextLine());
    CHECK(U8(scanner.RestFromWord()) == "last");
    // The failed move still uses up the last line, so no word is left after it.
    CHECK_FALSE(scanner.NextLine());
    CHECK_FALSE(scanner.HasWord());
    CHECK_FALSE(scanner.SkipLines(-1));

    // A count copies only part of the text.
    LineScanner part(L"abc def", 3, ScanMode::kBlanks);
    CHECK(U8(part.TakeWord()) == "abc");
    CHECK_FALSE(part.HasWord());
}

TEST_CASE("accepting keywords and skipping groups")
{
    LineScanner scanner(L"declare Function F(ByVal a As Long, b) As Integer ' c", kNone, ScanMode::kBlanks);
    CHECK(scanner.Accept(L"Declare"));
    // A refused word stays current, so the next Accept can try another keyword on it.
    CHECK_FALSE(scanner.Accept(L"Sub"));
    CHECK(scanner.Accept(L"FUNCTION"));
    CHECK(scanner.IsIdentifierWord());
    scanner.Advance();
    // The scanner stands on the opening parenthesis here. The group is passed as a whole, so the
    // As of the parameter is not mistaken for the return type's.
    scanner.SkipGroup();
    CHECK(U8(scanner.Word()) == "As");
    // SkipTo ends behind the word it finds, while SkipToWord below stops on it. Without a match,
    // SkipTo halts at the comment.
    scanner.SkipTo(L"as");
    CHECK(U8(scanner.Word()) == "Integer");
    scanner.SkipTo(L"nothing");
    CHECK(scanner.AtComment());
    CHECK(U8(scanner.GetComment()) == " c");

    LineScanner toWord(L"a (b, c) d e", kNone, ScanMode::kBlanks);
    toWord.SkipToWord(L"E");
    CHECK(U8(toWord.Word()) == "e");
    LineScanner pastComment(L"a ' b c", kNone, ScanMode::kBlanks);
    pastComment.SkipToWord(L"c");
    CHECK_FALSE(pastComment.HasWord()); // the comment is one word, so c is never met

    LineScanner rem(L"Rem  what follows", kNone, ScanMode::kBlanks);
    CHECK(rem.AtComment());
    CHECK(U8(rem.GetComment()) == "  what follows");

    LineScanner number(L"42 x", kNone, ScanMode::kBlanks);
    CHECK(number.TakeInt() == 42);
    CHECK(U8(number.Word()) == "x");
}

TEST_CASE("arguments are read whole, and literals come back unquoted")
{
    struct Case {
        const wchar_t* line;
        const char* argument;
        bool isString;
        const char* next;
    };
    // Commas inside parentheses, quotes or brackets do not end an argument. It counts as a string
    // only if the literal is all of it: "a b" loses its quotes, while "x, y" & z keeps them. The
    // scanner is left on the comma or comment that follows.
    const Case cases[] = {
        {L"\"a b\"   , b", "a b", true, ","},
        {L"f(1, 2), c", "f(1, 2)", false, ","},
        {L"\"x, y\" & z ' c", "\"x, y\" & z", false, "' c"},
        {L"[a, b] , c", "[a, b]", false, ","},
        {L"\"\"", "", true, ""},
        {L"last", "last", false, ""},
    };
    for (const Case& item : cases) {
        CAPTURE(U8(item.line));
        LineScanner scanner(item.line, kNone, ScanMode::kBlanks);
        // Starts as the wrong answer, so the check fails unless the call really sets it.
        bool isString = !item.isString;
        CHECK(U8(scanner.ReadArgument(&isString)) == item.argument);
        CHECK(isString == item.isString);
        CHECK(U8(scanner.Word()) == item.next);
    }

    // From a comma, the next argument.
    LineScanner scanner(L"Begin Dialog D 10, 20, \"Title\"", kNone, ScanMode::kBlanks);
    // Words are matched whole, so Dialog does not stop the search for D. Reading then starts at
    // 10, and each later call steps over the comma where the last one stopped.
    scanner.SkipTo(L"D");
    bool isString = false;
    CHECK(U8(scanner.ReadArgument(&isString)) == "10");
    CHECK(U8(scanner.ReadArgument(&isString)) == "20");
    CHECK(U8(scanner.ReadArgument(&isString)) == "Title");
    CHECK(isString);
}

TEST_CASE("procedure headers give the name as the procedure list shows it")
{
    struct Case {
        const wchar_t* line;
        bool netStyle;
        const char* name;
        ProcedureKind kind;
        bool isPublic;
        bool isDeclare;
    };
    // The bracketed addition appears only without netStyle. Of the modifiers here only Private
    // makes a procedure non-public; a missing one and Friend both count as public. Outside .NET a
    // Property without Get, Let or Set is not a header, which gives an empty name and kNone.
    const Case cases[] = {
        {L"Public Property Get Name() As String", false, "Name [PropertyGet]", ProcedureKind::kPropertyGet, true,
         false},
        {L"Private Declare Function F Lib \"k\" ()", false, "F [Declare]", ProcedureKind::kFunction, false, true},
        {L"Sub Main()", false, "Main", ProcedureKind::kSub, true, false},
        {L"Friend Property Let V(x)", false, "V [PropertyLet]", ProcedureKind::kPropertyLet, true, false},
        {L"Property Set O(x)", false, "O [PropertySet]", ProcedureKind::kPropertySet, true, false},
        {L"<Obsolete> Public Default Property Item(i)", true, "Item", ProcedureKind::kProperty, true, false},
        {L"Public ReadOnly Property Count", true, "Count", ProcedureKind::kReadOnlyProperty, true, false},
        {L"WriteOnly Property Sink", true, "Sink", ProcedureKind::kWriteOnlyProperty, true, false},
        {L"Private Dim x", false, "", ProcedureKind::kNone, false, false},
        {L"Property Item()", false, "", ProcedureKind::kNone, true, false},
    };
    for (const Case& item : cases) {
        CAPTURE(U8(item.line));
        LineScanner scanner(item.line, kNone, ScanMode::kSkipPunctuation);
        bool isPublic = !item.isPublic, isDeclare = !item.isDeclare;
        ProcedureKind kind = ProcedureKind::kFunction;
        CHECK(U8(scanner.ReadProcedureHeader(item.netStyle, &isPublic, &kind, &isDeclare)) == item.name);
        CHECK(kind == item.kind);
        CHECK(isPublic == item.isPublic);
        CHECK(isDeclare == item.isDeclare);
    }
}

TEST_CASE("replacing a word edits the scanner's own text")
{
    LineScanner scanner(L"Attribute VB_Name = \"Old\"\r\nnext", kNone, ScanMode::kBlanks);
    scanner.SkipTo(L"=");
    // The new word is given as the scanner reports literals, without the closing quote, because
    // that quote stays in the text.
    scanner.ReplaceWord(L"\"Renamed");
    CHECK(U8(scanner.Word()) == "\"Renamed");
    CHECK(U8(scanner.Text()) == "Attribute VB_Name = \"Renamed\"\r\nnext");
    scanner.Advance();
    CHECK_FALSE(scanner.HasWord());
    // The next line must still be found although the edit made this one longer.
    CHECK(scanner.NextLine());
    CHECK(U8(scanner.Word()) == "next");

    LineScanner list(L"a, b", kNone, ScanMode::kBlanks);
    list.Advance();
    list.Advance();
    list.ReplaceWord(L"longer");
    CHECK(U8(list.Text()) == "a, longer");
    // The position lies behind the new word: 3 characters for "a, " and 6 for "longer".
    CHECK(list.Position() == 9);
}
