// The dialog editor as a host's user meets it: opened by the editor window's command, worked with the real pointer
// and keyboard, and saved into the sheet; and printing on a machine without a printer.
#include <doctest.h>

#include "ide/frame/controls/toolbar_protocol.h"
#include "tests/support/host.h"
#include "tests/support/screen_shot.h"

#include <korvane/automation.h>
#include <korvane/editor.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace kvb::ide;

namespace {

// The two toolbar ids are looked up in the editor dialog, kFunctionEdit in its properties dialog.
// GetDlgItem searches direct children alone, so an id must go with the parent it belongs to.
constexpr int kPaletteId = 171;
constexpr int kCommandBarId = 170;
constexpr int kFunctionEdit = 138;

// Cuts each wchar_t down to one char, so ASCII alone comes through unchanged. That is enough for
// the texts compared here and lets doctest print them when a check fails.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring WindowText(HWND window)
{
    // The buffer starts zeroed, so a null or vanished window gives an empty string, and a step may
    // read a control that is not there yet. Text beyond 4095 characters is cut.
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

std::wstring EditorText(HWND editor)
{
    std::vector<wchar_t> text(8192, L'\0');
    // The capacity in characters goes in wParam and the buffer in lParam. The result is built from
    // a plain pointer, so it ends at the first null and not at the vector's size.
    SendMessageW(editor, JMM_TEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

// ---- the real pointer and keyboard ----

void Send(std::initializer_list<INPUT> inputs)
{
    // The whole list goes to one SendInput call, which keeps other input from slipping in between
    // a press, its movements and the release. The copy is there because SendInput wants a writable
    // array.
    std::vector<INPUT> all(inputs);
    SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT));
}

INPUT MouseAt(POINT screen, DWORD flags = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute mouse input divides the primary screen into 65536 parts. The added 1 makes up for
    // rounding down on the way back: on a screen 1920 wide, x = 100 gives 3413, which maps back to
    // 99.99 and so to pixel 99, while 3414 maps to 100.
    input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    return input;
}

void Click(POINT screen)
{
    // Press and release carry the position too, so the click lands on the point even if the
    // pointer had been elsewhere.
    Send({MouseAt(screen), MouseAt(screen, MOUSEEVENTF_LEFTDOWN), MouseAt(screen, MOUSEEVENTF_LEFTUP)});
}

void Key(WORD key)
{
    INPUT down{}, up{};
    down.type = up.type = INPUT_KEYBOARD;
    down.ki.wVk = up.ki.wVk = key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    Send({down, up});
}

POINT Center(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT ButtonCenter(HWND toolbar, int id)
{
    RECT rect{};
    // Takes the command id of the button, not its index, and answers in the toolbar's client
    // coordinates, which is why the centre still has to be converted to the screen.
    SendMessageW(toolbar, TBM_GETBUTTONRECT, id, reinterpret_cast<LPARAM>(&rect));
    POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(toolbar, &center);
    return center;
}

// ---- the windows of the editor ----

struct ClassSearch {
    const wchar_t* name;
    HWND found;
};

BOOL CALLBACK MatchClass(HWND child, LPARAM data)
{
    // The pointer leads to the caller's stack. That holds because EnumChildWindows calls back
    // before it returns.
    auto* search = reinterpret_cast<ClassSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpW(name, search->name) != 0) return TRUE;
    search->found = child;
    // FALSE ends the enumeration, so the first match wins. EnumChildWindows also walks
    // grandchildren, so the class is found at any depth; without a match found stays null.
    return FALSE;
}

HWND FindChildOfClass(HWND parent, const wchar_t* className)
{
    ClassSearch search{className, nullptr};
    EnumChildWindows(parent, MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// A point of the dialog being edited, in its units, on the screen.
POINT UnitsOnScreen(HWND editor, HWND surface, int x, int y)
{
    // MapDialogRect scales x by a quarter of the base width and y by an eighth of the base height.
    // Doubling y here and dividing by 2 and 3 afterwards gives units of an eighth of the width and
    // a twelfth of the height. With base units of 8 by 16, the point 100,70 goes in as 100,140,
    // comes back as 200,280 and ends as pixel 100,93.
    RECT mapped{x, 2 * y, 0, 0};
    MapDialogRect(editor, &mapped);
    POINT point{mapped.left / 2, mapped.top / 3};
    ClientToScreen(surface, &point);
    return point;
}

/// Runs one step each time the timer fires while a modal loop waits, until the steps are done or one fails to
/// find what it waits for.
struct Script {
    // A step returns true once it has acted and false to be tried again on the next tick. It must
    // therefore test for what it needs before it does anything that may not be repeated.
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    // Counts the failed tries of the current step and starts again from zero when a step succeeds.
    int waited = 0;
    bool stuck = false;
    // Has to answer or close whatever box is open, one per tick. Without it a stuck script would
    // leave the modal loop running and Play would not return.
    std::function<void()> rescue;
};
// A timer procedure gets no pointer of the caller's, so the script reaches RunStep through this
// global. That allows one Play at a time.
Script* running = nullptr;

// Called from whichever message loop is running on this thread, be it the editor's or that of a
// box opened over it. This is how steps can act while the call that opened the dialog is still
// blocked.
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD)
{
    Script& script = *running;
    // Once stuck, the rescue runs on every tick until the modal loops have all ended.
    if (script.stuck) {
        if (script.rescue) script.rescue();
        return;
    }
    // After the last step the ticks do nothing more, so that step's action must be what ends the
    // modal loop.
    if (script.next >= script.steps.size()) return;
    if (script.steps[script.next]()) {
        ++script.next;
        script.waited = 0;
    } else if (++script.waited > 40) {
        // Set on the 41st failed try of one step, which at 200 ms a tick is about 8 seconds. From
        // then on the steps are left alone and the rescue takes over.
        script.stuck = true;
    }
}

void Play(Script& script, const std::function<void()>& modal)
{
    running = &script;
    // With no window the system picks the timer's id, so the returned value is what KillTimer
    // needs. The timer fires through the thread's message loop, hence not before modal starts one.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, RunStep);
    modal();
    // The timer goes before running is cleared, because RunStep uses the pointer without testing
    // it.
    KillTimer(nullptr, timer);
    running = nullptr;
}

constexpr int kCodePane = 106;

BOOL CALLBACK CountQuestion(HWND window, LPARAM data)
{
    auto* count = reinterpret_cast<std::pair<HWND, int>*>(data);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // #32770 is the class of the system's dialogs, message boxes included. The editor has it as
    // well and is left out by its handle; hidden dialogs do not count.
    if (window != count->first && IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) ++count->second;
    return TRUE;
}

/// The boxes of this thread on the screen besides the UserDialog editor itself.
int CountQuestions(HWND editor)
{
    // The pair carries the window to skip and the running count through the one LPARAM. Only
    // top-level windows of the calling thread are visited, so boxes of other programs do not
    // disturb the number.
    std::pair<HWND, int> count{editor, 0};
    EnumThreadWindows(GetCurrentThreadId(), CountQuestion, reinterpret_cast<LPARAM>(&count));
    return count.second;
}

/// Lets the editor window serve what it posted to itself.
void Settle()
{
    const DWORD until = GetTickCount() + 300;
    // The condition looks at the clock alone, so the wait lasts the full 300 ms even if the queue
    // is empty sooner.
    test::PumpUntil([&] { return GetTickCount() > until; });
}

/// An editor window in front, its code pane with the focus, holding `text`.
HWND OpenEditorWindow(const wchar_t* text)
{
    // Gives null if the window cannot be made, which the tests stop on with REQUIRE. The caller
    // owns the window and destroys it at the end of the test.
    HWND window = JM_CreateOverlappedWindow(20, 20, 800, 600);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    // SendInput goes to whatever window is in front, so without this the tests' keys would end up
    // in another program.
    SetForegroundWindow(window);
    SendMessageW(window, JMM_TEXTPUT, 0, reinterpret_cast<LPARAM>(text));
    SetFocus(GetDlgItem(window, kCodePane));
    Settle();
    return window;
}

/// The dialogs show for these tests: a timer answers them.
struct ShownDialogs {
    // Bound to a scope, so the setting also goes back when a REQUIRE leaves the test early. The
    // destructor sets TRUE outright and does not restore an earlier value, so these objects should
    // not be nested.
    ShownDialogs() { OA_IgnoreDialogsSet(FALSE); }
    ~ShownDialogs() { OA_IgnoreDialogsSet(TRUE); }
};

// Global because the hook is a plain function without a context pointer. It keeps growing across
// calls, so a test clears it before the part it wants to look at.
std::vector<int> hostCommands;
BOOL __stdcall CommandHook(HWND, int code)
{
    hostCommands.push_back(code);
    return code == JM_CMD_HELP || code == JM_CMD_TOPICSEARCH; // the help file is the host's
}

} // namespace

TEST_CASE("a new dialog drawn with the pointer, named in its properties and saved with its function skeleton")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\nEnd Sub\r\n");
    REQUIRE(window);
    SendMessageW(window, JMM_COMMANDCALLBACK, 0, reinterpret_cast<LPARAM>(&CommandHook));
    // "Sub Main" and its line end take 10 characters, so offset 12 lies two characters into "End
    // Sub". The new block is expected in front of that line.
    SendMessageW(window, JMM_SELSTARTPUT, 0, 12); // on the End Sub line

    // The steps and the rescue hold these by reference and run inside Play, so they must be
    // declared outside the lambdas. Each step passes on what it found to the later ones.
    HWND editor = nullptr, surface = nullptr, palette = nullptr, commands = nullptr, properties = nullptr;
    bool okToolDisabled = false;
    std::wstring statusAfterDrag;
    hostCommands.clear();
    Script script;
    auto dialogTitled = [](const wchar_t* title) { return FindWindowW(L"#32770", title); };
    script.steps = {
        [&] {
            editor = dialogTitled(L"UserDialog Editor");
            if (!editor) return false;
            // The keyboard's F1 goes to the window in front.
            if (GetForegroundWindow() != editor) {
                SetForegroundWindow(editor);
                // Reports failure although something was done: the next tick checks that the
                // editor really came to the front before any input is sent.
                return false;
            }
            surface = FindChildOfClass(editor, L"KV_JM_DialogView.9");
            palette = GetDlgItem(editor, kPaletteId);
            commands = GetDlgItem(editor, kCommandBarId);
            REQUIRE(surface);
            // 411 is the palette's OK button tool. The click goes through the real input queue, so
            // its effect is not visible until a later step.
            Click(ButtonCenter(palette, 411));
            return true;
        },
        [&] {
            // Waits until the tool's button is down. A click on the surface before that would not
            // draw an OK button.
            if (SendMessageW(palette, TBM_ISRAISED, 411, 0) != 0) return false;
            Click(UnitsOnScreen(editor, surface, 100, 70));
            return true;
        },
        [&] {
            // The tool turning disabled is the sign that the OK button has been placed, so it
            // serves both as a wait and as something checked after the script.
            okToolDisabled = SendMessageW(palette, TBM_ISENABLED, 411, 0) == 0;
            if (!okToolDisabled) return false;
            // A drag from inside the button that would put its corner at 13, 11.
            const POINT from = UnitsOnScreen(editor, surface, 105, 75);
            const POINT corner = UnitsOnScreen(editor, surface, 100, 70),
                        target = UnitsOnScreen(editor, surface, 13, 11);
            // The item is held at an inner point, so the pointer moves by the distance from corner
            // to target rather than to the target itself. In units that is -87,-59, taking the
            // pointer from 105,75 to 18,16 and the corner from 100,70 to 13,11.
            const POINT to{from.x + target.x - corner.x, from.y + target.y - corner.y};
            // The short first movement starts the move, the halfway point gives it a path, and the
            // release comes where the last movement ended.
            Send({MouseAt(from), MouseAt(from, MOUSEEVENTF_LEFTDOWN), MouseAt({from.x - 4, from.y - 4}),
                  MouseAt({(from.x + to.x) / 2, (from.y + to.y) / 2}), MouseAt(to), MouseAt(to, MOUSEEVENTF_LEFTUP)});
            return true;
        },
        [&] {
            statusAfterDrag = WindowText(GetDlgItem(editor, 107));
            // The corner dropped at 13,11 settles on the 10 by 7 grid: 13 is nearest to 10, and 11
            // is nearer to 14 than to 7. The status text showing this also tells that the drag is
            // over.
            if (statusAfterDrag.find(L"OKButton 10,14,") == std::wstring::npos) return false;
            // A double click on the dialog's free surface opens its properties.
            const POINT free = UnitsOnScreen(editor, surface, 300, 150);
            Send({MouseAt(free), MouseAt(free, MOUSEEVENTF_LEFTDOWN), MouseAt(free, MOUSEEVENTF_LEFTUP),
                  MouseAt(free, MOUSEEVENTF_LEFTDOWN), MouseAt(free, MOUSEEVENTF_LEFTUP)});
            return true;
        },
        [&] {
            properties = dialogTitled(L"Edit UserDialog Properties");
            if (!properties) return false;
            SetDlgItemTextW(properties, kFunctionEdit, L"DialogFunc");
            // The button with the id IDCANCEL closes the dialog, yet the function name set just
            // before is expected to last: the saved block must carry .DialogFunc.
            Click(Center(GetDlgItem(properties, IDCANCEL)));
            return true;
        },
        [&] {
            // Both conditions matter: the key pressed next goes to the window in front, which must
            // be the editor again and not the closing dialog.
            if (IsWindow(properties) || GetForegroundWindow() != editor) return false;
            Key(VK_F1);
            return true;
        },
        [&] {
            // Goes on only after the hook has seen the help command, so F1 has been dealt with
            // before 461, save and exit, is clicked.
            if (std::find(hostCommands.begin(), hostCommands.end(), JM_CMD_HELP) == hostCommands.end()) return false;
            Click(ButtonCenter(commands, 461));
            return true;
        },
        [&] {
            HWND question = FindWindowW(L"#32770", nullptr);
            // Without a title FindWindowW gives the topmost dialog. As long as that is the editor
            // itself, the question has not come up yet.
            if (!question || question == editor) return false;
            // Posted, not sent, so the timer procedure returns first and the box closes from its
            // own message loop.
            PostMessageW(question, WM_COMMAND, IDYES, 0);
            return true;
        },
    };
    script.rescue = [&] {
        // Works from the top down: a box over the editor is closed first, and the editor is
        // cancelled on a later tick, once it is the topmost dialog.
        HWND box = FindWindowW(L"#32770", nullptr);
        if (box && box != editor) {
            SendMessageW(box, WM_ACTIVATE, WA_INACTIVE, 0); // a property dialog closes this way
            PostMessageW(box, WM_COMMAND, IDNO, 0);
        } else if (editor && IsWindow(editor)) {
            PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
        }
    };
    // The send does not return while the editor is open, which is what makes it the modal call
    // that Play needs.
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_USERDIALOG, 1); });
    CHECK_FALSE(script.stuck);
    CAPTURE(script.next);
    CHECK(okToolDisabled);
    CHECK(Narrow(statusAfterDrag) == "0: OKButton 10,14,90,21");

    const std::string text = Narrow(EditorText(window));
    // rfind with position 0 compares at the start alone, so this is a "begins with" test. The
    // caret stood on the End Sub line, so the block and the lines that show it sit before End Sub;
    // the skeleton function is looked for separately.
    CHECK(text.rfind("Sub Main\r\n"
                     "\tBegin Dialog UserDialog 400,203,.DialogFunc ' %GRID:10,7,1,1\r\n"
                     "\t\tOKButton 10,14,90,21\r\n"
                     "\tEnd Dialog\r\n"
                     "\tDim dlg As UserDialog\r\n"
                     "\tDialog dlg\r\n"
                     "End Sub\r\n",
                     0) == 0);
    CHECK(text.find("Private Function DialogFunc(DlgItem$, Action%, SuppValue?) As Boolean\r\n") != std::string::npos);
    CHECK(text.find("\tEnd Select\r\nEnd Function\r\n") != std::string::npos);

    // Back in the editor window, F1 is the window's own again.
    hostCommands.clear();
    SetFocus(GetDlgItem(window, kCodePane));
    Settle();
    Key(VK_F1);
    Settle();
    // The same key now has to arrive as the topic search and not as the editor's help command, and
    // exactly once.
    CHECK(std::count(hostCommands.begin(), hostCommands.end(), JM_CMD_TOPICSEARCH) == 1);
    DestroyWindow(window);
}

TEST_CASE("printing without a printer says which module cannot be printed")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\nEnd Sub\r\n");
    REQUIRE(window);
    std::vector<std::wstring> messages;
    Script script;
    script.steps = {[&] {
        HWND box = FindWindowW(L"#32770", nullptr);
        if (!box) return false;
        // 0xFFFF is the id of the text in a standard message box, the static id -1 as a 16-bit
        // value.
        messages.push_back(WindowText(GetDlgItem(box, 0xFFFF)));
        test::SaveScreenShot(box, "no_printer");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    }};
    script.rescue = [] {
        if (HWND box = FindWindowW(L"#32770", nullptr)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    };
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_PRINT, 1); });
    // Stops the test if no box came up, since messages[0] is read below.
    REQUIRE(messages.size() == 1);
    // The module's name is fetched for the output of a failing check; no check compares against
    // it.
    const std::wstring caption = [&] {
        wchar_t name[256] = {};
        SendMessageW(window, JMM_MACRONAME, 256, reinterpret_cast<LPARAM>(name));
        return std::wstring(name);
    }();
    CAPTURE(Narrow(caption));
    CAPTURE(Narrow(messages[0]));
    CHECK(Narrow(messages[0]).rfind("Cannot print '", 0) == 0);
    // The closing quote followed by a full stop shows that the sentence ends after the name and
    // that a reason can follow.
    CHECK(messages[0].find(L"'.") != std::wstring::npos);
    // The reason is the missing printer, not some file the system looked for on the way.
    CHECK(messages[0].find(L"printer") != std::wstring::npos);
    // Leaves out the first letter, so it catches both "File not found" and "file not found".
    CHECK(messages[0].find(L"ile not found") == std::wstring::npos);
    DestroyWindow(window);
}

namespace {

std::wstring ClipboardText()
{
    std::wstring text;
    // Also empty when another program has the clipboard open at this moment. A step that waits for
    // text just tries again on the next tick.
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The text is copied while the memory is locked. The handle belongs to the clipboard, so
        // it is unlocked but not freed.
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void Chord(WORD modifier, WORD key)
{
    INPUT keys[4] = {};
    // Modifier down, key down, key up, modifier up: the first two entries are presses and the last
    // two releases, so the modifier is held around the whole key press.
    const WORD codes[4] = {modifier, key, key, modifier};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, keys, sizeof(INPUT));
}

void TypeText(const wchar_t* text)
{
    for (; *text; ++text) {
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = *text;
            // The character itself travels in wScan with no virtual key, so the text comes out the
            // same under any keyboard layout.
            key.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
    }
}

} // namespace

TEST_CASE("a dialog larger than the screen opens with its caption on the screen, and its items are read")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\n\tBegin Dialog UserDialog 30000,30000,\"Huge\"\r\n"
                                   L"\t\tOKButton 10,10,90,21\r\n\tEnd Dialog\r\nEnd Sub\r\n");
    REQUIRE(window);
    SendMessageW(window, JMM_SELSTARTPUT, 0, 12); // on the Begin Dialog line
    // Emptied beforehand, so that text turning up on the clipboard can be taken as the result of
    // the copy in the script.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();

    HWND editor = nullptr;
    RECT placed{}, area{};
    Script script;
    script.steps = {
        [&] {
            editor = FindWindowW(L"#32770", L"UserDialog Editor");
            if (!editor) return false;
            if (GetForegroundWindow() != editor) {
                SetForegroundWindow(editor);
                return false;
            }
            GetWindowRect(editor, &placed);
            // Both rectangles are taken while the editor is open, because it is gone by the time
            // they are compared.
            OA_GetDesktopRect(&area, editor);
            Chord(VK_CONTROL, 'C'); // the dialog is selected: its whole block
            return true;
        },
        [&] {
            // Escape has to wait for the copy. Pressed too early, it could close the editor before
            // there is anything to check.
            if (ClipboardText().empty()) return false;
            test::SaveScreenShot(editor, "dialog_editor_huge");
            Key(VK_ESCAPE);
            return true;
        },
    };
    script.rescue = [&] {
        if (editor && IsWindow(editor)) PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
    };
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_USERDIALOG, 1); });
    CHECK_FALSE(script.stuck);
    // The caption runs along the top, so the top, left and right edges decide whether it is within
    // reach. The bottom edge is not checked.
    CHECK(placed.top >= area.top);
    CHECK(placed.left >= area.left);
    CHECK(placed.right <= area.right);
    const std::string copied = Narrow(ClipboardText());
    CAPTURE(copied);
    CHECK(copied.find("Begin Dialog UserDialog 30000,30000,\"Huge\"") != std::string::npos);
    CHECK(copied.find("\t\tOKButton 10,10,90,21\r\n") != std::string::npos);
    DestroyWindow(window);
}

/// The font the code pane draws with, as a LOGFONT.
LOGFONTW CodeFont(HWND window)
{
    // The font still belongs to the pane, so it is read and not deleted. If the pane returns no
    // font, the structure stays all zero.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, kCodePane), WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font;
}

TEST_CASE("the Font dialog opens on the code font and refuses a size that would show no text")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\nEnd Sub\r\n");
    REQUIRE(window);
    const HFONT codeFont = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, kCodePane), WM_GETFONT, 0, 0));
    LOGFONTW before{};
    GetObjectW(codeFont, sizeof before, &before);
    HDC screen = GetDC(nullptr);
    // The font is selected into a screen DC to learn which face is really used, and the old object
    // goes back before the DC is released.
    const HGDIOBJ old = SelectObject(screen, codeFont);
    wchar_t shownFace[LF_FACESIZE] = {}; // the face the screen found for the one asked for
    GetTextFaceW(screen, LF_FACESIZE, shownFace);
    SelectObject(screen, old);
    // Turns pixels into points, taking the size of the height whatever its sign. A height of -13
    // at 96 dots per inch gives 13 * 72 / 96 = 9.75, which MulDiv rounds to 10.
    const int points =
        MulDiv(before.lfHeight < 0 ? -before.lfHeight : before.lfHeight, 72, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);

    HWND font = nullptr;
    std::wstring face, size, refusal;
    Script script;
    script.steps = {
        [&] {
            font = FindWindowW(L"#32770", L"Font");
            if (!font) return false;
            // 0x470 and 0x472 are the face and size boxes of the system's Font dialog.
            face = WindowText(GetDlgItem(font, 0x470));
            size = WindowText(GetDlgItem(font, 0x472));
            test::SaveScreenShot(font, "font_dialog");
            SetFocus(GetDlgItem(font, 0x472));
            // Selects the old size first, so that the typed 2000 replaces it instead of being
            // added to it. Return then presses OK.
            Chord(VK_CONTROL, 'A');
            TypeText(L"2000");
            Key(VK_RETURN);
            return true;
        },
        [&] {
            HWND box = nullptr;
            // The Font dialog and the refusal share one window class, so the box is recognised by
            // its owner. The loop walks on past other dialogs, hidden ones included.
            for (HWND w = FindWindowW(L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr))
                if (w != font && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == font) box = w;
            if (!box) return false;
            refusal = WindowText(GetDlgItem(box, 0xFFFF));
            test::SaveScreenShot(box, "font_size_refused");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            // The refusal must leave the Font dialog open. If it had closed, this step would fail
            // until the script counts as stuck.
            if (!IsWindow(font)) return false;
            PostMessageW(font, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    };
    script.rescue = [&] {
        if (HWND box = FindWindowW(L"#32770", nullptr)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    };
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_FONT, 1); });
    CHECK_FALSE(script.stuck);
    // The dialog shows the face the screen actually uses, which can differ from the name stored in
    // the LOGFONT.
    CHECK(Narrow(face) == Narrow(shownFace));
    CHECK(Narrow(size) == std::to_string(points));
    CHECK_FALSE(refusal.empty());
    const LOGFONTW after = CodeFont(window);
    CHECK(after.lfHeight == before.lfHeight);
    DestroyWindow(window);
}

TEST_CASE("in a window too small to show a line, the Font dialog still takes the size the code has")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\nEnd Sub\r\n");
    REQUIRE(window);
    // The position arguments are ignored because of SWP_NOMOVE; just the size changes.
    SetWindowPos(window, nullptr, 0, 0, 320, 90, SWP_NOMOVE | SWP_NOZORDER); // as the user drags its border
    Settle();
    RECT code{};
    GetClientRect(GetDlgItem(window, kCodePane), &code);
    CAPTURE(code.bottom);
    const LOGFONTW before = CodeFont(window);

    HWND font = nullptr;
    std::wstring refusal;
    Script script;
    script.steps = {
        [&] {
            font = FindWindowW(L"#32770", L"Font");
            if (!font) return false;
            SetForegroundWindow(font);
            Key(VK_RETURN); // OK on the font as it opened
            return true;
        },
        [&] {
            // There are two ways out of this step: the Font dialog is gone, so the size was taken,
            // or a box owned by it is up, whose text is kept before both are closed. Anything else
            // means waiting.
            if (!IsWindow(font)) return true;
            for (HWND w = FindWindowW(L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr))
                if (w != font && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == font) {
                    refusal = WindowText(GetDlgItem(w, 0xFFFF));
                    PostMessageW(w, WM_COMMAND, IDOK, 0);
                    PostMessageW(font, WM_COMMAND, IDCANCEL, 0);
                    return true;
                }
            return false;
        },
    };
    script.rescue = [&] {
        if (HWND box = FindWindowW(L"#32770", nullptr)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    };
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_FONT, 1); });
    CHECK_FALSE(script.stuck);
    CAPTURE(Narrow(refusal));
    // Empty means that no box came up in answer to Return, so the font was accepted as it stood.
    CHECK(refusal.empty());
    const LOGFONTW after = CodeFont(window);
    CHECK(after.lfHeight == before.lfHeight);
    DestroyWindow(window);
}

TEST_CASE("items deleted, cut or pasted over in the middle of a drag are never touched again, nor saved twice")
{
    const ShownDialogs shown;
    HWND window = OpenEditorWindow(L"Sub Main\r\n"
                                   L"\tBegin Dialog UserDialog 400,203\r\n"
                                   L"\t\tOKButton 10,14,90,21\r\n"
                                   L"\t\tPushButton 110,14,90,21,\"Go\",.PushButton1\r\n"
                                   L"\tEnd Dialog\r\n"
                                   L"End Sub\r\n");
    REQUIRE(window);
    SendMessageW(window, JMM_SELSTARTPUT, 0, 12); // on the Begin Dialog line

    HWND editor = nullptr, surface = nullptr;
    int closesWhileAsked = 0, questionsOpen = 0, laterQuestions = 0;
    // Steps that press a key (with Ctrl for a letter) or click at a point of the dialog, in its units.
    auto press = [](WORD key) {
        // Builds a step that sends its input and succeeds at once. The tick before the next step,
        // 200 ms, is the time the editor has to act on it.
        return [key] {
            const bool control = key >= 'A' && key <= 'Z';
            INPUT inputs[4] = {};
            for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
            inputs[0].ki.wVk = inputs[3].ki.wVk = control ? VK_CONTROL : VK_SHIFT;
            inputs[1].ki.wVk = inputs[2].ki.wVk = key;
            inputs[2].ki.dwFlags = inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
            // For other keys just the middle two of the four events are sent, so Delete and Escape
            // arrive without a modifier.
            if (control)
                SendInput(4, inputs, sizeof(INPUT));
            else
                SendInput(2, inputs + 1, sizeof(INPUT));
            return true;
        };
    };
    auto clickAt = [&](int x, int y) {
        // x and y are copied because the step runs long after clickAt has returned. The windows
        // stay references, since they are found by the first step.
        return [&, x, y] {
            Click(UnitsOnScreen(editor, surface, x, y));
            return true;
        };
    };
    // Presses on the item at these units and starts moving it; the next step acts while the button is down.
    auto pressAndMove = [&](int x, int y) {
        const POINT at = UnitsOnScreen(editor, surface, x, y);
        // Ends with the button still down, so a step that calls this must be followed by one that
        // ends in moveAndRelease.
        Send({MouseAt(at), MouseAt(at, MOUSEEVENTF_LEFTDOWN), MouseAt({at.x + 6, at.y + 6}),
              MouseAt({at.x + 12, at.y + 9})});
        return true;
    };
    // Long enough that the next press does not count as the second half of a double click.
    int waited = 0;
    auto pause = [&] {
        // Succeeds on the fifth call, about a second at 200 ms a tick, against a usual
        // double-click time of half a second. The four failed tries stay well below the script's
        // limit of 40, and the counter goes back to zero for the next pause.
        if (++waited < 5) return false;
        waited = 0;
        return true;
    };
    auto moveAndRelease = [&](int x, int y) {
        const POINT at = UnitsOnScreen(editor, surface, x, y);
        // Moves on before letting go, so a drag that still held on to the removed item would have
        // something to move.
        Send({MouseAt({at.x + 30, at.y + 20}), MouseAt({at.x + 40, at.y + 25}),
              MouseAt({at.x + 40, at.y + 25}, MOUSEEVENTF_LEFTUP)});
        return true;
    };
    Script script;
    script.steps = {
        [&] {
            editor = FindWindowW(L"#32770", L"UserDialog Editor");
            if (!editor) return false;
            if (GetForegroundWindow() != editor) {
                SetForegroundWindow(editor);
                return false;
            }
            surface = FindChildOfClass(editor, L"KV_JM_DialogView.9");
            REQUIRE(surface);
            return IsWindowVisible(surface) != 0;
        },
        // The push button's line to the clipboard; the button deleted while it is dragged, and its line pasted
        // back before the drag ends: the drag must not move the new button, wherever it was made.
        clickAt(150, 20),
        press('C'),
        pause,
        [&] { return pressAndMove(150, 20); },
        press(VK_DELETE),
        press('V'),
        [&] { return moveAndRelease(150, 20); },
        // The whole dialog to the clipboard, pasted over the OK button while that is dragged.
        clickAt(300, 150),
        press('C'),
        pause,
        [&] { return pressAndMove(50, 20); },
        press('V'),
        [&] { return moveAndRelease(50, 20); },
        // The pasted OK button, cut while it is dragged.
        pause,
        [&] { return pressAndMove(50, 20); },
        press('X'),
        [&] { return moveAndRelease(50, 20); },
        press(VK_ESCAPE),
        // A second Close while "Save UserDialog changes?" is open is not acted on; then Yes saves once.
        [&] {
            HWND question = FindWindowW(L"#32770", nullptr);
            if (!question || question == editor) return false;
            // Goes to the editor and not to the question, as a second close request would while
            // the first is still being asked about.
            PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
            ++closesWhileAsked;
            return true;
        },
        [&] {
            // Counted one tick after the second Close was posted and before Yes is given, so a
            // second question would show up here as 2.
            questionsOpen = CountQuestions(editor);
            HWND question = FindWindowW(L"#32770", nullptr);
            if (!question || question == editor) return false;
            PostMessageW(question, WM_COMMAND, IDYES, 0);
            return true;
        },
        // Any question still open (a second Close would have asked again) is answered No, until the editor is gone.
        [&] {
            if (CountQuestions(editor) > 0) {
                // Counts the ticks on which a question was still open, so anything but zero means
                // that one was left after Yes.
                ++laterQuestions;
                if (HWND question = FindWindowW(L"#32770", nullptr); question && question != editor)
                    PostMessageW(question, WM_COMMAND, IDNO, 0);
                return false;
            }
            return !IsWindow(editor);
        },
    };
    script.rescue = [&] {
        HWND box = FindWindowW(L"#32770", nullptr);
        if (box && box != editor)
            PostMessageW(box, WM_COMMAND, IDNO, 0);
        else if (editor && IsWindow(editor))
            PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
    };
    Play(script, [&] { SendMessageW(window, JMM_HOSTCOMMAND, JM_CMD_USERDIALOG, 1); });
    CHECK_FALSE(script.stuck);
    CAPTURE(script.next);
    CHECK(closesWhileAsked == 1);
    CHECK(questionsOpen == 1);
    CHECK(laterQuestions == 0);
    CHECK_FALSE(IsWindow(editor));
    const std::string text = Narrow(EditorText(window));
    // The OK button was cut last and must be gone. The push button appears once and still at
    // 110,14, so neither pasting it back nor the drag in progress has moved or doubled it.
    CHECK(text == "Sub Main\r\n"
                  "\tBegin Dialog UserDialog 400,203 ' %GRID:10,7,1,1\r\n"
                  "\t\tPushButton 110,14,90,21,\"Go\",.PushButton1\r\n"
                  "\tEnd Dialog\r\n"
                  "End Sub\r\n");
    DestroyWindow(window);
}
