// Reading Begin Dialog blocks into the dialog editor's items and writing them back.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/source.h"
#include "tests/ide/text/text_test_support.h"
#include "tests/support/host.h"

#include <string>

using namespace kvb::ide;
using namespace kvb::ide::dialogs;
using kvb::ide::testing::U8;

namespace {

/// An editor that has read the block around `caret` of `text`.
struct Opened {
    // The caret is a line number counted from 1: with 3, the third line of the module is the caret
    // line. The caller's pointer goes to both the kept text and the line reader, so the module is
    // read exactly as given.
    Opened(const wchar_t* source, int caret) : text(source), lines(source, caret)
    {
        // The state decides the next step. Items are read just for a block that was found; for a
        // new dialog or a refused block the editor holds no items, so tests of those states look
        // at the state or insert items themselves.
        state = LoadDialogFromSource(editor, lines);
        if (state == DialogSourceState::kFound) LoadDialogItems(editor, lines);
    }
    // The block alone, from the Begin Dialog line to the End Dialog line, without the module
    // around it.
    std::string Block() { return U8(WriteDialogSource(editor)); }
    // The whole module after the save. The edit is worked out from the editor and applied to the
    // unchanged `text`, so a comparison with the source also shows that nothing outside the block
    // moved.
    std::string Saved() { return U8(ApplySourceEdit(text.Text(), PrepareDialogSave(editor))); }

    WString text;
    TextLines lines;
    DialogEditor editor;
    DialogSourceState state;
};

std::string Narrow(const wchar_t* text) { return U8(text); }

// Every kind, option groups, comments, a kept line, an expression caption and a grid tag.
constexpr const wchar_t* kFullModule =
    L"Function DlgFunc(DlgItem$, Action%, SuppValue?) As Boolean\r\n"
    L"End Function\r\n"
    L"Sub Main\r\n"
    L"\tDim items$(2)\r\n"
    L"\tDim cap$\r\n"
    L"\tcap = \"Run\"\r\n"
    L"\tBegin Dialog UserDialog 20,30,400,203,\"Every kind\",.DlgFunc ' top %GRID:10,7,1,1\r\n"
    L"\t\tText 10,7,90,14,\"Name\",.Text1,1 ' right\r\n"
    L"\t\tTextBox 110,7,90,21,.TextBox1,-1\r\n"
    L"\t\tGroupBox 10,28,190,70,\"Group\",.GroupBox1\r\n"
    L"\t\tCheckBox 20,42,90,14,\"Check\",.CheckBox1,1\r\n"
    L"\t\t' a kept line\r\n"
    L"\t\tOptionGroup .Group1\r\n"
    L"\t\t\tOptionButton 20,56,90,14,\"A\",.OptionButton1\r\n"
    L"\t\t\tOptionButton 20,70,90,14,\"B\",.OptionButton2\r\n"
    L"\t\tComboBox 210,7,90,70,items(),.ComboBox1,2\r\n"
    L"\t\tListBox 210,84,90,70,items(),.ListBox1,1\r\n"
    L"\t\tDropListBox 10,105,90,70,items(),.DropListBox1,3\r\n"
    L"\t\tMultiListBox 110,105,90,70,items(),.MultiListBox1\r\n"
    L"\t\tPicture 310,84,80,50,\"pic.bmp\",0,.Picture1\r\n"
    L"\t\tPushButton 310,35,90,21,cap,.PushButton1\r\n"
    L"\t\tOKButton 310,7,90,21\r\n"
    L"\t\tCancelButton 310,63,90,21\r\n"
    L"\tEnd Dialog ' bottom\r\n"
    L"\tDim dlg As UserDialog\r\n"
    L"\tDebug.Print \"read\"\r\n"
    L"End Sub\r\n";

} // namespace

TEST_CASE("a block with every kind reads, writes back line for line, and still compiles and runs")
{
    Opened opened(kFullModule, 12);
    REQUIRE(opened.state == DialogSourceState::kFound);
    DialogEditor& editor = opened.editor;
    CHECK(editor.firstLine == 7);
    CHECK(editor.lastLine == 24);
    // The OptionGroup line is not an item of its own: the 14 are the remaining control lines, and
    // a group's name is held by its buttons. This fixes the indexes used below, such as 5 for the
    // second OptionButton and 11 for the PushButton.
    CHECK(editor.ItemCount() == 14);
    CHECK(editor.okCount == 1);
    CHECK(editor.cancelCount == 1);
    CHECK(editor.Selection() == 3); // the CheckBox stands on the caret line
    CHECK_FALSE(editor.Modified());

    const Dialog& dialog = editor.GetDialog();
    CHECK_FALSE(dialog.centered);
    CHECK(dialog.x == 20);
    CHECK(dialog.Rect() == UnitRect{0, 0, 400, 203});
    CHECK(Narrow(dialog.GetControlText().Text()) == "Every kind");
    CHECK(Narrow(dialog.functionName.Text()) == "DlgFunc");
    // The text after the comment sign is " top %GRID:10,7,1,1". The grid tag and the blank before
    // it are taken off, and the leading blank stays, so that writing the comment and the tag again
    // gives the same line.
    CHECK(Narrow(dialog.Comment().Text()) == " top");
    // A caption may be an expression. Here it is the variable cap, kept as source text and marked
    // as unquoted, because writing it back in quotes would turn it into the literal "cap".
    CHECK(Narrow(editor.Item(11).GetControlText().Text()) == "cap");
    CHECK_FALSE(editor.Item(11).CaptionQuoted());
    CHECK(Narrow(editor.Item(5).GetOptionGroup().Text()) == "Group1");
    // The kept comment stands above the OptionGroup line, yet it counts as a leading line of item
    // 4, the group's first button. Lines that are not items travel with the item after them.
    CHECK(editor.Item(4).LeadingLineCount() == 1);

    // Nudged: only the moved item's line changes.
    Grab& text = editor.Item(0);
    // Only x changes, from 10 to 11, so the line must be written from numbers again while the
    // other lines keep their text.
    text.SetRect({text.Rect().x + 1, text.Rect().y, text.Rect().w, text.Rect().h});
    CHECK(editor.Modified());
    std::string expected = Narrow(kFullModule);
    const std::string from = "Text 10,7,", to = "Text 11,7,";
    // The search text occurs once: "TextBox 110,7," does not contain it. Both strings have the
    // same length, and everything else in the module is compared unchanged.
    expected.replace(expected.find(from), from.size(), to);
    CHECK(opened.Saved() == expected);

    test::Host host;
    WString saved = ApplySourceEdit(opened.text.Text(), PrepareDialogSave(editor));
    // The module only declares a variable of the dialog's type and never shows the dialog, so the
    // run needs no user and prints "read".
    CHECK(host.Run(U8(saved)) == "read\n");
    CHECK(host.errors.empty());
}

TEST_CASE("the Begin Dialog line: position, centring, captions and the function")
{
    struct Case {
        const wchar_t* line;
        const char* written;
    };
    // Each case gives a line as typed and as written back. A line without a grid tag gets
    // 10,7,1,1. An empty caption is left out, while doubled quotes, a font argument and
    // expressions are kept. In the sixth case the keywords get their usual capitals, the grid 60,1
    // is limited to 50,2, and the word after the tag is lost.
    const Case cases[] = {
        {L"Begin Dialog UserDialog 400,203,\"Title\",.DialogFunc",
         "Begin Dialog UserDialog 400,203,\"Title\",.DialogFunc ' %GRID:10,7,1,1"},
        {L"Begin Dialog D 20,30,400,203", "Begin Dialog D 20,30,400,203 ' %GRID:10,7,1,1"},
        {L"Begin Dialog D 400,203,\"\"", "Begin Dialog D 400,203 ' %GRID:10,7,1,1"},
        {L"Begin Dialog D 400,203,t$ & \"x\"", "Begin Dialog D 400,203,t$ & \"x\" ' %GRID:10,7,1,1"},
        {L"Begin Dialog D 400,203,\"a\"\"b\",\"8:Arial\"",
         "Begin Dialog D 400,203,\"a\"\"b\",\"8:Arial\" ' %GRID:10,7,1,1"},
        {L"begin dialog D 400,203 ' note %grid:60,1,0,1 dropped", "Begin Dialog D 400,203 ' note %GRID:50,2,0,1"},
        {L"Begin Dialog D w+10,203", "Begin Dialog D w+10,203 ' %GRID:10,7,1,1"},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.line));
        const std::wstring module = std::wstring(c.line) + L"\r\nOKButton 0,0,10,10\r\nEnd Dialog\r\n";
        Opened opened(module.c_str(), 2);
        REQUIRE(opened.state == DialogSourceState::kFound);
        const std::string block = opened.Block();
        // The block begins with a tab. Starting at index 1 and taking one character less than the
        // position of the first line end leaves just the Begin Dialog line, without tab and line
        // end.
        CHECK(block.substr(1, block.find("\r\n") - 1) == c.written);
    }
}

TEST_CASE("item lines keep expressions, fields, options and comments as they were")
{
    // These lines must survive unchanged. Among them are an expression as x, a field name ending
    // in an underscore or a type sign, option numbers after the field, an empty caption, and array
    // names with a dot in them.
    const wchar_t* lines[] = {
        L"Text x+10,7,90,14,\"A\",.Text1 ' note",
        L"Text 10,7,90,14,\"A\",.Text1,2 ' centred",
        L"Text 10,7,90,14,\"\"",
        L"TextBox 10,7,90,21,.Name_",
        L"TextBox 10,7,90,21,.Box1,2",
        L"CheckBox 10,7,90,14,\"C\",.Check1,2",
        L"ListBox 10,7,90,70,a.b(),.List1,3",
        L"ListBox 10,7,90,70,names(),.List1",
        L"ComboBox 10,7,90,70,names(),.Combo1",
        L"Picture 10,7,90,70,\"a.bmp\",16,.Pic1",
        L"PushButton 10,7,90,21,\"Go\",.Go%",
    };
    for (const wchar_t* line : lines) {
        CAPTURE(Narrow(line));
        const std::wstring module = std::wstring(L"Begin Dialog D 400,203\r\n") + line + L"\r\nEnd Dialog\r\n";
        Opened opened(module.c_str(), 1);
        REQUIRE(opened.editor.ItemCount() == 1);
        WStringBuilder out;
        // The item line and its comment are written by separate calls, and neither adds
        // indentation or a line end. Together they must equal the source line.
        opened.editor.Item(0).WriteItemLine(out);
        opened.editor.Item(0).WriteComment(out);
        CHECK(U8(out.Get()) == Narrow(line));
    }

    SUBCASE("an expression coordinate becomes a number once the item moves")
    {
        Opened opened(L"Begin Dialog D 400,203\r\nText x+10,7,90,14,\"A\"\r\nEnd Dialog\r\n", 1);
        Grab& item = opened.editor.Item(0);
        // The new rectangle differs from the source in x alone. The expression x+10 gives way to
        // 30, since keeping it would ignore the move.
        item.SetRect({30, 7, 90, 14});
        WStringBuilder out;
        item.WriteItemLine(out);
        CHECK(U8(out.Get()) == "Text 30,7,90,14,\"A\"");
    }
    SUBCASE("an alignment without a field gets one, so that the line compiles")
    {
        // The alignment 1 follows the caption directly here. Written back, it stands after a
        // field, and the field gets the first free name of its kind, Text1.
        Opened opened(L"Begin Dialog D 400,203\r\nText 10,7,90,14,\"A\",1\r\nEnd Dialog\r\n", 1);
        WStringBuilder out;
        opened.editor.Item(0).WriteItemLine(out);
        CHECK(U8(out.Get()) == "Text 10,7,90,14,\"A\",.Text1,1");
    }
}

TEST_CASE("damaged blocks open and keep what the editor cannot read")
{
    SUBCASE("without End Dialog the block stops before the End Sub")
    {
        Opened opened(L"Sub Main\r\nBegin Dialog D 400,203\r\nOKButton 1,2,3,4\r\nEnd Sub\r\n", 3);
        CHECK(opened.editor.lastLine == 3);
        CHECK(opened.Saved() == "Sub Main\r\n\tBegin Dialog D 400,203 ' %GRID:10,7,1,1\r\n\t\tOKButton "
                                "1,2,3,4\r\n\tEnd Dialog\r\nEnd Sub\r\n");
    }
    SUBCASE("unknown kinds, missing arguments, open literals and a second OK stay as text in place")
    {
        // Two lines become items: the first OKButton and the TextBox. The underscore in "x_" has
        // no blank before it, so it does not continue the comment, and the TextBox below is still
        // read as a line of its own.
        const wchar_t* module = L"Begin Dialog D 400,203\r\n"
                                L"Gadget 1,2,3,4\r\n"
                                L"Text 10,10\r\n"
                                L"Text 1,2,3,4,\"open\r\n"
                                L"OKButton 1,2,3,4\r\n"
                                L"OKButton 5,6,7,8\r\n"
                                L"' comment ending in x_\r\n"
                                L"TextBox 1,2,3,4,.Name_\r\n"
                                L"End Dialog\r\n";
        Opened opened(module, 1);
        CHECK(opened.editor.ItemCount() == 2);
        // Lines kept as text come back without added tabs and in their old places between the
        // items, which get two tabs.
        CHECK(opened.Block() == "\tBegin Dialog D 400,203 ' %GRID:10,7,1,1\r\n"
                                "Gadget 1,2,3,4\r\nText 10,10\r\nText 1,2,3,4,\"open\r\n"
                                "\t\tOKButton 1,2,3,4\r\n"
                                "OKButton 5,6,7,8\r\n' comment ending in x_\r\n"
                                "\t\tTextBox 1,2,3,4,.Name_\r\n"
                                "\tEnd Dialog\r\n");
    }
    SUBCASE("a line continued with a blank and an underscore is one item")
    {
        Opened opened(L"Begin Dialog D 400,203\r\nText 1,2, _\r\n3,4,\"A\"\r\nEnd Dialog\r\n", 1);
        REQUIRE(opened.editor.ItemCount() == 1);
        CHECK(opened.editor.Item(0).Rect() == UnitRect{1, 2, 3, 4});
        CHECK(opened.editor.lastLine == 4);
    }
    SUBCASE("a Begin Dialog line without a size is refused")
    {
        Opened opened(L"Begin Dialog D\r\nEnd Dialog\r\n", 1);
        CHECK(opened.state == DialogSourceState::kRefused);
    }
    SUBCASE("five hundred items and huge sizes")
    {
        std::wstring module = L"Begin Dialog D 400,203\r\n";
        // The values lie outside the dialog on purpose: a huge x, a negative y and a width of 0.
        // They must be written back as they are, without being limited to the dialog's size.
        for (int index = 0; index < 500; ++index) module += L"Text 99999,-5,0,1,\"x\"\r\n";
        module += L"End Dialog\r\n";
        Opened opened(module.c_str(), 1);
        CHECK(opened.editor.ItemCount() == 500);
        CHECK(opened.Saved().find("Text 99999,-5,0,1,\"x\"") != std::string::npos);
    }
}

TEST_CASE("a new dialog is inserted before the caret with its statements and the skeleton")
{
    Opened opened(L"Sub Main\r\nEnd Sub\r\n\r\n", 3);
    CHECK(opened.state == DialogSourceState::kNew);
    DialogEditor& editor = opened.editor;
    CHECK(editor.GetDialog().Rect() == UnitRect{0, 0, 400, 203});
    // Inserting the button raises the editor's OK count at once, without reading the source again.
    Grab& ok = editor.InsertItem(DialogItemFromCode(kOKButtonItem), kNone, true);
    ok.SetRect({300, 7, 90, 21});
    CHECK(editor.okCount == 1);
    editor.GetDialog().functionName.Assign(L"DialogFunc");

    int asked = 0;
    const WString skeleton = DialogFunctionSkeleton(editor, 0, [&] { return ++asked > 0; });
    // The callback is asked once, and its yes gives the function's text. The second call returns
    // nothing and does not ask again, so the skeleton cannot be added twice.
    CHECK(asked == 1);
    CHECK(U8(skeleton).find("Private Function DialogFunc(DlgItem$, Action%, SuppValue?) As Boolean\r\n") !=
          std::string::npos);
    CHECK(DialogFunctionSkeleton(editor, 0, [&] { return ++asked > 0; }).IsEmpty());
    CHECK(asked == 1);
    DialogEditor dotNet;
    dotNet.GetDialog().functionName.Assign(L"F");
    // The second argument selects the form of the last parameter: SuppValue? for 0 and SuppValue&
    // for 2.
    CHECK(U8(DialogFunctionSkeleton(dotNet, 2, [] {
              return true;
          })).find("(DlgItem$, Action%, SuppValue&) As Boolean") != std::string::npos);
    dotNet.GetDialog().functionFromSource = false;
    // With the flag cleared and a callback that answers no, the result is empty.
    CHECK(DialogFunctionSkeleton(dotNet, 0, [] { return false; }).IsEmpty());

    CHECK(opened.Saved() ==
          "Sub Main\r\nEnd Sub\r\n"
          "\tBegin Dialog UserDialog 400,203,.DialogFunc ' %GRID:10,7,1,1\r\n"
          "\t\tOKButton 300,7,90,21\r\n\tEnd Dialog\r\n\tDim dlg As UserDialog\r\n\tDialog dlg\r\n\r\n");
}

TEST_CASE("new items are named one after another and buttons join the group before them")
{
    DialogEditor editor;
    for (int count = 0; count < 3; ++count) editor.InsertItem(DialogItemFromCode(kTextBoxItem), kNone, true);
    CHECK(Narrow(editor.Item(2).FieldName().Text()) == "TextBox3");
    editor.Item(0).SetFieldName(L"textbox9");
    editor.InsertItem(DialogItemFromCode(kTextBoxItem), kNone, true).SetFieldName(L"TEXTBOX9");
    editor.MakeFieldNameUnique(editor.Item(3));
    // Names are compared without regard to case, so TEXTBOX9 collides with textbox9. The number is
    // raised to 10 and the letters keep their own spelling.
    CHECK(Narrow(editor.Item(3).FieldName().Text()) == "TEXTBOX10");

    Grab& first = editor.InsertItem(DialogItemFromCode(kOptionButtonItem), kNone, true);
    Grab& second = editor.InsertItem(DialogItemFromCode(kOptionButtonItem), kNone, true);
    CHECK(Narrow(first.GetOptionGroup().Text()) == "Group1");
    CHECK(Narrow(second.GetOptionGroup().Text()) == "Group1");
    CHECK(Narrow(second.GetControlText().Text()) == "OptionButton2");
    editor.InsertItem(DialogItemFromCode(kCheckBoxItem), kNone, true);
    // Items 4 and 5 form Group1. The CheckBox between them and this button breaks the run, so the
    // button starts Group2 instead of joining.
    CHECK(Narrow(editor.InsertItem(DialogItemFromCode(kOptionButtonItem), kNone, true).GetOptionGroup().Text()) ==
          "Group2");
    // The second argument gives the direction: 1 finds the last button of the group, 0 the first.
    // From either button of Group1 the ends are items 4 and 5.
    CHECK(editor.OptionGroupEnd(4, 1) == 5);
    CHECK(editor.OptionGroupEnd(5, 0) == 4);

    CHECK(Narrow(IncrementTrailingNumber(WString(L"Check9")).Text()) == "Check10");
    // A trailing 0 goes to 2 and not to 1, while 9 carries over to 10 and makes the name longer.
    CHECK(Narrow(IncrementTrailingNumber(WString(L"TextBox0")).Text()) == "TextBox2");
    // A digit cannot begin the name, and the blank and the exclamation mark are dropped. A name in
    // square brackets is kept whole, blank included.
    CHECK(Narrow(SanitizeIdentifier(L"1st name!").Text()) == "stname");
    CHECK(Narrow(SanitizeIdentifier(L"[odd name]").Text()) == "[odd name]");
}

TEST_CASE("copying and pasting an item staggers and renames it inside the selected group")
{
    Opened opened(L"Begin Dialog D 400,203\r\nOptionGroup .G\r\nOptionButton 10,7,90,14,\"A\",.Opt1\r\n"
                  L"OptionButton 10,21,90,14,\"B\",.Opt2\r\nOKButton 1,2,3,4\r\nEnd Dialog\r\n",
                  3);
    DialogEditor& editor = opened.editor;
    REQUIRE(editor.Selection() == 0);
    const WString copied = CopyDialogItemsText(editor);
    // The copy holds the bare item line. The group's name is not in it, so pasting has to take the
    // group from the selected button.
    CHECK(U8(copied) == "OptionButton 10,7,90,14,\"A\",.Opt1\r\n");
    CHECK(PasteDialogItems(editor, copied.Text()));
    REQUIRE(editor.ItemCount() == 4);
    CHECK(editor.Selection() == 1);
    const Grab& pasted = editor.Item(1);
    // The copy moves by one grid step, 10 across and 7 down: 10,7 becomes 20,14. Opt2 is already
    // taken, so the field becomes Opt3.
    CHECK(pasted.Rect() == UnitRect{20, 14, 90, 14});
    CHECK(Narrow(pasted.FieldName().Text()) == "Opt3");
    CHECK(Narrow(pasted.GetOptionGroup().Text()) == "G");
    // The copy went between the two buttons of G. A single OptionGroup line shows that the group
    // was not split.
    CHECK(CountSubstring(WriteDialogSource(editor).Text(), L"OptionGroup") == 1);

    SUBCASE("a pasted second OK button is dropped; a Begin line other than Begin Dialog is no dialog")
    {
        // The editor already has an OK button, and "Beginning 1" opens no block, so nothing is
        // added and the paste reports failure.
        CHECK_FALSE(PasteDialogItems(editor, L"OKButton 1,1,1,1\r\nBeginning 1\r\n"));
        CHECK(editor.ItemCount() == 4);
    }
    SUBCASE("an item that joins no group is pasted after the selected button's whole group")
    {
        CHECK(PasteDialogItems(editor, L"Text 1,2,3,4,\"T\"\r\n"));
        // The group now covers items 0 to 2, and item 1 is selected. A Text put right after the
        // selection would split the group, so it goes to index 3.
        CHECK(editor.Selection() == 3);
        CHECK(U8(editor.Item(3).GetKeyword()) == "Text");
        CHECK(CountSubstring(WriteDialogSource(editor).Text(), L"OptionGroup") == 1);
    }
    SUBCASE("a pasted block replaces the items")
    {
        CHECK(PasteDialogItems(editor, L"Begin Dialog E 100,50 ' %GRID:5,5,0,0\r\nText 1,2,3,4,\"T\"\r\nEnd Dialog"));
        CHECK(editor.ItemCount() == 1);
        CHECK(Narrow(editor.GetDialog().name.Text()) == "E");
        CHECK(editor.grid.width == 5);
        // The old OKButton went with the replaced items, so the count must fall back to 0, or a
        // new OK button would be taken for a second one.
        CHECK(editor.okCount == 0);
    }
}

TEST_CASE("units, hit codes and the grid")
{
    const DialogBaseUnits units{6, 13};
    // A unit is an eighth of the base width and a twelfth of the base height. So 10 * 6 / 8 = 7.5
    // is cut to 7, and 12 * 13 / 12 = 13; the size 80,24 becomes 60,26.
    const RECT pixels = DialogUnitsToPixels({10, 12, 80, 24}, units);
    CHECK(pixels.left == 7);
    CHECK(pixels.top == 13);
    CHECK(pixels.right - pixels.left == 60);
    CHECK(pixels.bottom - pixels.top == 26);
    // The way back has to undo the cut: 7 * 8 / 6 is 9.33 and must give 10 again, so that
    // converting to pixels and back does not move an item.
    CHECK(PixelsToDialogUnits(pixels, units) == UnitRect{10, 12, 80, 24});

    const RECT screen{100, 100, 200, 150};
    Dialog dialog;
    Text text;
    CHECK(HitTest(text, screen, {150, 120}) == 1);
    CHECK(HitTest(text, screen, {50, 50}) == 0);
    // The codes are those of Windows hit testing: 13 is the top left corner and 17 the bottom
    // right. The point lies 3 pixels outside the rectangle and still meets the corner handle. The
    // dialog itself answers 1 there, having no handle at its top left.
    CHECK(HitTest(text, screen, {97, 97}) == 13);
    CHECK(HitTest(dialog, screen, {97, 97}) == 1);
    CHECK(HitTest(dialog, screen, {202, 152}) == 17);
    CHECK(SnapToGrid(13, 10) == 10);
    // Values go to the nearest multiple of the step: 13 is nearer to 10 than to 20, and 11 is
    // nearer to 14 than to 7.
    CHECK(SnapToGrid(11, 7) == 14);
}
