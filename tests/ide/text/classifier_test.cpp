// The kinds the classifier gives source lines, its quirks included: callers depend on every one of them.
#include "ide/editor/text/line_kind.h"
#include "tests/ide/text/text_test_support.h"

#include <doctest.h>

using namespace kvb::ide;
using kvb::ide::testing::U8;

namespace {

// Pairs source lines with the exact kind that ClassifyLine must return for them. The two tables go
// through CheckKinds, the first for ordinary lines and the second for places where the simple
// scanning differs from real parsing. The last two cases take kinds from ClassifyLine and pass
// them on, to the line_kind helpers that test parts of a kind and to KindForDialect, which turns a
// kind foreign to a dialect into 0. Kinds are compared whole, so a change to any single bit fails
// a row.
struct Case {
    const wchar_t* line;
    LineKind kind;
};

// Taking the array by reference lets the compiler deduce its length, so rows can be added without
// keeping a count.
template <size_t count>
void CheckKinds(const Case (&cases)[count])
{
    for (const Case& item : cases) {
        // The first row of the first table is a null line, so U8 has to take null as well as
        // ClassifyLine.
        CAPTURE(U8(item.line));
        // CHECK goes on after a failure, so one run reports every row that changed.
        CHECK(ClassifyLine(item.line) == item.kind);
    }
}

} // namespace

TEST_CASE("lines get the kinds of their leading words")
{
    // Often the first word alone does not decide. "Set(" and a bare "Get" open accessors, while
    // "Set x = y" and "Get #1" are plain statements and give 0. "If a Then" opens a block, also
    // with a comment behind it, but "If a Then b = 1" gives 0. "Public If x Then" is taken for a
    // declaration like "Public x". With an As clause, "Public x As Integer" drops to the 0x8000 of
    // a line without a prefix. Directives need '# at the very start, though blanks may follow the
    // '#'.
    const Case cases[] = {
        {nullptr, 0},
        {L"", 0},
        {L" \t ", 0},
        // headers and blocks
        {L"Public Sub Main()", 0xE892},
        {L"Sub Main()", 0xE892},
        {L"Private Function F() As Long", 0xC88F},
        {L"Public Function F", 0xE88F},
        {L"Friend Function F", 0xE88F},
        {L"End Sub", 0x0492},
        {L"end function", 0x048F},
        {L"Public Class C", 0x2A0C},
        {L"Class C", 0x0A0C},
        {L"End Class", 0x060C},
        {L"Type T", 0x090B},
        {L"Private Type T", 0x090B},
        {L"End Type", 0x050B},
        {L"Public Enum Colors", 0x2909},
        {L"Public Property Get Name() As String", 0xE890},
        {L"End Property", 0x0490},
        {L"Public ReadOnly Property Count As Integer", 0xE891},
        {L"WriteOnly Property Sink", 0xE893},
        {L"Declare Function GetTickCount Lib \"kernel32\" () As Long", 0x2CC0},
        {L"Private Declare Function F Lib \"x\" ()", 0x0CC0},
        {L"Public Event Changed()", 0x2CC2},
        {L"Event Changed()", 0x0CC2},
        {L"Delegate Sub Handler()", 0x2D41},
        {L"Public Default Property Get Item(i)", 0xE890},
        // declarations
        {L"Dim x", 0xC000},
        {L"ReDim a(10)", 0xC000},
        {L"Global g As Long", 0xC000},
        {L"Static Function F()", 0xC000},
        {L"Const Pi = 3.14", 0xC000},
        {L"Public Const Pi = 3.14", 0xE000},
        {L"x As Integer", 0x8000},
        {L"Public x", 0xA000},
        {L"Public x As Integer", 0x8000},
        {L"Private x", 0x8000},
        {L"Private z$", 0x8000},
        {L"Private", 0},
        // statements
        {L"If a Then", 0x0802},
        {L"If a Then ' open", 0x0802},
        {L"If a Then b = 1", 0},
        {L"If a", 0x0802},
        {L"End  If", 0x0402},
        {L"Endif", 0},
        {L"Else If x Then", 0x1017},
        {L"ElseIf x Then", 0x1018},
        {L"Case 1", 0x1016},
        {L"Do", 0x0801},
        {L"Do While x", 0x0801},
        {L"Done = 1", 0},
        {L"Loop Until x", 0x0401},
        {L"For i = 1 To 10", 0xC803},
        {L"Next i", 0x0403},
        {L"While x", 0x0807},
        {L"Wend", 0x0407},
        {L"End While", 0x0407},
        {L"With obj", 0x0808},
        {L"Select Case x", 0x0804},
        {L"End Select", 0x0404},
        {L"Try", 0x0805},
        {L"Catch e As Exception", 0xD019},
        {L"Finally", 0x101A},
        {L"Using r As New Reader", 0xC806},
        {L"Imports System", 0x0045},
        {L"Attribute VB_Name = \"Module1\"", 0x0046},
        // accessors
        {L"Set(ByVal v As Integer)", 0x0815},
        {L"Set x = y", 0},
        {L"End Set", 0x0415},
        {L"Get", 0x0814},
        {L"Get ' the value", 0x0814},
        {L"Get #1, , x", 0},
        {L"End Get", 0x0414},
        // comments and directives
        {L"' a comment", 0},
        {L"Rem a comment", 0},
        {L"'#Uses \"Other.kvb\"", 0x0044},
        {L"'#uses \"Other.kvb\"", 0x0044},
        {L"'#  Uses \"Other.kvb\"", 0x0044},
        {L"'# Reference {00000000-0000-0000-0000-000000000000}#1.0#0#x#y", 0x0043},
        {L"'#Language \"KVB-COM\"", 0x0044},
        {L"'#HelpFile \"a.hlp\"", 0x0044},
        {L"'#Usesx", 0},
        {L"' #Uses", 0},
        {L"'x#Uses", 0},
        // attribute blocks
        {L"<Obsolete()> Public Sub Main()", 0xE892},
        {L"<Description(\"a > b\")> Public Sub Main()", 0xE892},
        {L"<[Not >] > Public Sub Main()", 0xE892},
        {L"  <A> Sub S()", 0xE892},
        {L"<A> <B> Sub S()", 0}, // one attribute block only
        {L"<Unclosed\r\nSub S()", 0},
        // prefixes that are not prefixes
        {L"Public Shared Sub S()", 0xA000},
        {L"Protected Sub S()", 0},
        {L"End Dim x", 0},
        {L"Public If x Then", 0xA000},
        {L"Public Case 1", 0xA000},
        {L"End Const", 0},
    };
    CheckKinds(cases);
}

TEST_CASE("the shallow scans see what a parser would not")
{
    // In "If xThen y" the end of xThen passes for the keyword, so y looks like a statement on the
    // same line and the kind is 0. The same letters in the middle of Authentic do no harm. The
    // rows with line breaks guard the end of the scan: if "Public\r\nx As Long" read on, it would
    // find the As and give 0x8000 instead of 0xA000. A lone line feed ends the line too.
    const Case cases[] = {
        // Then is found inside a word, and literals and bracketed names are skipped.
        {L"If s = \"Then\" Then", 0x0802},
        {L"If [Then] = 1 Then x = 2", 0},
        {L"If Authentic Then", 0x0802},
        {L"If xThen y", 0},
        // The As scan reads into comments and literals, and needs blanks on both sides.
        {L"x = 1 ' as is", 0x8000},
        {L"Print \"a As b\"", 0x8000},
        {L"Call Has(1)", 0},
        {L"x\tAS\ty", 0x8000},
        {L"a As", 0},
        // It does not look at the next line.
        {L"Dummy x\r\n y As Integer", 0},
        {L"Public Sub Main()\r\nDim x As Long", 0xE892},
        {L"End Sub\r\nSub Next()", 0x0492},
        // Not even when the line's only word ends it, or its only word and a blank.
        {L"End\r\nDim x As Long", 0},
        {L"Public\r\nx As Long", 0xA000},
        {L"Public \r\nx As Long", 0xA000},
        {L"x\r\ny As Long", 0},
        {L"Private\nx As Long", 0},
    };
    CheckKinds(cases);
}

TEST_CASE("the named bits say what the kinds mean")
{
    using namespace line_kind;
    CHECK(IsProcedureHeader(ClassifyLine(L"Sub Main()")));
    CHECK(IsProcedureHeader(ClassifyLine(L"Property Let X(v)")));
    // A Declare line is no header, yet it answers as an end below. Code that pairs headers with
    // ends must not expect an earlier header for each end.
    CHECK_FALSE(IsProcedureHeader(ClassifyLine(L"Declare Sub Beep Lib \"k\" ()")));
    // For has 0xC803 and Private Function 0xC88F, so both contain 0xC000; a header test that
    // looked at those bits alone would accept loops.
    CHECK_FALSE(IsProcedureHeader(ClassifyLine(L"For i = 1 To 2")));
    CHECK(IsProcedureEnd(ClassifyLine(L"End Function")));
    CHECK(IsProcedureEnd(ClassifyLine(L"Declare Sub Beep Lib \"k\" ()")));
    CHECK_FALSE(IsProcedureEnd(ClassifyLine(L"End If")));
    // StatementOf strips what Public adds, so the result compares equal to the bare statement.
    CHECK(StatementOf(ClassifyLine(L"Public Enum E")) == kEnum);
    // These two constants are complete kinds, the 0xA000 and 0xC000 of the first table, and need
    // no masking.
    CHECK(ClassifyLine(L"Public x") == kPublicDeclaration);
    CHECK(ClassifyLine(L"Dim x") == kVariableDeclaration);
}

TEST_CASE("kinds of the other dialect count as nothing")
{
    // ClassifyLine is not told the dialect and recognises the words of both. Filtering is a second
    // step, which a caller has to take itself.
    const LineKind structure = ClassifyLine(L"Structure Point");
    const LineKind type = ClassifyLine(L"Type Point");
    const LineKind readOnly = ClassifyLine(L"ReadOnly Property P As Integer");
    const LineKind endTry = ClassifyLine(L"End Try");
    const LineKind sub = ClassifyLine(L"Sub Main()");
    // An unknown dialect is filtered like the classic and COM ones, so .NET statements count as
    // nothing there as well.
    for (Dialect dialect : {Dialect::kClassic, Dialect::kCom, Dialect::kUnknown}) {
        CHECK(KindForDialect(structure, dialect) == 0);
        CHECK(KindForDialect(readOnly, dialect) == 0);
        CHECK(KindForDialect(endTry, dialect) == 0);
        // A kind that the dialect knows passes through unchanged, bit for bit.
        CHECK(KindForDialect(type, dialect) == type);
        CHECK(KindForDialect(sub, dialect) == sub);
    }
    CHECK(KindForDialect(structure, Dialect::kNet) == structure);
    CHECK(KindForDialect(readOnly, Dialect::kNet) == readOnly);
    // Type is the mirror image of Structure: known to the other dialects and nothing in .NET.
    CHECK(KindForDialect(type, Dialect::kNet) == 0);
    CHECK(KindForDialect(sub, Dialect::kNet) == sub);
}
