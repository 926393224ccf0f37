// The dialog editor's window: the items' grab windows follow the item order and captions, the mouse moves items, and
// closing saves the block back into the pane.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/dialogs/dialog_editor/editor_process.h"
#include "ide/dialogs/dialog_editor/editor_window.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/edit_pane.h"
#include "ide/frame/window/resource_ids.h"
#include "tests/ide/text/text_test_support.h"

#include <korvane/automation.h>

#include <memory>
#include <string>
#include <vector>

using namespace kvb::ide;
using namespace kvb::ide::dialogs;
using kvb::ide::testing::U8;

namespace {

// PeekMessageW ends a round when the queue is empty instead of blocking. Three rounds with short
// sleeps give messages that arrive as a result of earlier ones a chance to be served too.
void Pump()
{
    MSG message;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

std::string WindowText(HWND window)
{
    wchar_t text[2048] = {};
    GetWindowTextW(window, text, 2048);
    return U8(text);
}

// Opens the editor without a modal loop on a plain EDIT control that stands in for the code pane,
// so a test can call the editor and send it messages directly. It owns both windows, and editor
// points to an object reached through the window, to be used while that exists.
struct OpenEditor {
    explicit OpenEditor(const wchar_t* module, int caretLine)
    {
        // The library registers the toolbar's class when it loads; this program holds the library's code itself.
        static const bool registered = RegisterControlClasses(GetModuleHandleW(nullptr));
        REQUIRE(registered);
        DialogEditorProcessAttach();
        pane = CreateWindowExW(0, L"EDIT", module, WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0, 0, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
        REQUIRE(pane);
        EditPane(pane).SetCaret(caretLine, 0, 0);
        DialogEditorBlock block{nullptr, nullptr, pane};
        // The block is handed over as the creation parameter. The dialog is made without a parent
        // and is not modal, so this call returns with the editor open.
        window = CreateDialogParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_DIALOG_EDITOR), nullptr,
                                    DlgEditProc, reinterpret_cast<LPARAM>(&block));
        REQUIRE(window);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        Pump();
        editor = DialogEditorWindow::FromWindow(window);
        REQUIRE(editor);
    }
    ~OpenEditor()
    {
        // The editor goes first, while the pane it was opened on still exists.
        DestroyWindow(window);
        DestroyWindow(pane);
    }
    /// The texts of the controls in the order of the grab windows on the surface.
    std::vector<std::string> ShownOrder() const
    {
        std::vector<std::string> texts;
        // Walks the surface's children from the top of the z-order down. Each grab window holds
        // the real control as its first child, and that child's text names the item; hidden grab
        // windows are passed over.
        for (HWND grab = GetWindow(editor->Surface(), GW_CHILD); grab; grab = GetWindow(grab, GW_HWNDNEXT))
            if (IsWindowVisible(grab)) texts.push_back(WindowText(GetWindow(grab, GW_CHILD)));
        return texts;
    }
    HWND pane = nullptr;
    HWND window = nullptr;
    DialogEditorWindow* editor = nullptr;
};

// The items count from 0 as Text, "One", "Two", the text box and the OK button. The OptionGroup
// line is not an item of its own, so ItemCount gives 5, not 6.
constexpr wchar_t kModule[] = L"Sub Main\r\n"
                              L"Begin Dialog UserDialog 300,140,\"Pick\"\r\n"
                              L"\tText 10,7,90,14,\"Name\"\r\n"
                              L"\tOptionGroup .Choice\r\n"
                              L"\t\tOptionButton 10,28,90,14,\"One\"\r\n"
                              L"\t\tOptionButton 10,42,90,14,\"Two\"\r\n"
                              L"\tTextBox 10,63,120,21,.Entry\r\n"
                              L"\tOKButton 200,112,90,21\r\n"
                              L"End Dialog\r\n"
                              L"End Sub\r\n";

} // namespace

TEST_CASE("the editor shows each item in a real control, in item order, and follows reordering and deleting")
{
    OpenEditor open(kModule, 3);
    DialogEditor& editor = open.editor->Editor();
    REQUIRE(editor.ItemCount() == 5);
    // The status bar describes the item at the caret.
    CHECK(WindowText(open.editor->StatusBar()) == "0: Text 10,7,90,14,\"Name\"");
    // Nothing stands behind the first item; there is no undo.
    HWND commands = open.editor->CommandBar();
    REQUIRE(commands);
    CHECK(SendMessageW(commands, TBM_ISENABLED, 457, 0) == 0);
    // With item 0 selected, 456, which moves an item later in the order, is available, while 457
    // is not.
    CHECK(SendMessageW(commands, TBM_ISENABLED, 456, 0) == 1);
    CHECK(SendMessageW(commands, TBM_ISVISIBLE, 451, 0) == 0);
    CHECK(WindowText(open.editor->Surface()) == "Pick");
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", "One", "Two", ".Entry", "OK"});
    wchar_t kind[32] = {};
    // Item 3 is the text box, shown in a genuine system edit control and not in a drawn imitation.
    GetClassNameW(open.editor->ControlOf(editor.Item(3)), kind, 32);
    CHECK(U8(kind) == "Edit");

    // A button changes places inside its group; the last one takes the whole group past the text box.
    editor.Select(1);
    open.editor->RunCommand(456);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", "Two", "One", ".Entry", "OK"});
    // The number in the status bar counts the OptionGroup as well: Text is 0, the group 1, "Two" 2
    // and "One" 3, although "One" is now third in the shown order. The position 10,28 has stayed
    // with the button; only the order changed.
    CHECK(WindowText(open.editor->StatusBar()) == "3: OptionButton 10,28,90,14,\"One\"");
    open.editor->RunCommand(456);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", ".Entry", "Two", "One", "OK"});

    // 452 deletes the selected item, here "One", which is still selected after the two moves.
    open.editor->RunCommand(452);
    Pump();
    CHECK(editor.ItemCount() == 4);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", ".Entry", "Two", "OK"});
    // GW_CHILD gives the topmost child, so the first item must also be the first in the z-order.
    CHECK(open.editor->GrabWindowOf(editor.Item(0)) == GetWindow(open.editor->Surface(), GW_CHILD));
}

TEST_CASE("a drag on an item's control moves the item on the grid, and a small one does not")
{
    OpenEditor open(kModule, 3);
    DialogEditor& editor = open.editor->Editor();
    Grab& text = editor.Item(0);
    HWND control = open.editor->ControlOf(text);
    // Taken once and used by both drags, which works because the first one must leave the item
    // where it is.
    const RECT start = open.editor->ScreenRect(text);
    auto drag = [&](int dx, int dy) {
        POINT at{(start.left + start.right) / 2, (start.top + start.bottom) / 2};
        ScreenToClient(control, &at);
        // The mouse messages are sent straight to the control, so the test needs neither the real
        // pointer nor the foreground. Their coordinates are relative to the control, hence the
        // conversion above.
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        // The first movement only turns the press into a move.
        SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + dx, at.y + dy));
        SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + dx, at.y + dy));
        SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x + dx, at.y + dy));
        Pump();
    };
    // Two pixels across and one down are too little to count as a drag: the press selects the
    // item, but its place and the modified state stay as they were.
    drag(2, 1);
    CHECK(editor.Selection() == 0);
    CHECK(text.Rect() == UnitRect{10, 7, 90, 14});
    CHECK_FALSE(editor.Modified());

    Sleep(700); // no double click
    drag(60, 40);
    CHECK(text.Rect().x > 10);
    CHECK(text.Rect().x % editor.grid.width == 0);
    CHECK(text.Rect().y % editor.grid.height == 0);
    CHECK(editor.Modified());
    RECT placed;
    GetWindowRect(open.editor->GrabWindowOf(text), &placed);
    // The grab window on the screen must agree with the rectangle worked out from the item's
    // units, so the window has followed the item and not just the numbers.
    const RECT wanted = open.editor->ScreenRect(text);
    CHECK(placed.left == wanted.left);
    CHECK(placed.top == wanted.top);
}

TEST_CASE("save and exit writes the moved item back and leaves the rest of the module as it was")
{
    OpenEditor open(kModule, 5);
    DialogEditor& editor = open.editor->Editor();
    // Changes the item directly without the mouse, so the check below shows that saving writes
    // what the item holds.
    editor.Item(4).SetRect({190, 112, 90, 21});
    // 461 is save and exit. The pane's text can be read right after the call, without pumping
    // messages.
    open.editor->RunCommand(461);
    const std::string saved = WindowText(open.pane);
    CHECK(saved.find("\tOKButton 190,112,90,21\r\n") != std::string::npos);
    CHECK(saved.find("\tText 10,7,90,14,\"Name\"\r\n") != std::string::npos);
    CHECK(saved.find("Begin Dialog UserDialog 300,140,\"Pick\"") != std::string::npos);
    CHECK(saved.find("End Dialog\r\nEnd Sub") != std::string::npos);
    // The item at the caret was selected on opening; the caret comes back to its line.
    CHECK(U8(editor.Item(1).GetControlText().Text()) == "One");
    CHECK(EditPane(open.pane).GetCaretLine() == 5);
}

TEST_CASE("a tool from the palette draws a new item where the dialog is clicked; OK can be placed only once")
{
    // The module has no dialog block, so the editor starts on an empty new one, which does not
    // count as modified.
    OpenEditor open(L"Sub Main\r\nEnd Sub\r\n", 1);
    DialogEditor& editor = open.editor->Editor();
    CHECK_FALSE(editor.Modified());
    HWND palette = open.editor->Palette();
    REQUIRE(palette);
    CHECK(SendMessageW(palette, TBM_ISENABLED, kOKButtonItem, 0) == 1);
    // The message a toolbar sends for a pressed button, with the command in wParam and the kind of
    // notice in lParam. The tool is thus chosen along the same path as by a click on the palette.
    SendMessageW(open.window, ToolbarNotifyMessage(), kOKButtonItem, kToolbarRunCommand);
    CHECK(open.editor->CurrentTool() == kOKButtonItem);
    CHECK(SendMessageW(palette, TBM_ISRAISED, kOKButtonItem, 0) == 0);

    HWND surface = open.editor->Surface();
    RECT client;
    GetClientRect(surface, &client);
    // A third of the way into the surface, far enough from its edges for the new button.
    const LPARAM at = MAKELPARAM(client.right / 3, client.bottom / 3);
    SendMessageW(surface, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(surface, WM_LBUTTONUP, 0, at);
    Pump();
    REQUIRE(editor.ItemCount() == 1);
    // Released where it was pressed, the new button has its default size, placed on the grid.
    const UnitRect placed = editor.Item(0).Rect();
    CHECK(placed.w == 90);
    CHECK(placed.h == 21);
    CHECK(placed.x % editor.grid.width == 0);
    // Placing an item puts the palette back to the select tool. A dialog may hold one OK button,
    // so its tool is disabled from here on.
    CHECK(open.editor->CurrentTool() == kSelectTool);
    CHECK(SendMessageW(palette, TBM_ISENABLED, kOKButtonItem, 0) == 0);
    CHECK(open.ShownOrder() == std::vector<std::string>{"OK"});

    // Language help is no tool: a click with it afterwards makes nothing.
    open.editor->RunCommand(388);
    SendMessageW(surface, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(surface, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    Pump();
    CHECK(editor.ItemCount() == 1);
}

TEST_CASE("the dialog's corner handle resizes it, never cutting an item off")
{
    OpenEditor open(kModule, 2);
    DialogEditor& editor = open.editor->Editor();
    // The caret stood on the Begin Dialog line, and -1 means that the dialog itself is selected
    // rather than an item.
    REQUIRE(editor.Selection() == -1);
    HWND grab = open.editor->GrabWindowOf(editor.GetDialog());
    const RECT frame = open.editor->ScreenRect(editor.GetDialog());
    auto drag = [&](int dx, int dy) {
        // Read anew for each drag, since the first one has moved the corner that the second must
        // take hold of.
        const RECT now = open.editor->ScreenRect(editor.GetDialog());
        // Two pixels outside the dialog's rectangle, which is where its grab window offers the
        // corner handle.
        POINT corner{now.right + 2, now.bottom + 2};
        ScreenToClient(grab, &corner);
        SendMessageW(grab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
        SendMessageW(grab, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(corner.x + dx, corner.y + dy));
        SendMessageW(grab, WM_LBUTTONUP, 0, MAKELPARAM(corner.x + dx, corner.y + dy));
        Pump();
        Sleep(700); // no double click with the next drag
    };
    drag(60, 30);
    CHECK(editor.GetDialog().Rect().w > 300);
    CHECK(editor.GetDialog().Rect().h > 140);
    // Pulls far beyond what the items allow, so the limit decides the size: the OK button at
    // 200,112 with size 90 by 21 ends at 290 and 133.
    drag(-600, -400);
    // The OK button reaches to 290 across and 133 down.
    CHECK(editor.GetDialog().Rect().w == 290);
    CHECK(editor.GetDialog().Rect().h == 133);
    CHECK(open.editor->ScreenRect(editor.GetDialog()).right < frame.right);
}

TEST_CASE("keys on the dialog: Tab stops once at an option group, End and Home, Delete removes the selection")
{
    OpenEditor open(kModule, 2);
    DialogEditor& editor = open.editor->Editor();
    HWND grab = open.editor->GrabWindowOf(editor.GetDialog());
    // The keys go to the dialog's grab window whatever item is selected, so the focus does not
    // matter to this test.
    auto press = [&](UINT key) {
        SendMessageW(grab, WM_KEYDOWN, key, 0);
        Pump();
    };
    // From the dialog at -1, Tab goes to 0, 1 and then 3: item 2 is the second button of the same
    // group and is skipped. Right is pressed on the Text, which is in no group, and leaves the
    // selection at 0.
    struct Step {
        UINT key;
        int selection;
    };
    // From the dialog: Text, the group's first button, the text box; End; Home.
    for (const Step& step :
         {Step{VK_TAB, 0}, Step{VK_TAB, 1}, Step{VK_TAB, 3}, Step{VK_END, 4}, Step{VK_HOME, 0}, Step{VK_RIGHT, 0}}) {
        press(step.key);
        CHECK(editor.Selection() == step.selection);
    }
    press(VK_DELETE);
    CHECK(editor.ItemCount() == 4);
    CHECK(editor.Selection() == -1);
    CHECK(editor.Modified());
    CHECK(open.ShownOrder() == std::vector<std::string>{"One", "Two", ".Entry", "OK"});
}

namespace {

void SetKeys(std::initializer_list<int> down)
{
    // Replaces the key state of the whole thread: 0x80 marks a key as down, and the ones not
    // listed count as up. It lasts until set again, so a caller has to release its keys with an
    // empty list.
    BYTE keys[256] = {};
    for (int key : down) keys[key] = 0x80;
    SetKeyboardState(keys);
}

/// Counts the paints of a control, handing every message on to its own procedure.
struct PaintCounter {
    explicit PaintCounter(HWND control) : window(control)
    {
        // The property is set before the procedure is replaced, because Procedure uses it from its
        // first message on. It holds the address of this object, so a counter must not be copied
        // or moved while attached.
        SetPropW(control, L"PaintCounter", this);
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::Procedure)));
    }
    ~PaintCounter()
    {
        // If the control has already been destroyed, there is nothing left to put back.
        if (!IsWindow(window)) return;
        // The old procedure returns before the property goes. In the other order a message in
        // between would find no counter.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, L"PaintCounter");
    }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* counter = static_cast<PaintCounter*>(GetPropW(window, L"PaintCounter"));
        if (message == WM_PAINT) ++counter->paints;
        // The message must go on even after it is counted: a paint that is not carried out leaves
        // the area invalid and WM_PAINT would keep coming.
        return CallWindowProcW(counter->previous, window, message, wParam, lParam);
    }
    HWND window;
    WNDPROC previous = nullptr;
    int paints = 0;
};

} // namespace

TEST_CASE("editors open at once share one set of pictures, which the last one to close frees with the classes")
{
    // Held by pointers so that the test can close them one at a time.
    auto first = std::make_unique<OpenEditor>(kModule, 2);
    auto second = std::make_unique<OpenEditor>(kModule, 2);
    CHECK(OpenDialogEditorCount() == 2);
    auto bitmapOf = [](HWND toolbar) {
        // The toolbar answers with a pointer to its description. The bitmap handle is taken out at
        // once, so it can still be compared after the toolbar is gone.
        return reinterpret_cast<const ToolbarSpec*>(SendMessageW(toolbar, TBM_GETSPEC, 0, 0))->bitmap;
    };
    const HBITMAP palette = bitmapOf(first->editor->Palette());
    CHECK(palette == bitmapOf(second->editor->Palette()));
    CHECK(bitmapOf(first->editor->CommandBar()) == bitmapOf(second->editor->CommandBar()));
    first.reset();
    // The handle must still name a live bitmap, since the second editor draws with it. After the
    // last one closes, the same call gives 0.
    CHECK(GetObjectType(palette) == OBJ_BITMAP);
    WNDCLASSW grab{};
    // Asks whether the grab window class is registered. It has to last as long as the pictures:
    // there while one editor is open, gone after the last.
    CHECK(GetClassInfoW(kvb::ThisModule(), kGrabClass, &grab));
    second.reset();
    CHECK(OpenDialogEditorCount() == 0);
    CHECK(GetObjectType(palette) == 0);
    CHECK_FALSE(GetClassInfoW(kvb::ThisModule(), kGrabClass, &grab));
    // And the next editor makes them again.
    OpenEditor third(kModule, 2);
    CHECK(GetObjectType(bitmapOf(third.editor->Palette())) == OBJ_BITMAP);
}

TEST_CASE("the 3-D look: bordered controls are sunken, and a text box's or list's grab window outgrows its item")
{
    OpenEditor open(L"Begin Dialog D 300,140\r\nTextBox 10,7,90,21,.T\r\nComboBox 10,35,90,70,a(),.C\r\n"
                    L"ListBox 110,35,90,70,a(),.L,1\r\nEnd Dialog\r\n",
                    1);
    DialogEditor& editor = open.editor->Editor();
    REQUIRE(editor.ItemCount() == 3);
    for (int index = 0; index < 3; ++index) {
        CAPTURE(index);
        const Grab& item = editor.Item(index);
        // A combo box draws the edge on its parts itself.
        const bool combo = item.Code() == kComboBoxItem;
        const DWORD extended = static_cast<DWORD>(GetWindowLongW(open.editor->ControlOf(item), GWL_EXSTYLE));
        if (!combo) CHECK((extended & WS_EX_CLIENTEDGE) != 0);
        RECT grab;
        GetWindowRect(open.editor->GrabWindowOf(item), &grab);
        const RECT wanted = open.editor->ScreenRect(item);
        // The sunken edge of a text box or list lies outside the item, so its grab window is a
        // pixel larger on each side checked; a combo box gets none.
        const int outset = combo ? 0 : 1;
        CHECK(grab.left == wanted.left - outset);
        CHECK(grab.right == wanted.right + outset);
        CHECK(grab.bottom == wanted.bottom + outset);
    }
    // The previews: the field under its dot, then numbered entries; a scrolling list is wider than it shows.
    HWND list = open.editor->ControlOf(editor.Item(2));
    wchar_t first[32] = {};
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    CHECK(U8(first) == ".L");
    // One entry for the field's name and 18 numbered ones after it.
    CHECK(SendMessageW(list, LB_GETCOUNT, 0, 0) == 19);
    CHECK(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0) == 400);
    CHECK(WindowText(open.editor->ControlOf(editor.Item(0))) == ".T");
}

TEST_CASE("two clicks within the double-click time open the properties; slower ones, or a click that selects, do not")
{
    OpenEditor open(kModule, 3);
    DialogEditor& editor = open.editor->Editor();
    // Sends the messages without pumping afterwards. Pumping here would carry out the posted
    // request to open the properties before the test could look for it.
    auto click = [&](int index) {
        HWND control = open.editor->ControlOf(editor.Item(index));
        RECT client;
        GetClientRect(control, &client);
        const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(control, WM_LBUTTONUP, 0, at);
    };
    // The property dialog, when it comes, is closed at once by losing activation.
    auto opensProperties = [&] {
        MSG posted;
        // The double click shows as a posted command 450. PM_REMOVE takes it out of the queue, so
        // the Pump that follows does not open the dialog.
        const bool asked =
            PeekMessageW(&posted, open.window, WM_COMMAND, WM_COMMAND, PM_REMOVE) && posted.wParam == 450;
        Pump();
        return asked;
    };
    // Longer than the usual double-click time of 500 ms, so the click below cannot pair up with an
    // earlier one.
    Sleep(700);
    click(0);
    CHECK_FALSE(opensProperties());
    Sleep(700);
    // Item 0 was selected on opening, so this click changes no selection and the pair counts as a
    // double click.
    click(0);
    click(0);
    CHECK(opensProperties());
    // The second click of a pair does not start another pair.
    click(0);
    CHECK_FALSE(opensProperties());
    Sleep(700);
    // A click that changes the selection ends no double click, but it may start one.
    click(0);
    click(3);
    CHECK(editor.Selection() == 3);
    CHECK_FALSE(opensProperties());
    click(3);
    CHECK(opensProperties());
}

TEST_CASE("keys with Shift and Ctrl: moving, the clipboard, and walking back")
{
    OpenEditor open(kModule, 3);
    DialogEditor& editor = open.editor->Editor();
    HWND grab = open.editor->GrabWindowOf(editor.GetDialog());
    auto press = [&](std::initializer_list<int> modifiers, UINT key) {
        // The modifiers are down just while the key message is handled, then released before other
        // messages are pumped.
        SetKeys(modifiers);
        SendMessageW(grab, WM_KEYDOWN, key, 0);
        SetKeys({});
        Pump();
    };
    auto order = [&] {
        // Writes the order as the first two letters of each keyword. Text and TextBox both give
        // "Te", so the selection index is needed to tell them apart.
        std::string names;
        for (int index = 0; index < editor.ItemCount(); ++index)
            names += U8(editor.Item(index).GetKeyword()).substr(0, 2);
        return names;
    };
    REQUIRE(order() == "TeOpOpTeOK");
    press({VK_CONTROL}, VK_UP); // the Text moves past the whole group
    CHECK(order() == "OpOpTeTeOK");
    // The Text went from index 0 to 2, past both option buttons, and stays selected. Ctrl+Up thus
    // raises the index and Ctrl+Down brings it back.
    CHECK(editor.Selection() == 2);
    press({VK_CONTROL}, VK_DOWN);
    CHECK(order() == "TeOpOpTeOK");
    press({VK_SHIFT}, VK_TAB); // from the Text back round to the OK button
    CHECK(editor.Selection() == 4);
    press({VK_CONTROL}, 'C');
    press({VK_SHIFT}, VK_INSERT); // a second OK button is not pasted
    CHECK(editor.ItemCount() == 5);
    press({}, VK_HOME);
    // Home has selected the Text. Ctrl+Insert copies it and Ctrl+V puts the copy right after it,
    // at index 1, and selects the copy.
    press({VK_CONTROL}, VK_INSERT);
    press({VK_CONTROL}, 'V');
    CHECK(order() == "TeTeOpOpTeOK");
    CHECK(editor.Selection() == 1);
    // Cuts the copy at index 1. The selection falls back to the first Text, which the next Ctrl+X
    // then cuts.
    press({VK_SHIFT}, VK_DELETE);
    CHECK(order() == "TeOpOpTeOK");
    press({VK_CONTROL}, 'X'); // cutting the first Text leaves the dialog selected
    CHECK(order() == "OpOpTeOK");
    CHECK(editor.Selection() == -1);
    press({}, 'C'); // without Ctrl a letter key does nothing
    CHECK(editor.ItemCount() == 4);
}

TEST_CASE("a new selection repaints the two items' areas and leaves the others alone")
{
    OpenEditor open(L"Begin Dialog D 300,140\r\nText 10,7,40,14,\"A\"\r\nText 60,7,40,14,\"B\"\r\n"
                    L"Text 200,100,40,14,\"C\"\r\nEnd Dialog\r\n",
                    2);
    DialogEditor& editor = open.editor->Editor();
    REQUIRE(editor.Selection() == 0);
    // Declared after the editor, so the counters are destroyed first and can put the controls'
    // procedures back while the windows still exist.
    PaintCounter first(open.editor->ControlOf(editor.Item(0)));
    PaintCounter second(open.editor->ControlOf(editor.Item(1)));
    PaintCounter distant(open.editor->ControlOf(editor.Item(2)));
    // Lets the paints left over from opening run out before the counters go to zero, so that the
    // numbers below come from the new selection.
    Pump();
    first.paints = second.paints = distant.paints = 0;
    open.editor->SelectItem(1);
    Pump();
    CHECK(first.paints > 0);
    CHECK(second.paints > 0);
    // Item "C" lies far from "A" and "B", so a paint here would mean that more than the two items'
    // areas had been invalidated.
    CHECK(distant.paints == 0);
}

TEST_CASE("F1 in the editor reaches it through the IDE's keyboard hook as a help request")
{
    OpenEditor open(kModule, 2);
    // Tells the editor that it is active without needing the real foreground. The matching message
    // at the end of the test takes this back.
    SendMessageW(open.window, WM_ACTIVATE, WA_ACTIVE, 0);
    // The hook is called directly as for a key going down: the lParam holds a repeat count of 1
    // and the release bit is clear. The result 1 means that the key has been used up and goes no
    // further.
    CHECK(KeyboardHookFunc(HC_ACTION, VK_F1, 1) == 1);
    MSG request{};
    // The hook does not act on the key itself but posts a request of the same form as a toolbar
    // command, here 389, so it has to be looked for in the queue.
    CHECK(PeekMessageW(&request, open.window, ToolbarNotifyMessage(), ToolbarNotifyMessage(), PM_REMOVE));
    CHECK(request.wParam == 389);
    CHECK(request.lParam == kToolbarRunCommand);
    SendMessageW(open.window, WM_ACTIVATE, WA_INACTIVE, 0);
}

TEST_CASE("damaged blocks open in the editor and close with the text untouched; an unreadable one ends it at once")
{
    std::wstring many = L"Begin Dialog D 400,203\r\n";
    // All 500 items lie on the same spot, so this module tests the number of items and not their
    // layout.
    for (int index = 0; index < 500; ++index) many += L"Text 1,1,5,5,\"x\"\r\n";
    many += L"End Dialog\r\n";
    // In order: sizes far beyond any screen with negative positions; negative dialog sizes, an
    // unknown keyword, an open string and missing numbers; a block without End Dialog; and a very
    // long block.
    const std::wstring modules[] = {
        L"Begin Dialog D 99999,99999\r\nTextBox -50,-50,99999,99999,.T\r\nEnd Dialog\r\n",
        L"Begin Dialog D -10,-20\r\nGizmo 1,2,3,4\r\nText 1,2,3,4,\"open\r\nCheckBox\r\nEnd Dialog\r\n",
        L"Sub Main\r\nBegin Dialog D 100,50,\"no end\"\r\nOKButton 1,2,3,4\r\nEnd Sub\r\n",
        many,
    };
    for (const std::wstring& module : modules) {
        CAPTURE(module.size());
        OpenEditor open(module.c_str(), 1);
        // Opening alone must not count as a change. It also matters for the cancel below, as a
        // question about saving would wait for an answer that this test does not give.
        CHECK_FALSE(open.editor->Editor().Modified());
        open.editor->RunCommand(IDCANCEL);
        // Here the window just has to be hidden; OpenEditor destroys it at the end of the round.
        CHECK_FALSE(IsWindowVisible(open.window));
        // The long module has 24 + 500 * 18 + 12 = 9036 characters, more than the 2048 that
        // WindowText can hold.
        wchar_t text[40000] = {};
        GetWindowTextW(open.pane, text, 40000);
        CHECK(text == module);
    }

    // The Begin Dialog line has no size at all, which makes the block unreadable.
    HWND pane = CreateWindowExW(0, L"EDIT", L"Begin Dialog D\r\nEnd Dialog\r\n", WS_POPUP | ES_MULTILINE, 0, 0, 300,
                                200, nullptr, nullptr, nullptr, nullptr);
    DialogEditorBlock block{nullptr, nullptr, pane};
    // Run as a modal dialog with nobody to answer it, so the test would hang here if the editor
    // stayed open. It must end by itself with IDCANCEL and leave no editor counted as open.
    CHECK(DialogBoxParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_DIALOG_EDITOR), nullptr, DlgEditProc,
                          reinterpret_cast<LPARAM>(&block)) == IDCANCEL);
    CHECK(OpenDialogEditorCount() == 0);
    DestroyWindow(pane);
    // What it left behind does not keep the next editor from opening.
    OpenEditor next(kModule, 2);
    CHECK(next.editor->Editor().ItemCount() == 5);
}
