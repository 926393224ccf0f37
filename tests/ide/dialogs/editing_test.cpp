// Reordering, selecting, dragging and the property values of dialog items.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/dialogs/dialog_editor/source.h"
#include "tests/ide/text/text_test_support.h"

#include <string>

using namespace kvb::ide;
using namespace kvb::ide::dialogs;
using kvb::ide::testing::U8;

namespace {

/// A dialog read from item lines.
struct Fixture {
    explicit Fixture(const wchar_t* items)
    {
        const std::wstring module = std::wstring(L"Begin Dialog D 400,203\r\n") + items + L"End Dialog\r\n";
        TextLines lines(module.c_str(), 1);
        LoadDialogFromSource(editor, lines);
        LoadDialogItems(editor, lines);
    }
    /// The field names in item order, each with its group after a colon.
    std::string Order() const
    {
        std::string order;
        for (int index = 0; index < editor.ItemCount(); ++index) {
            if (!order.empty()) order += ' ';
            order += U8(editor.Item(index).FieldName());
            const WString group = editor.Item(index).GetOptionGroup();
            if (!group.IsEmpty()) order += ":" + U8(group);
        }
        return order;
    }
    DialogEditor editor;
};

constexpr const wchar_t* kGroupOfThree = L"PushButton 1,1,9,9,\"P\",.P\r\n"
                                         L"OptionGroup .G\r\n"
                                         L"OptionButton 1,1,9,9,\"A\",.A\r\n"
                                         L"OptionButton 1,1,9,9,\"B\",.B\r\n"
                                         L"OptionButton 1,1,9,9,\"C\",.C\r\n"
                                         L"Text 1,1,9,9,\"T\",.T\r\n"
                                         L"OptionGroup .H\r\n"
                                         L"OptionButton 1,1,9,9,\"X\",.X\r\n"
                                         L"OptionButton 1,1,9,9,\"Y\",.Y\r\n";

} // namespace

TEST_CASE("moving an item never splits an option group")
{
    struct Case {
        int selected;
        int direction;
        const char* order;
    };
    const Case cases[] = {
        {2, kTowardsEnd, "P A:G C:G B:G T X:H Y:H"},   // the middle button swaps with the last
        {3, kTowardsEnd, "P T A:G B:G C:G X:H Y:H"},   // the last moves the whole group past the Text
        {4, kTowardsEnd, "P A:G B:G C:G X:H Y:H T"},   // the Text moves past the whole group after it
        {0, kTowardsEnd, "A:G B:G C:G P T X:H Y:H"},   // the PushButton goes past the whole group
        {4, kTowardsBegin, "P T A:G B:G C:G X:H Y:H"}, // and back in front of it
        {5, kTowardsEnd, "P A:G B:G C:G T Y:H X:H"},   // a first button swaps inside its group
        {6, kTowardsEnd, "P A:G B:G C:G T X:H Y:H"},   // nothing to move past
        {-1, kTowardsEnd, "P A:G B:G C:G T X:H Y:H"},  // the dialog does not move
    };
    for (const Case& c : cases) {
        CAPTURE(c.selected);
        Fixture fixture(kGroupOfThree);
        fixture.editor.Select(c.selected);
        MoveSelected(fixture.editor, c.direction);
        CHECK(fixture.Order() == c.order);
        CHECK(CountSubstring(WriteDialogSource(fixture.editor).Text(), L"OptionGroup") == 2);
    }
}

TEST_CASE("keys select by item, by group stop and inside a group; deleting selects the item before")
{
    Fixture fixture(kGroupOfThree);
    DialogEditor& editor = fixture.editor;
    SelectAdjacentGroup(editor, kTowardsEnd);
    CHECK(editor.Selection() == 0);
    SelectAdjacentGroup(editor, kTowardsEnd);
    CHECK(editor.Selection() == 1);
    SelectAdjacentGroup(editor, kTowardsEnd);
    CHECK(editor.Selection() == 4);
    SelectAdjacentGroup(editor, kTowardsBegin);
    CHECK(editor.Selection() == 1);
    SelectWithinGroup(editor, kTowardsEnd);
    SelectWithinGroup(editor, kTowardsEnd);
    SelectWithinGroup(editor, kTowardsEnd);
    CHECK(editor.Selection() == 3);
    editor.Select(6);
    SelectAdjacent(editor, kTowardsEnd);
    CHECK(editor.Selection() == -1);
    SelectAdjacent(editor, kTowardsBegin);
    CHECK(editor.Selection() == 6);

    CHECK(ControlIndex(editor, editor.Item(1), false) == 2);
    CHECK(ControlIndex(editor, editor.Item(6), true) == 8);
    CHECK(U8(ItemDescription(editor, editor.Item(0))) == "0: [1] PushButton 1,1,9,9,\"P\",.P");

    editor.Select(0);
    DeleteSelected(editor);
    CHECK(editor.Selection() == -1);
    CHECK(editor.ItemCount() == 6);
    DeleteSelected(editor);
    CHECK(editor.ItemCount() == 6);
}

TEST_CASE("renaming a button's group renames its run, or moves it into the group it names")
{
    Fixture renamed(kGroupOfThree);
    RenameOptionGroup(renamed.editor, 2, L"New Name");
    CHECK(renamed.Order() == "P A:NewName B:NewName C:NewName T X:H Y:H");
    CHECK(renamed.editor.Modified());

    Fixture joined(kGroupOfThree);
    RenameOptionGroup(joined.editor, 1, L"H");
    CHECK(joined.Order() == "P B:G C:G T A:H X:H Y:H");
    RenameOptionGroup(joined.editor, 4, L"G");
    CHECK(joined.Order() == "P B:G C:G A:G T X:H Y:H");
}

TEST_CASE("dragging keeps items inside the dialog, at least 5 pixels, and on the grid")
{
    const RECT bounds{0, 0, 300, 200};
    struct Case {
        int mode, dx, dy;
        RECT expected;
    };
    const Case cases[] = {
        {kDragMove, -50, 10, {0, 20, 40, 50}}, // stops at the left edge
        {kDragMove, 500, 500, {260, 170, 300, 200}},
        {11, -100, 0, {10, 10, 15, 40}}, // no smaller than 5 pixels
        {13, -30, -30, {0, 0, 50, 40}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.mode);
        const RECT r = DragPixels({10, 10, 50, 40}, c.mode, c.dx, c.dy, bounds);
        CHECK(r.left == c.expected.left);
        CHECK(r.top == c.expected.top);
        CHECK(r.right == c.expected.right);
        CHECK(r.bottom == c.expected.bottom);
    }

    // A new item drawn from its click point: the side of the movement follows the mouse.
    const RECT created = DragPixels({100, 100, 100, 100}, kDragCreate, -20, 3, bounds);
    CHECK(created.left == 80);
    CHECK(created.right == 100);
    CHECK(created.bottom == 105);

    Fixture fixture(L"Text 300,150,90,40,\"T\",.T\r\n");
    DialogEditor& editor = fixture.editor;
    CHECK(SnapRect(editor, {13, 11, 90, 14}) == UnitRect{10, 14, 90, 14});
    editor.grid.snap = false;
    CHECK(SnapRect(editor, {13, 11, 90, 14}) == UnitRect{13, 11, 90, 14});
    editor.grid.snap = true;
    // The dialog shrinks no further than its items reach, and only from the right and the bottom.
    CHECK(DialogDragResult(editor, editor.GetDialog().Rect(), 17, -200, -200) == UnitRect{0, 0, 390, 190});
    CHECK(DialogDragResult(editor, editor.GetDialog().Rect(), 13, 50, 50) == UnitRect{0, 0, 400, 203});

    CHECK(PropertyRect(editor, -4, 3, 0, 2) == UnitRect{0, 3, 10, 7});
    CHECK(ClampGridStep(1) == 2);
    CHECK(ClampGridStep(99) == 50);
}
