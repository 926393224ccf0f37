// The dialog editor's window: the items' grab windows follow the item order and captions, the mouse moves items, and
// closing saves the block back into the pane.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/dialogs/dialog_editor/editor_process.h"
#include "ide/dialogs/dialog_editor/editor_window.h"
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/edit_pane.h"
#include "ide/frame/window/resource_ids.h"
#include "tests/ide/text/text_test_support.h"

#include <korvane/automation.h>

#include <string>
#include <vector>

using namespace kvb::ide;
using namespace kvb::ide::dialogs;
using kvb::ide::testing::U8;

namespace {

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

struct OpenEditor {
    explicit OpenEditor(const wchar_t* module, int caretLine)
    {
        // The library registers the toolbar's class when it loads; this program holds the library's code itself.
        static const bool registered = RegisterControlClasses(GetModuleHandleW(nullptr));
        REQUIRE(registered);
        DialogEditorProcessAttach();
        pane = CreateWindowExW(0, L"EDIT", module, WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
        REQUIRE(pane);
        EditPane(pane).SetCaret(caretLine, 0, 0);
        DialogEditorBlock block{nullptr, nullptr, pane};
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
        DestroyWindow(window);
        DestroyWindow(pane);
    }
    /// The texts of the controls in the order of the grab windows on the surface.
    std::vector<std::string> ShownOrder() const
    {
        std::vector<std::string> texts;
        for (HWND grab = GetWindow(editor->Surface(), GW_CHILD); grab; grab = GetWindow(grab, GW_HWNDNEXT))
            if (IsWindowVisible(grab)) texts.push_back(WindowText(GetWindow(grab, GW_CHILD)));
        return texts;
    }
    HWND pane = nullptr;
    HWND window = nullptr;
    DialogEditorWindow* editor = nullptr;
};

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
    CHECK(SendMessageW(commands, TBM_ISENABLED, 456, 0) == 1);
    CHECK(SendMessageW(commands, TBM_ISVISIBLE, 451, 0) == 0);
    CHECK(WindowText(open.editor->Surface()) == "Pick");
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", "One", "Two", ".Entry", "OK"});
    wchar_t kind[32] = {};
    GetClassNameW(open.editor->ControlOf(editor.Item(3)), kind, 32);
    CHECK(U8(kind) == "Edit");

    // A button changes places inside its group; the last one takes the whole group past the text box.
    editor.Select(1);
    open.editor->RunCommand(456);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", "Two", "One", ".Entry", "OK"});
    CHECK(WindowText(open.editor->StatusBar()) == "3: OptionButton 10,28,90,14,\"One\"");
    open.editor->RunCommand(456);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", ".Entry", "Two", "One", "OK"});

    open.editor->RunCommand(452);
    Pump();
    CHECK(editor.ItemCount() == 4);
    CHECK(open.ShownOrder() == std::vector<std::string>{"Name", ".Entry", "Two", "OK"});
    CHECK(open.editor->GrabWindowOf(editor.Item(0)) == GetWindow(open.editor->Surface(), GW_CHILD));
}

TEST_CASE("a drag on an item's control moves the item on the grid, and a small one does not")
{
    OpenEditor open(kModule, 3);
    DialogEditor& editor = open.editor->Editor();
    Grab& text = editor.Item(0);
    HWND control = open.editor->ControlOf(text);
    const RECT start = open.editor->ScreenRect(text);
    auto drag = [&](int dx, int dy) {
        POINT at{(start.left + start.right) / 2, (start.top + start.bottom) / 2};
        ScreenToClient(control, &at);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        // The first movement only turns the press into a move.
        SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + dx, at.y + dy));
        SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + dx, at.y + dy));
        SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x + dx, at.y + dy));
        Pump();
    };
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
    const RECT wanted = open.editor->ScreenRect(text);
    CHECK(placed.left == wanted.left);
    CHECK(placed.top == wanted.top);
}

TEST_CASE("save and exit writes the moved item back and leaves the rest of the module as it was")
{
    OpenEditor open(kModule, 5);
    DialogEditor& editor = open.editor->Editor();
    editor.Item(4).SetRect({190, 112, 90, 21});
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
    OpenEditor open(L"Sub Main\r\nEnd Sub\r\n", 1);
    DialogEditor& editor = open.editor->Editor();
    HWND palette = open.editor->Palette();
    REQUIRE(palette);
    CHECK(SendMessageW(palette, TBM_ISENABLED, kOKButtonItem, 0) == 1);
    SendMessageW(open.window, ToolbarNotifyMessage(), kOKButtonItem, kToolbarRunCommand);
    CHECK(open.editor->CurrentTool() == kOKButtonItem);
    CHECK(SendMessageW(palette, TBM_ISRAISED, kOKButtonItem, 0) == 0);

    HWND surface = open.editor->Surface();
    RECT client;
    GetClientRect(surface, &client);
    const LPARAM at = MAKELPARAM(client.right / 3, client.bottom / 3);
    SendMessageW(surface, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(surface, WM_MOUSEMOVE, MK_LBUTTON, at);
    SendMessageW(surface, WM_LBUTTONUP, 0, at);
    Pump();
    REQUIRE(editor.ItemCount() == 1);
    // Released at once, the new button has its default size, placed on the grid.
    const UnitRect placed = editor.Item(0).Rect();
    CHECK(placed.w == 90);
    CHECK(placed.h == 21);
    CHECK(placed.x % editor.grid.width == 0);
    CHECK(open.editor->CurrentTool() == kSelectTool);
    CHECK(SendMessageW(palette, TBM_ISENABLED, kOKButtonItem, 0) == 0);
    CHECK(open.ShownOrder() == std::vector<std::string>{"OK"});
}

TEST_CASE("the dialog's corner handle resizes it, never cutting an item off")
{
    OpenEditor open(kModule, 2);
    DialogEditor& editor = open.editor->Editor();
    REQUIRE(editor.Selection() == -1);
    HWND grab = open.editor->GrabWindowOf(editor.GetDialog());
    const RECT frame = open.editor->ScreenRect(editor.GetDialog());
    auto drag = [&](int dx, int dy) {
        const RECT now = open.editor->ScreenRect(editor.GetDialog());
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
    auto press = [&](UINT key) {
        SendMessageW(grab, WM_KEYDOWN, key, 0);
        Pump();
    };
    struct Step {
        UINT key;
        int selection;
    };
    // From the dialog: Text, the group's first button, the text box; End; Home.
    for (const Step& step : {Step{VK_TAB, 0}, Step{VK_TAB, 1}, Step{VK_TAB, 3}, Step{VK_END, 4}, Step{VK_HOME, 0},
                             Step{VK_RIGHT, 0}}) {
        press(step.key);
        CHECK(editor.Selection() == step.selection);
    }
    press(VK_DELETE);
    CHECK(editor.ItemCount() == 4);
    CHECK(editor.Selection() == -1);
    CHECK(editor.Modified());
    CHECK(open.ShownOrder() == std::vector<std::string>{"One", "Two", ".Entry", "OK"});
}
