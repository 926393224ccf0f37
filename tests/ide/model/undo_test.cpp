// Undo and redo of a sheet, the modified flag across a save, and a pane that keeps to its character limit.
#include "tests/ide/model/model_test_support.h"

#include <doctest.h>

#include <cstdio>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

// Members are built in the order they are declared, so the host stands before the sheet it makes
// and the sheet before the view taken from it. Lines count from 1 and columns from 0.
struct UndoFixture {
    FakeHost host;
    Sheet& sheet = host.AddSheet(L"main.kvb");
    EditView& view = *sheet.View();

    UndoFixture()
    {
        sheet.SetText(L"one\r\ntwo\r\nthree\r\n");
        // Loading is not an edit of the user's, so the flag is cleared here and a later IsModified
        // answers for the test's own edits.
        sheet.SetModified(false);
    }
    void Undo() { sheet.Undo(UndoChain::kUndo); }
    void Redo() { sheet.Undo(UndoChain::kRedo); }
};

} // namespace

TEST_CASE_FIXTURE(UndoFixture, "typing on one line is one step; moving to other lines starts new ones")
{
    view.SetCaret(3, 5, 0);
    Type(view, L" four");
    CHECK(sheet.CountUndoSteps(UndoChain::kUndo) == 1);
    view.SetCaret(2, 3, 0);
    Type(view, L"x");
    view.SetCaret(3, 0, 0);
    Type(view, L"y");
    CHECK(sheet.CountUndoSteps(UndoChain::kUndo) == 3);
    // Two undos take back "y" and then "x", newest first. The five characters of " four" are still
    // one step and go with the third undo.
    Undo();
    Undo();
    CHECK(TextOf(view) == L"one\r\ntwo\r\nthree four\r\n");
    Undo();
    CHECK(TextOf(view) == L"one\r\ntwo\r\nthree\r\n");
    CHECK_FALSE(sheet.CanUndo(UndoChain::kUndo));
}

TEST_CASE_FIXTURE(UndoFixture, "redo restores the text and the caret; a new edit discards redo")
{
    view.SetCaret(1, 3, 0);
    view.ReplaceSelection(L"\r\nnew", true, false, 0);
    std::wstring edited = TextOf(view);
    // The caret is recorded instead of spelled out, so the redo is measured against what the edit
    // itself left behind.
    int line = view.CaretLine(), column = view.CaretColumn();
    Undo();
    CHECK(TextOf(view) == L"one\r\ntwo\r\nthree\r\n");
    CHECK(sheet.CanUndo(UndoChain::kRedo));
    Redo();
    CHECK(TextOf(view) == edited);
    CHECK(view.CaretLine() == line);
    CHECK(view.CaretColumn() == column);

    // This undo fills the redo chain again. Without it the typed "z" would have nothing to
    // discard.
    Undo();
    Type(view, L"z");
    CHECK_FALSE(sheet.CanUndo(UndoChain::kRedo));
}

TEST_CASE_FIXTURE(UndoFixture, "21 edits undo only 20")
{
    // The caret goes back to column 0 each time, so the digits pile up in front: after three edits
    // the line reads "210one". Past the limit of 20 steps the oldest one is dropped, and its "0"
    // can no longer be undone.
    for (int i = 0; i < 21; ++i) {
        view.SetCaret(1, 0, 0);
        view.ReplaceSelection(std::to_wstring(i % 10).c_str(), true, false, 0);
    }
    int undone = 0;
    while (sheet.CanUndo(UndoChain::kUndo)) Undo(), ++undone;
    CHECK(undone == 20);
    // What is left is the state after the first edit.
    CHECK(LineText(view, 1) == L"0one");
}

TEST_CASE_FIXTURE(UndoFixture, "a joined step undoes with the one below it and counts with it")
{
    view.SetCaret(1, 3, 0);
    view.ReplaceSelection(L"\r\n", true, false, 0);
    // The third argument joins this edit to the step below it. Two replacements thus count as one
    // step, and a single Undo or Redo runs through both.
    view.ReplaceSelection(L"\r\nEnd Sub", true, true, 0);
    CHECK(sheet.CountUndoSteps(UndoChain::kUndo) == 1);
    Undo();
    CHECK(TextOf(view) == L"one\r\ntwo\r\nthree\r\n");
    Redo();
    CHECK(TextOf(view) == L"one\r\n\r\nEnd Sub\r\ntwo\r\nthree\r\n");
}

TEST_CASE_FIXTURE(UndoFixture, "after a save, undo makes the sheet modified again")
{
    view.SetCaret(1, 3, 0);
    Type(view, L"!");
    view.SetCaret(2, 3, 0);
    Type(view, L"?");
    CHECK(sheet.IsModified());
    // The save is made with two steps on the undo chain. That point becomes the unmodified one, so
    // a move away from it in either direction changes the flag and a return clears it again.
    sheet.MarkSaved(L"main.kvb");
    CHECK_FALSE(sheet.IsModified());
    Undo();
    CHECK(sheet.IsModified());
    // Redone, the text is the saved one again.
    Redo();
    CHECK_FALSE(sheet.IsModified());

    // The text as loaded is not the saved file any more.
    sheet.SetModified(false);
    // The fixture cleared the flag for this very text, but that was before the save. Two undos
    // reach it again, and now it differs from the file, so it has to count as modified.
    Undo();
    Undo();
    CHECK(TextOf(view) == L"one\r\ntwo\r\nthree\r\n");
    CHECK(sheet.IsModified());
}

TEST_CASE("a pane at its character limit loses whole top lines, and undo afterwards changes nothing")
{
    FakeHost host;
    Sheet pane(host, SheetKind::kImmediate);
    EditView& view = *pane.View();
    Send(view, EM_LIMITTEXT, 100000);
    std::wstring text;
    char line[64];
    for (int i = 0; i < 1999; ++i) {
        // Each line is 5 + 5 + 1 + 37 = 48 characters and gets a line break, which makes 50. 1999
        // of them give 99950, just 50 below the limit.
        std::snprintf(line, sizeof line, "line %05d %037d", i, 0);
        // The two pointers are taken as a range, which widens each char to a wchar_t while it is
        // appended.
        text.append(line, line + 48).append(L"\r\n");
    }
    view.SetText(text.c_str());
    CHECK(view.TextLength() == 99950);

    view.SetCaret(view.LineCount() + 1, 0, 0);
    // 202 more characters would make 100152. Dropping three lines of 50 still leaves 100002, so
    // four go and 99952 remain. The first line left is then number 00004.
    view.ReplaceSelection(std::wstring(200, L'x').append(L"\r\n").c_str(), true, false, 0);
    CHECK(view.TextLength() <= 100000);
    CHECK(LineText(view, 1).rfind(L"line 00004 ", 0) == 0);
    CHECK(LineText(view, view.LineCount()) == std::wstring(200, L'x'));

    std::wstring trimmed = TextOf(view);
    // After the trim no step is left on the undo chain. An Undo on the empty chain must leave both
    // the text and the stored length as they are.
    CHECK_FALSE(pane.CanUndo(UndoChain::kUndo));
    pane.Undo(UndoChain::kUndo);
    CHECK(TextOf(view) == trimmed);
    CHECK(view.TextLength() == static_cast<int>(trimmed.size()));
}

TEST_CASE("undo restores lines that hold NULs")
{
    FakeHost host;
    Sheet& sheet = host.AddSheet(L"main.kvb");
    // The length is given because a string built from the bare literal would end at the NUL. The
    // eight units are a, NUL, b, two for the break, c and two more for the break.
    const std::wstring text(L"a\0b\r\nc\r\n", 8);
    sheet.SetText(text.data(), static_cast<int>(text.size()));
    EditView& view = *sheet.View();
    view.SetCaret(1, 3, 0);
    Type(view, L"!");
    view.SetCaret(2, 0, 0);
    CHECK(TextOf(view) == std::wstring(L"a\0b!\r\nc\r\n", 9));
    sheet.Undo(UndoChain::kUndo);
    CHECK(TextOf(view) == text);
}

TEST_CASE("random edits keep the length and line count true, and each undoes and redoes exactly")
{
    FakeHost host;
    Sheet& sheet = host.AddSheet(L"main.kvb");
    EditView& view = *sheet.View();
    sheet.SetText(L"Sub Main()\r\n    x = 1\r\nEnd Sub\r\n");
    // A fixed seed gives the same edits on each run, so the step number in a failure message is
    // enough to find the edit again. Unsigned arithmetic wraps by definition.
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245 + 12345;
        // The low bits of such a generator repeat after a short period, so the upper ones are
        // used. The range must not be 0.
        return (seed >> 16) % range;
    };
    const wchar_t* inserts[] = {L"",
                                L"a",
                                L"\r\n",
                                L"b\r\nc",
                                L"\r\n\r\n",
                                L"Dim q _\r\n  As Long",
                                L"\t",
                                L"x ",
                                L"endif",
                                L"Sub S()\r\n  y = 2\r\nEnd Sub\r\n",
                                L"'#Reference r\r\n",
                                L"\U0001F600"};
    for (int step = 0; step < 300; ++step) {
        CAPTURE(step);
        std::wstring before = TextOf(view);
        // One more than the line count, because the empty last line can hold the caret too. It
        // also keeps the range above 0 when the text is empty.
        int lines = view.LineCount() + 1;
        int anchorLine = 1 + next(lines), caretLine = 1 + next(lines);
        view.MoveCaret(anchorLine, next(12), false, false, 0);
        // The third argument keeps the anchor and so makes a selection, forwards or backwards.
        // Columns run from 0 to 11 and may lie past the end of a short line.
        view.MoveCaret(caretLine, next(12), true, false, 0);
        const wchar_t* insert = inserts[next(std::size(inserts))];
        view.ReplaceSelection(insert, true, false, 0);
        std::wstring after = TextOf(view);
        int breaks = 0;
        // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an
        // empty text.
        for (size_t i = 0; i + 1 < after.size(); ++i) breaks += after[i] == L'\r' && after[i + 1] == L'\n';
        REQUIRE(view.TextLength() == static_cast<int>(after.size()));
        REQUIRE(view.LineCount() == breaks);
        // An empty text has no line break at its end. It is tested first, since size() - 2 would
        // otherwise start the comparison out of range.
        REQUIRE((after.empty() || after.compare(after.size() - 2, 2, L"\r\n") == 0));
        sheet.Undo(UndoChain::kUndo);
        REQUIRE(U8(TextOf(view)) == U8(before));
        // The redo also leaves the edited text in place for the next step, so the 300 edits build
        // on one another.
        sheet.Undo(UndoChain::kRedo);
        REQUIRE(U8(TextOf(view)) == U8(after));
    }
}
