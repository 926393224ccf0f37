// The text members that know source: literals, comments, brackets, parentheses and tab columns.
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/wstring.h"
#include "tests/ide/text/text_test_support.h"

#include <doctest.h>

using namespace kvb::ide;
using kvb::ide::testing::U8;

TEST_CASE("identifier classes: letters in every script, digits and the underscore")
{
    IdentCharClass::Fill();
    CHECK(IdentCharClass::Of(L'a') == 3);
    CHECK(IdentCharClass::Of(L'Z') == 3);
    CHECK(IdentCharClass::Of(L'5') == 6);
    CHECK(IdentCharClass::Of(L'_') == 2);
    CHECK(IdentCharClass::Of(L' ') == 0);
    CHECK(IdentCharClass::Of(L'$') == 0);
    CHECK(IdentCharClass::Of(L'\x00A0') == 3); // every unit from 128 up
    CHECK(IdentCharClass::Of(L'\xD83D') == 3);
    CHECK(WString(L"_a").IsIdentCharAt(0) == false);
    CHECK(WString(L"_a").IsIdentPartAt(0));
    CHECK(WString(L"a1").IsIdentCharAt(1));
    CHECK(WString(L"a1").IsDigitAt(1));
}

TEST_CASE("keyword tails, line starts and attribute blocks")
{
    CHECK(MatchKeywordTail(L"eNd If", L"END", L"end"));
    CHECK(MatchKeywordTail(L"end(", L"END", L"end"));
    CHECK_FALSE(MatchKeywordTail(L"endif", L"END", L"end"));
    CHECK_FALSE(MatchKeywordTail(L"end.x", L"END", L"end"));
    CHECK_FALSE(MatchKeywordTail(L"en", L"END", L"end"));
    CHECK_FALSE(IsWordDelimiter(L'\n'));
    CHECK_FALSE(IsWordDelimiter(L':'));
    CHECK(IsWordDelimiter(L'\''));
    CHECK(StartsWithEnd(L" \tEnd Sub"));
    CHECK_FALSE(StartsWithEnd(L"Ending"));
    CHECK(StartsWithRem(L"REM x"));
    CHECK_FALSE(StartsWithRem(L" Rem x"));
    for (const wchar_t* line : {L"", L"   ", L"  ' c", L"\r\n", L"\tRem x", static_cast<const wchar_t*>(nullptr)})
        CHECK(IsBlankOrCommentLine(line));
    CHECK_FALSE(IsBlankOrCommentLine(L"  x ' c"));
    CHECK_FALSE(IsBlankOrCommentLine(L"Remark"));

    const wchar_t* line = L"<A(\"x>\"), [b>]>  Sub";
    SkipAttributeBrackets(line);
    CHECK(U8(line) == "Sub");
    const wchar_t* open = L"<never closed";
    SkipAttributeBrackets(open);
    CHECK(*open == 0);
    const wchar_t* continued = L"<A, _\r\n B> Sub";
    SkipAttributeBrackets(continued);
    CHECK(U8(continued) == "Sub");
    const wchar_t* unclosed = L"<A(\"x)\r\n> Sub";
    SkipAttributeBrackets(unclosed);
    CHECK(U8(unclosed) == "\r\n> Sub");
    const wchar_t* plain = L"Sub";
    SkipAttributeBrackets(plain);
    CHECK(U8(plain) == "Sub");
}

TEST_CASE("searches outside literals")
{
    const WString text(L"a \"x, (y)\" , (b, c) , d");
    CHECK(text.FindCharOutsideQuotes(L',') == 11);
    CHECK(text.FindOutsideQuotes(L"(") == 13);
    CHECK(text.FindAnyOfOutsideQuotes(L"(,") == 11);
    CHECK(text.FindLastCharOutsideQuotes(L'x') == kNone);
    CHECK(text.FindLastCharOutsideQuotes(L',') == 20);
    CHECK(text.FindLastAnyOfOutsideQuotes(L"()", 15) == 13);
    CHECK(text.SkipAnyOfOutsideQuotes(L"a ") == 2);
    CHECK(text.CountCharOutsideQuotes(L',') == 3);
    CHECK(text.CountOutsideQuotes(L", ") == 3);
    CHECK(text.FindCharAtTopLevel(L',', 12) == 20);
    CHECK(WString(L"a, b), c").FindCharAtTopLevel(L',', 3) == kNone); // a ')' closes what opened before
    CHECK(text.FindMatchingParen(13) == 18);
    CHECK(text.FindMatchingParen(12) == kNone);
    CHECK(WString(L"f(a, g(b, \")\"").FindOpenParen(12) == 6);
    CHECK(WString(L"f(a, g(b), c").FindOpenParen(11) == 1);
    CHECK(WString(L"f(a)").FindOpenParen(4) == kNone);
    CHECK(text.ParenDepthAt(15) == 1);
    CHECK(text.ParenDepthAt(-1) == 0);
    CHECK(text.QuoteStateAt(5) == QuoteState::kInLiteral);
    CHECK(text.QuoteStateAt(11) == QuoteState::kCode);
    CHECK(WString(L"x ' \"").QuoteStateAt(5) == QuoteState::kInComment);
}

TEST_CASE("comments are cut, and continued lines kept")
{
    struct Case {
        const wchar_t* text;
        const char* cut;
    };
    for (const Case& item : {Case{L"x = \"it's\" ' note", "x = \"it's\" "},
                             {L"a _\r\nb ' c\r\nd", "a _\r\nb "},
                             {L"a _\r\nb\r\nc", "a _\r\nb"},
                             {L"\r\nb", ""},
                             {L"plain", "plain"}}) {
        WString text(item.text);
        text.CutComment();
        CHECK(U8(text) == item.cut);
    }
}

TEST_CASE("declaration texts are compacted to one regular line")
{
    struct Case {
        const wchar_t* text;
        const char* compact;
    };
    for (const Case& item :
         {Case{L"Sub  Foo ( a , b )", "Sub Foo(a, b )"},
          {L"\tFunction F(x As  String, _\r\n   y)  As \"  kept  \"", "Function F(x As String, y) As \"  kept  \""},
          {L" \t ", ""}}) {
        WString text(item.text);
        text.CompactSpaces();
        CHECK(U8(text) == item.compact);
    }
}

TEST_CASE("display columns expand tabs to the tab width")
{
    const WString text(L"\tab");
    CHECK(text.IndexOfColumn(4, 5) == 2);
    CHECK(text.IndexOfColumn(4, 4) == 1);
    CHECK(text.IndexOfColumn(4, 3) == 0);
    CHECK(text.IndexOfColumn(4, 0) == 0);
    CHECK(text.IndexOfColumn(4, 99) == 3);
    CHECK(text.IndexOfColumn(0, 7) == 7);
    CHECK(text.IndexOfColumn(4, kNone) == kNone);
    CHECK(WString().IndexOfColumn(4, 3) == 0);
    CHECK(text.ColumnOfIndex(4, 1) == 4);
    CHECK(text.ColumnOfIndex(4, 99) == 6);
    CHECK(text.ColumnOfIndex(0, 2) == 2);
    CHECK(text.DisplayWidth(4, 3) == 6);
    CHECK(text.DisplayWidth(0, 1) == 3);
    CHECK(U8(text.LeftColumns(4, 5)) == "\ta");
    CHECK(U8(WString(L"ab\tcd").MidColumns(4, 2, 3)) == "\tc");

    WString expanded(L"a\tb\n\tc\td");
    expanded.ExpandTabs(4, 6);
    CHECK(U8(expanded) == "a   b\n    c\td");
    WString cut(L"ab\tcd");
    cut.TruncateAtColumn(4, 4);
    CHECK(U8(cut) == "ab\t");
}

TEST_CASE("identifier boundaries count a bracketed name as one")
{
    const WString text(L"x = [my name] + abc");
    CHECK(text.EndOfIdentifier(4) == 13);
    CHECK(text.EndOfIdentifier(7) == 13);
    CHECK(text.EndOfIdentifier(12) == 13);
    CHECK(text.StartOfIdentifier(13) == 4);
    CHECK(text.StartOfIdentifier(8) == 4);
    CHECK(text.StartOfIdentifier(5) == 4);
    CHECK(text.EndOfIdentifier(0) == 1);
    CHECK(text.EndOfIdentifier(16) == kNone); // the run reaches the end of the text
    CHECK(text.StartOfIdentifier(19) == 16);
    CHECK(text.StartOfIdentifier(2) == 2);
    CHECK(WString().StartOfIdentifier(3) == 0);

    int before = -1;
    CHECK(U8(text.WordAt(17, &before)) == "abc");
    CHECK(before == 1);
    CHECK(U8(text.WordAt(8, &before)) == "[my name]");
    CHECK(before == 4);
    CHECK(U8(text.WordAt(4, &before)) == "[my name]");
    CHECK(before == 0);
}

TEST_CASE("member paths reduce an expression to the names a lookup walks")
{
    struct Case {
        const wchar_t* expression;
        const char* path;
    };
    for (const Case& item : {Case{L"a.b(1).c", "a.b*.c"},
                             {L"a.b().c", "a.b.c"},
                             {L"x(\"s\")", "x*"},
                             {L"a!key.b", "a*.b"},
                             {L"[my obj] . f ( g(1) ) .h", "[my obj].f.h"},
                             {L"[my obj].f( g(1) )", "[my obj].f*"},
                             {L"\"lit\".Length", "\".Length"},
                             {L"a\t.b", "a .b"}}) {
        CHECK(U8(WString(item.expression).MemberPath()) == item.path);
    }
}

TEST_CASE("the expression before a column ends with the identifier there")
{
    struct Case {
        const wchar_t* line;
        int column;
        const char* expression;
        int identifierOffset;
        int expressionOffset;
    };
    const Case cases[] = {
        {L"x = obj.Member", 14, "obj.Member", 6, 10},
        {L"x = obj.Mem", 9, "obj.Mem", 1, 5},
        {L"Print a(1, 2).b", 15, "a(1, 2).b", 1, 9},
        {L"  abc", 5, "abc", 3, 3},
        {L"If f(x.y", 8, "x.y", 1, 3},
        {L"s = \"a\"\"b\" & c", 8, "\"a\"\"b\"", 4, 4},
        {L"y = (a + b).c", 13, "(a + b).c", 1, 9},
        {L"With x: .Name", 13, ".Name", 4, 5},
    };
    for (const Case& item : cases) {
        CAPTURE(U8(item.line));
        CAPTURE(item.column);
        int identifier = -1, expression = -1;
        CHECK(U8(WString(item.line).ExpressionAt(item.column, &identifier, &expression)) == item.expression);
        CHECK(identifier == item.identifierOffset);
        CHECK(expression == item.expressionOffset);
    }
}
