// The text view without a window: its lines, edits, messages, caret and selection.
#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/view_messages.h"
#include "tests/ide/model/model_test_support.h"

#include <doctest.h>

using namespace kvb::ide;
using namespace kvb::ide::testing;
namespace vm = kvb::ide::view_message;

namespace {

// The sheet and its view come from the host, so the host has to stay the first member.
struct ViewFixture {
    FakeHost host;
    Sheet& sheet = host.AddSheet(L"main.kvb");
    EditView& view = *sheet.View();

    // The length is passed along, so a NUL inside the text does not end it.
    void Load(const std::wstring& text) { view.SetText(text.data(), static_cast<int>(text.size())); }
    int Anchor()
    {
        DWORD anchor = 0, caret = 0;
        // The view reports the anchor first and the caret second without sorting them. After a
        // backward selection the first number is therefore the larger one.
        Send(view, EM_GETSEL, reinterpret_cast<WPARAM>(&anchor), reinterpret_cast<LPARAM>(&caret));
        return static_cast<int>(anchor);
    }
    int Caret()
    {
        DWORD anchor = 0, caret = 0;
        Send(view, EM_GETSEL, reinterpret_cast<WPARAM>(&anchor), reinterpret_cast<LPARAM>(&caret));
        return static_cast<int>(caret);
    }
};

} // namespace

TEST_CASE_FIXTURE(ViewFixture, "a text always ends with a line break, and the empty last line can hold the caret")
{
    Load(L"a");
    CHECK(view.LineCount() == 1);
    CHECK(view.TextLength() == 3);
    CHECK(TextOf(view) == L"a\r\n");
    CHECK(view.LineAt(2) != nullptr);
    CHECK(view.LineAt(3) == nullptr);
    view.SetCaret(2, 0, 0);
    CHECK(view.CaretLine() == 2);

    // An empty text stays empty. No break is added to it, so both the line count and the length
    // are 0.
    Load(L"");
    CHECK(view.LineCount() == 0);
    CHECK(view.TextLength() == 0);
}

TEST_CASE_FIXTURE(ViewFixture, "lines are indexed lazily, 32 at a time")
{
    std::wstring text;
    for (int i = 0; i < 100; ++i) text += L"line\r\n";
    Load(text);
    view.LineAt(5);
    int first = view.IndexedCount();
    view.LineAt(40);
    CHECK(first == 31);
    CHECK(view.IndexedCount() == 63);
    // Reading the whole text must give the lines beyond 63 as well, which had not been indexed
    // yet.
    CHECK(TextOf(view) == text);
}

TEST_CASE_FIXTURE(ViewFixture, "replacing the selection keeps the text ending with one line break")
{
    // The test body runs once for each SUBCASE, each time with a new fixture, so the cases do not
    // see one another's text.
    SUBCASE("typing on the empty last line adds a new one")
    {
        Load(L"a\r\n");
        view.SetCaret(2, 0, 0);
        Type(view, L"bc");
        CHECK(TextOf(view) == L"a\r\nbc\r\n");
        CHECK(view.LineCount() == 2);
    }
    SUBCASE("deleting every character of the last line removes it")
    {
        Load(L"a\r\nbc\r\n");
        // Column -1 selects the characters of the line, and null as the new text deletes them. The
        // emptied last line goes together with its break, or the text would end with two breaks.
        view.SetCaret(2, -1, 0);
        view.ReplaceSelection(nullptr, true, false, 0);
        CHECK(TextOf(view) == L"a\r\n");
        CHECK(view.LineCount() == 1);
    }
    SUBCASE("a break splits a line and the caret starts the second part")
    {
        Load(L"abc\r\n");
        view.SetCaret(1, 1, 0);
        view.ReplaceSelection(L"\r\n", true, false, 0);
        CHECK(TextOf(view) == L"a\r\nbc\r\n");
        CHECK(view.CaretLine() == 2);
        CHECK(view.CaretColumn() == 0);
    }
    SUBCASE("a selection over lines becomes lines of the new text")
    {
        Load(L"one\r\ntwo\r\nthree\r\n");
        Send(view, EM_SETSEL, 1, 12); // from after "o" to after "th"
        view.ReplaceSelection(L"X\r\nY\r\nZ", true, false, 0);
        CHECK(TextOf(view) == L"oX\r\nY\r\nZree\r\n");
        CHECK(view.CaretLine() == 3);
        CHECK(view.CaretColumn() == 1);
        CHECK(view.TextLength() == static_cast<int>(TextOf(view).size()));
    }
}

TEST_CASE_FIXTURE(ViewFixture, "offsets, lines and line lengths through the edit messages")
{
    Load(L"ab\r\ncde\r\n");
    CHECK(Send(view, EM_GETLINECOUNT) == 2);
    // The text is "ab" and a break, 4 characters, then "cde" and a break, 5 more. These messages
    // count lines from 0, so index 1 is the second line and starts at offset 4.
    CHECK(Send(view, EM_LINEINDEX, 1) == 4);
    CHECK(Send(view, vm::kLineIndex, 1) == 4);
    CHECK(Send(view, vm::kEditLineFromChar, 5) == 1);
    // A line number, and the count has the line break.
    CHECK(Send(view, EM_LINELENGTH, 1) == 5);
    // Read as an offset, 7 would still lie on the second line. Read as a line number it is past
    // the end, which gives 0.
    CHECK(Send(view, EM_LINELENGTH, 7) == 0);

    // As with EM_GETLINE, the first WORD tells the receiver how many characters fit. The zeros in
    // the rest end the string after the copied text. Unlike EM_LINEINDEX, kGetLine counts lines
    // from 1.
    wchar_t buffer[16] = {};
    *reinterpret_cast<WORD*>(buffer) = 16;
    CHECK(Send(view, vm::kGetLine, 2, reinterpret_cast<LPARAM>(buffer)) == 3);
    CHECK(std::wstring(buffer) == L"cde");

    // Backwards: the anchor comes first and is the larger offset.
    Send(view, EM_SETSEL, 6, 1);
    CHECK(Anchor() == 6);
    CHECK(Caret() == 1);
    // Without a buffer the message gives the length alone. Offsets 1 to 6 hold "b", the two units
    // of the break and "cd", which makes 5.
    CHECK(Send(view, vm::kGetSelectedText) == 5);

    // Select All: a negative offset is the end of the text.
    Send(view, vm::kSetSelection, 0, static_cast<LPARAM>(-2));
    CHECK(U8(view.GetSelectedText()) == U8(TextOf(view)));
    // An offset past the end is brought back to the end, here from 500 to 9.
    Send(view, EM_SETSEL, 0, 500);
    CHECK(Caret() == view.TextLength());
}

TEST_CASE_FIXTURE(ViewFixture, "with tabs and surrogate pairs, offsets, caret moves and Backspace agree")
{
    // A tab (columns 0-3), x (4), a pair of two units (5-6), y (7).
    Load(L"\tx\U0001F600y\r\n");
    // Columns and offsets drift apart at the tab, which takes four columns but is one character.
    // The surrogate pair takes two of each, and one move crosses both of its units.
    int columns[] = {4, 5, 7, 8};
    int offsets[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
        view.MoveCaretChars(1, false, false, 0);
        CHECK(view.CaretColumn() == columns[i]);
        CHECK(Caret() == offsets[i]);
    }
    // A column inside the tab or the pair goes to the start of its character.
    view.MoveCaret(1, 6, false, false, 0);
    CHECK(view.CaretColumn() == 5);
    view.MoveCaret(1, 2, false, false, 0);
    CHECK(view.CaretColumn() == 0);

    // Offset 4 counts the tab, "x" and both halves of the pair. In columns that is 4 + 1 + 2 = 7.
    Send(view, EM_SETSEL, 4, 4);
    CHECK(view.CaretColumn() == 7);
    // Backspace: one character back, then the selection goes.
    view.MoveCaretChars(-1, true, false, 0);
    view.ReplaceSelection(nullptr, true, false, 0);
    CHECK(TextOf(view) == L"\txy\r\n");
    CHECK(Caret() == 2);
    CHECK(view.CaretColumn() == 5);
}

TEST_CASE_FIXTURE(ViewFixture, "words: Ctrl+Right at a line's end and Ctrl+Left at its start cross the line break")
{
    Load(L"alpha beta\r\ngamma\r\n");
    view.MoveCaret(1, 10, false, false, 0);
    view.MoveCaretChars(1, false, true, 0);
    CHECK(view.CaretLine() == 2);
    CHECK(view.CaretColumn() == 0);
    view.MoveCaretChars(-1, false, true, 0);
    CHECK(view.CaretLine() == 1);
    CHECK(view.CaretColumn() == 10);
    view.MoveCaretChars(-1, false, true, 0);
    CHECK(view.CaretColumn() == 6);
    view.SelectWordAt(2);
    CHECK(U8(view.GetSelectedText()) == "alpha");
}

TEST_CASE_FIXTURE(ViewFixture, "message 0x484 selects a line's text or the whole line")
{
    Load(L"first\r\nsecond\r\n");
    // wParam holds the column as a WORD and lParam the line, counted from 0. The value -1 selects
    // the text without its break, and -2 takes the break as well.
    Send(view, vm::kSetCaret, static_cast<WPARAM>(static_cast<WORD>(-1)), 1);
    CHECK(U8(view.GetSelectedText()) == "second");
    CHECK(view.CaretColumn() == 0);
    Send(view, vm::kSetCaret, static_cast<WPARAM>(static_cast<WORD>(-2)), 0);
    CHECK(U8(view.GetSelectedText()) == "first\r\n");
    LONG last = 0;
    // The selection runs through the break up to the start of the next line, yet that line is not
    // counted. First and last are both 0.
    CHECK(Send(view, vm::kGetSelectedLines, 0, reinterpret_cast<LPARAM>(&last)) == 0);
    CHECK(last == 0);
}

TEST_CASE_FIXTURE(ViewFixture, "parentheses that belong together are found around the caret")
{
    Load(L"x = f(a(1), \")\") ' (\r\n");
    SUBCASE("after the last of two closing ones, the outer pair")
    {
        // Slots 0 and 1 hold the pair that the character before the caret belongs to, slots 2 and
        // 3 the pair of the character after it. Column 15 closes the parenthesis opened at 5; the
        // ")" at 13 is inside the literal and must not be counted.
        view.MoveCaret(1, 16, false, false, 0);
        CHECK(view.BraceLine(0) == 1);
        CHECK(view.BraceColumn(0) == 5);
        CHECK(view.BraceColumn(1) == 15);
    }
    SUBCASE("before an opening one, its own pair")
    {
        view.MoveCaret(1, 7, false, false, 0);
        CHECK(view.BraceColumn(2) == 7);
        CHECK(view.BraceColumn(3) == 9);
    }
    SUBCASE("inside a literal or a comment, none")
    {
        view.MoveCaret(1, 14, false, false, 0);
        // A line of 0 means that the slot holds no parenthesis, since real lines start at 1.
        CHECK(view.BraceLine(0) == 0);
        view.MoveCaret(1, 20, false, false, 0);
        CHECK(view.BraceLine(2) == 0);
    }
    SUBCASE("not inside the selection")
    {
        view.MoveCaret(1, 10, false, false, 0);
        // The selection covers columns 10 to 15 and so the closing parenthesis at 15. Its mark is
        // left out, while the one at column 5 lies outside and stays.
        view.MoveCaret(1, 16, true, false, 0);
        CHECK(view.BraceLine(0) == 1);
        CHECK(view.BraceLine(1) == 0);
    }
}

TEST_CASE_FIXTURE(ViewFixture, "breakpoint marks and debugger highlights move with their lines")
{
    Load(L"a\r\nb\r\nc\r\nd\r\n");
    view.SetBreakpointMark(2, 1);
    view.SetBreakpointMark(4, 0);
    view.SetExecutionLine(3);
    view.SetStackLine(4);
    // Two lines are added above the marks, so each moves down by two: 2 to 4, 4 to 6 and the
    // execution line from 3 to 5.
    view.InsertLines(1, 2);
    CHECK(view.HasBreakpoint(4));
    CHECK(view.HasBreakpoint(6));
    CHECK(view.ExecFirst() == 5);
    CHECK(view.StackFirst() == 6);
    CHECK(view.StackLast() == 6);

    view.DeleteLines(3, 4);
    CHECK(view.BreakpointCount() == 1);
    CHECK(view.StackFirst() == 4);
    // The array starts with three elements. The call resizes it to the number of breakpoints,
    // which is 1.
    SAFEARRAYBOUND bound{3, 0};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
    REQUIRE(sheet.CopyBreakpointLines(array, VT_I4));
    CHECK(array->rgsabound[0].cElements == 1);
    LONG index = 0, line = 0;
    SafeArrayGetElement(array, &index, &line);
    CHECK(line == 4);
    SafeArrayDestroy(array);

    // Deleting the line of the stack highlight removes it.
    view.DeleteLines(4, 4);
    CHECK(view.StackFirst() == 0);

    // A mark the engine refuses is dropped.
    host.refusedBreakpoint = 1;
    view.SetBreakpointMark(1, 1);
    CHECK_FALSE(view.RevalidateBreakpoints());
    CHECK_FALSE(view.HasBreakpoint(1));
}

namespace {

struct Visit {
    int first, last;
    LineKind kind;
    std::wstring text;
};

// The walk goes on for as long as the callback returns true. The text comes with a length and is
// copied by it, so that the visits can be compared after the walk has ended.
bool Record(LineWalk& walk)
{
    static_cast<std::vector<Visit>*>(walk.context)
        ->push_back({walk.firstLine, walk.lastLine, walk.kind, std::wstring(walk.text, walk.length)});
    return true;
}

} // namespace

TEST_CASE_FIXTURE(ViewFixture, "walks pass continued lines once, with their kinds combined")
{
    Load(Lines({L"Dim a", L"Sub Main(x, _", L"    y)", L"End Sub"}));
    std::vector<Visit> visits;
    LineWalk walk;
    // The last argument filters by kind. With kProcedureLevel, "Dim a" is passed over and the
    // header and "End Sub" remain; with 0 below, the three logical lines are visited.
    walk.Init(&visits, Record, line_kind::kProcedureLevel);
    CHECK(view.WalkLines(walk, 0));
    REQUIRE(visits.size() == 2);
    CHECK(visits[0].first == 2);
    CHECK(visits[0].last == 3);
    CHECK(U8(visits[0].text) == "Sub Main(x, _\r\n    y)");
    CHECK(line_kind::IsProcedureHeader(visits[0].kind));

    // After an edit the joined text is built from the private lines.
    view.SetCaret(3, 4, 0);
    Type(view, L"z");
    visits.clear();
    // The caret leaves the edited line before the walk. The two physical lines must still be
    // joined into one visit, now with the typed "z" in it.
    view.SetCaret(4, 0, 0);
    walk.Init(&visits, Record, 0);
    CHECK(view.WalkLines(walk, 1));
    REQUIRE(visits.size() == 3);
    CHECK(visits[1].first == 2);
    CHECK(U8(visits[1].text) == "Sub Main(x, _\r\n    zy)");
}

TEST_CASE_FIXTURE(ViewFixture, "a loaded line whose only word ends it is classified without the line below it")
{
    Load(Lines({L"Public", L"x As Long", L"End", L"Dim y As Long"}));
    std::vector<Visit> visits;
    LineWalk walk;
    walk.Init(&visits, Record, line_kind::kTyped);
    CHECK(view.WalkLines(walk, 0));
    std::vector<int> typed;
    for (const Visit& visit : visits) typed.push_back(visit.first);
    CHECK(typed == std::vector<int>{1, 2, 4}); // "Public" alone declares, as "Public x" does
    CHECK(view.LineAt(1)->GetKindFor(0) == line_kind::kPublicDeclaration);
}

TEST_CASE_FIXTURE(ViewFixture, "a procedure is selected from the previous End Sub or the header")
{
    Load(Lines({L"Dim a", L"", L"Sub One()", L"End Sub", L"", L"Sub Two()", L"  x = 1", L"End Sub"}));
    view.SetCaret(7, 0, 0);
    view.SelectProcedure();
    SelRange range = view.GetSelectionRange();
    CHECK(range.firstLine == 5);
    CHECK(range.lastLine == 9);
    view.SetCaret(1, 0, 0);
    view.SelectProcedure();
    CHECK(view.GetSelectionRange().lastLine == 2);
}

TEST_CASE_FIXTURE(ViewFixture, "exit targets are the blocks still open at the caret")
{
    Load(Lines({L"Sub Main()", L"  Do", L"    For i = 1 To 2", L"    Next", L"    While x", L"      y", L"End Sub"}));
    view.SetCaret(6, 0, 0);
    WStringBuilder out;
    AppendExitTargets(out, view, 1);
    // The "For" is closed by its "Next" and is not offered. The others are listed from the
    // innermost block outwards, after the entry for them all.
    CHECK(U8(out.Text()) == "All G\r\nWhile G\r\nDo G\r\nSub G\r\n");
}

TEST_CASE_FIXTURE(ViewFixture, "'#Reference lines move out of the code, each once")
{
    const wchar_t* reference = L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE";
    Load(Lines({reference, L"Sub Main()", reference, L"End Sub"}));
    WString block = view.ExtractReferenceLines((std::wstring(reference) + L"\r\n'#Reference other\r\n").c_str());
    // The line stands twice in the code and once in the block handed in, and the result has it
    // once. It now follows the other line, although it was first in the given block.
    CHECK(U8(block) == U8(L"'#Reference other\r\n" + std::wstring(reference) + L"\r\n"));
    CHECK(TextOf(view) == Lines({L"Sub Main()", L"End Sub"}));
}

TEST_CASE_FIXTURE(ViewFixture, "a VB_HelpId attribute in a procedure gives its help topic")
{
    Load(Lines({L"Sub A()", L"Attribute A.VB_HelpId = &H1F", L"End Sub", L"Sub B()", L"Attribute B.VB_HelpId = 42",
                L"End Sub", L"Sub C()", L"End Sub", L"Attribute C.VB_HelpId = 7"}));
    long topic = 0;
    CHECK(view.FindHelpId(1, &topic));
    CHECK(topic == 0x1F);
    CHECK(view.FindHelpId(4, &topic));
    CHECK(topic == 42);
    // The search ends with the procedure.
    CHECK_FALSE(view.FindHelpId(7, &topic));

    // A name cut short is no help id (nothing past the line is read); only ASCII digits count.
    Load(Lines({L"Sub D()", L"Attribute D.VB_Help", L"End Sub", L"Sub E()", L"Attribute E.VB_HelpId = &H\xFF11",
                L"End Sub", L"Sub F()", L"Attribute F.VB_HelpId = &HFFFFFFFF", L"End Sub"}));
    // In D the name stops at "VB_Help". In E the digit after &H is a full-width one, which is a
    // digit in Unicode but not in ASCII.
    CHECK_FALSE(view.FindHelpId(1, &topic));
    CHECK_FALSE(view.FindHelpId(4, &topic));
    CHECK(view.FindHelpId(7, &topic));
    // Eight F digits fill the 32 bits of a long, which reads as -1. The return value tells whether
    // an id was found, not the number.
    CHECK(topic == -1);
}

TEST_CASE_FIXTURE(ViewFixture, "a new tab width keeps the caret after the same character")
{
    Load(L"\tx = 1\r\n");
    view.MoveCaret(1, 5, false, false, 0);
    Send(view, vm::kSetTabWidth, 0, 8);
    CHECK(view.TabWidth() == 8);
    // The caret stands after "x". With a tab of 4 that is column 4 + 1 = 5, with a tab of 8 it is
    // 8 + 1 = 9.
    CHECK(view.CaretColumn() == 9);
    // A width of 12 is turned down: the message returns 1 and the width stays 8.
    CHECK(Send(view, vm::kSetTabWidth, 0, 12) == 1);
    CHECK(view.TabWidth() == 8);
}
