// The item property dialog and the grid settings, driven through their controls.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/property_dialog.h"
#include "ide/dialogs/dialog_editor/source.h"
#include "ide/frame/window/resource_ids.h"
#include "tests/ide/text/text_test_support.h"

#include <korvane/automation.h>

#include <string>

using namespace kvb::ide;
using namespace kvb::ide::dialogs;
using kvb::ide::testing::U8;

namespace {

// Builds a module with one dialog block around the given items, loads it into an editor and owns
// the windows of the test. Lines count from 1 and "Begin Dialog" is the first, so caret 2 stands
// on the first line of the items. Tests open the property dialog, fill its controls, deactivate it
// and read the outcome back as a source line.
struct Fixture {
    explicit Fixture(const wchar_t* items, int caret)
    {
        const std::wstring module = std::wstring(L"Begin Dialog D 400,203\r\n") + items + L"End Dialog\r\n";
        TextLines lines(module.c_str(), caret);
        // The dialog is loaded before its items, both from the same lines and caret.
        LoadDialogFromSource(editor, lines);
        LoadDialogItems(editor, lines);
        owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~Fixture()
    {
        // The dialog goes before its owner, since destroying an owner also destroys the windows it
        // owns. The editor the dialog points to is a member, so it is still alive here.
        if (dialog) DestroyWindow(dialog);
        DestroyWindow(owner);
    }
    HWND Open()
    {
        // Created modeless, so the call returns at once and the test can drive the controls
        // without a message loop. The editor reaches the dialog procedure as the creation
        // parameter.
        dialog = CreateDialogParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_ITEM_PROPERTIES), owner,
                                    PropDlgProc, reinterpret_cast<LPARAM>(&editor));
        REQUIRE(dialog);
        return dialog;
    }
    std::string Text(int id) const
    {
        wchar_t buffer[256] = {};
        GetDlgItemTextW(dialog, id, buffer, 256);
        return U8(buffer);
    }
    void Set(int id, const wchar_t* text) const { SetDlgItemTextW(dialog, id, text); }
    // Reads the control's own style bit: IsWindowVisible would also depend on whether the dialog
    // itself is shown.
    bool Shown(int id) const { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    // Sent directly, so the values have been applied when this returns and no real change of
    // activation is needed.
    void Deactivate() const { SendMessageW(dialog, WM_ACTIVATE, WA_INACTIVE, 0); }
    std::string Line()
    {
        WStringBuilder out;
        // With no item selected (-1) this yields the "Begin Dialog" line, otherwise the line of
        // the selected item.
        editor.SelectedGrab().WriteItemLine(out);
        return U8(out.Get());
    }

    DialogEditor editor;
    HWND owner = nullptr;
    HWND dialog = nullptr;
};

} // namespace

TEST_CASE("the property dialog shows an item's values and applies them when it loses activation")
{
    Fixture fixture(L"Text 10,7,90,14,\"Name\",.Text1\r\n", 2);
    REQUIRE(fixture.editor.Selection() == 0);
    HWND dialog = fixture.Open();
    wchar_t title[64] = {};
    GetWindowTextW(dialog, title, 64);
    CHECK(U8(title) == "Edit Text Properties");
    CHECK(fixture.Text(IDC_PROP_LEFT) == "10");
    CHECK(fixture.Text(IDC_PROP_CAPTION) == "Name");
    CHECK(fixture.Shown(IDC_PROP_CAPTION));
    CHECK(fixture.Shown(IDC_PROP_OPTIONS));
    CHECK_FALSE(fixture.Shown(IDC_PROP_ARRAY));

    // Bad input is corrected on applying: left -4 becomes 0, width 0 becomes 10, and the field
    // "1st name!" loses its leading digit, the blank and the mark to become "stname". List entry 2
    // is written as the trailing 2.
    fixture.Set(IDC_PROP_LEFT, L"-4");
    fixture.Set(IDC_PROP_WIDTH, L"0");
    fixture.Set(IDC_PROP_CAPTION, L"First");
    fixture.Set(IDC_PROP_FIELD, L"1st name!");
    SendDlgItemMessageW(dialog, IDC_PROP_OPTIONS, CB_SETCURSEL, 2, 0);
    fixture.Deactivate();
    CHECK(fixture.Line() == "Text 0,7,10,14,\"First\",.stname,2");
    CHECK(fixture.editor.Modified());
    // Once applied, the dialog has let go of its editor pointer and hidden its fields, so a later
    // message finds no editor to write to.
    CHECK(GetWindowLongPtrW(dialog, DWLP_USER) == 0);
    CHECK_FALSE(fixture.Shown(IDC_PROP_CAPTION));

    // Aligned text needs a field before its option: one emptied in the dialog is named again.
    DestroyWindow(dialog);
    fixture.Open();
    fixture.Set(IDC_PROP_FIELD, L"");
    fixture.Deactivate();
    CHECK(fixture.Line() == "Text 0,7,10,14,\"First\",.Text1,2");
}

TEST_CASE("a letter typed on the dialog starts a new caption; a text box, which has none, drops it")
{
    struct Case {
        const wchar_t* item;
        int focused;
        const char* caption;
        const char* field;
    };
    for (const Case& c : {Case{L"Text 10,7,90,14,\"Name\",.Text1\r\n", IDC_PROP_CAPTION, "Q", "Text1"},
                          Case{L"TextBox 10,7,90,21,.Box1\r\n", IDC_PROP_FIELD, "", "Box1"}}) {
        Fixture fixture(c.item, 2);
        fixture.editor.pendingChar = L'Q';
        HWND dialog = fixture.Open();
        // The focus and the caption are checked only after the messages waiting for the dialog
        // have been dispatched.
        SendMessageW(dialog, WM_ACTIVATE, WA_ACTIVE, 0);
        MSG message;
        while (PeekMessageW(&message, dialog, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        CHECK(GetFocus() == GetDlgItem(dialog, c.focused));
        CHECK(fixture.Text(IDC_PROP_CAPTION) == c.caption);
        CHECK(fixture.Text(IDC_PROP_FIELD) == c.field);
        // The letter is cleared in both cases, even where it was dropped, so it cannot turn up in
        // the next dialog opened.
        CHECK(fixture.editor.pendingChar == 0);
    }
}

TEST_CASE("the dialog's own properties: centring and a function typed with a blank")
{
    Fixture fixture(L"OKButton 1,2,3,4\r\n", 1);
    // Caret 1 is the "Begin Dialog" line, so no item is selected and the properties shown are the
    // dialog's own.
    REQUIRE(fixture.editor.Selection() == -1);
    fixture.Open();
    CHECK(fixture.Shown(IDC_PROP_FUNCTION));
    CHECK_FALSE(fixture.Shown(IDC_PROP_FIELD));
    // Centring has to be off for the typed position to be written: the source line gains 20,30 in
    // front of the size 400,203.
    CheckDlgButton(fixture.dialog, IDC_PROP_CENTERED, BST_UNCHECKED);
    fixture.Set(IDC_PROP_LEFT, L"20");
    fixture.Set(IDC_PROP_TOP, L"30");
    fixture.Set(IDC_PROP_FUNCTION, L"my func");
    fixture.Deactivate();
    const Dialog& dialog = fixture.editor.GetDialog();
    CHECK_FALSE(dialog.centered);
    CHECK(dialog.x == 20);
    CHECK(U8(dialog.functionName) == "myfunc");
    CHECK_FALSE(dialog.functionFromSource);
    CHECK(fixture.Line() == "Begin Dialog D 20,30,400,203,.myfunc");
}

TEST_CASE("an option button's group typed in the dialog renames the whole group; << and >> walk the items")
{
    Fixture fixture(L"OptionGroup .G\r\nOptionButton 1,1,9,9,\"A\",.A\r\nOptionButton 1,1,9,9,\"B\",.B\r\n"
                    L"OptionButton 1,1,9,9,\"C\",.C\r\nListBox 1,1,9,9,names(),.L,3\r\n",
                    4);
    REQUIRE(fixture.editor.Selection() == 1);
    fixture.Open();
    CHECK(fixture.Shown(IDC_PROP_GROUP));
    CHECK(fixture.Text(IDC_PROP_GROUP) == "G");
    fixture.Set(IDC_PROP_GROUP, L"Choice");
    // Moving on applies what was typed before the next item is shown, so the new group name is
    // already on all three buttons.
    SendMessageW(fixture.dialog, WM_COMMAND, IDC_PROP_NEXT, 0);
    CHECK(fixture.editor.Selection() == 2);
    for (int index = 0; index < 3; ++index) CHECK(U8(fixture.editor.Item(index).GetOptionGroup()) == "Choice");
    SendMessageW(fixture.dialog, WM_COMMAND, IDC_PROP_NEXT, 0);
    CHECK(fixture.Shown(IDC_PROP_ARRAY));
    CHECK(fixture.Text(IDC_PROP_ARRAY) == "names");
    CHECK(SendDlgItemMessageW(fixture.dialog, IDC_PROP_OPTIONS, CB_GETCURSEL, 0, 0) == 3);
    // Entry 0 is the default and is not written out, so the line loses its trailing ",3".
    SendDlgItemMessageW(fixture.dialog, IDC_PROP_OPTIONS, CB_SETCURSEL, 0, 0);
    fixture.Deactivate();
    CHECK(fixture.Line() == "ListBox 1,1,10,9,names(),.L"); // no narrower than one grid step
}

namespace {

/// What the timer does to the dialog that is up when it fires.
void (*g_onTimer)(HWND) = nullptr;

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // Stopped first, so the action runs once even if it handles messages itself for longer than
    // the timer's period.
    KillTimer(nullptr, id);
    HWND active = GetActiveWindow();
    // GetActiveWindow sees only windows of this thread and may give null; the search by the dialog
    // window class stands in then.
    if (!active) active = FindWindowW(L"#32770", nullptr);
    if (g_onTimer && active) g_onTimer(active);
}

} // namespace

TEST_CASE("the property loop ends when the dialog applies, and the grid settings clamp what is typed")
{
    Fixture fixture(L"Text 10,7,90,14,\"Name\",.Text1\r\n", 2);
    g_onTimer = [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROP_CAPTION, L"Typed");
        SendMessageW(dialog, WM_ACTIVATE, WA_INACTIVE, 0);
    };
    // The timer is set before the call because OpenPropertyDialog does not return until its dialog
    // is done; the loop inside it is what lets the timer fire.
    SetTimer(nullptr, 0, 50, OnTimer);
    int changes = 0;
    fixture.editor.onChanged = [&] { ++changes; };
    OpenPropertyDialog(fixture.editor, fixture.owner);
    // The editor's handle is reset on return, here and after the quit below, so nothing is left
    // pointing at a closed dialog.
    CHECK(fixture.editor.propertyDialog == nullptr);
    CHECK(U8(fixture.editor.Item(0).GetControlText()) == "Typed");
    CHECK(changes >= 1);

    // A quit that arrives while the dialog waits ends the wait and is left for the caller's loop.
    g_onTimer = [](HWND) { PostQuitMessage(3); };
    SetTimer(nullptr, 0, 50, OnTimer);
    OpenPropertyDialog(fixture.editor, fixture.owner);
    CHECK(fixture.editor.propertyDialog == nullptr);
    MSG quit{};
    // Taking the message out checks that the exit code 3 was kept, and leaves the queue free for
    // the grid dialog's own loop below.
    CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK(quit.wParam == 3);

    // The property dialog has changed the item, so the flag is cleared to show that grid settings
    // alone do not mark the dialog as modified.
    fixture.editor.SetModified(false);
    g_onTimer = [](HWND dialog) {
        // One value lies below the range and one above it: width 1 is raised to 2, and height 99
        // is lowered to 50.
        SetDlgItemTextW(dialog, IDC_GRID_WIDTH, L"1");
        SetDlgItemTextW(dialog, IDC_GRID_HEIGHT, L"99");
        CheckDlgButton(dialog, IDC_GRID_SNAP, BST_UNCHECKED);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
    SetTimer(nullptr, 0, 50, OnTimer);
    CHECK(OpenGridSettings(fixture.editor, fixture.owner));
    CHECK(fixture.editor.grid.width == 2);
    CHECK(fixture.editor.grid.height == 50);
    CHECK_FALSE(fixture.editor.grid.snap);
    CHECK_FALSE(fixture.editor.Modified());
    g_onTimer = nullptr;
}

TEST_CASE("saving into a pane replaces the block and adds the skeleton at the end")
{
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0, 0, 300,
                                200, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(edit);
    // The text ends without a line break after "End Sub", so saving has to add one before the
    // skeleton can start on a line of its own.
    SetWindowTextW(edit, L"Sub Main\r\nBegin Dialog D 400,203\r\nOKButton 1,2,3,4\r\nEnd Dialog\r\nEnd Sub");
    const EditPane pane(edit);
    pane.SetCaret(3, 0, 0);
    PaneLines lines(pane);
    DialogEditor editor;
    REQUIRE(LoadDialogFromSource(editor, lines) == DialogSourceState::kFound);
    LoadDialogItems(editor, lines);
    // Naming a function changes two places on saving: ".Handler" joins the "Begin Dialog" line,
    // and a function of that name is added after the module's text.
    editor.GetDialog().functionName.Assign(L"Handler");
    SaveDialogToSource(editor, pane, 0, [] { return true; });
    wchar_t text[1024] = {};
    GetWindowTextW(edit, text, 1024);
    const std::string saved = U8(text);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text. The block comes back indented by a tab, its item by two, with the
    // grid noted behind an apostrophe as a comment.
    CHECK(saved.rfind("Sub Main\r\n\tBegin Dialog D 400,203,.Handler ' %GRID:10,7,1,1\r\n\t\tOKButton 1,2,3,4\r\n"
                      "\tEnd Dialog\r\nEnd Sub\r\nRem See DialogFunc",
                      0) == 0);
    CHECK(saved.find("Private Function Handler(DlgItem$, Action%, SuppValue?) As Boolean") != std::string::npos);
    DestroyWindow(edit);
}
