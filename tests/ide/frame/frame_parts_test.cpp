// The editor window from inside: the host program test, the application information, and a frame in a window of
// this program, whose keys, pending updates and style are driven directly.
#include <doctest.h>

#include "ide/attach.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/tab_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/app_info.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace kvb::ide;

TEST_CASE("only the two standalone debugger programs end their message loop with the editor")
{
    // The file name must match as a whole, right after a backslash and in any case, with or
    // without the 32. Another ending, an extra letter before the name or a bare name without a
    // folder is refused.
    const struct {
        const wchar_t* path;
        bool debugger;
    } cases[] = {
        {L"C:\\Tools\\KVDCON32.EXE", true},
        {L"C:\\Tools\\kvdwin.exe", true},
        {L"D:\\kvdwin32.exe", true},
        {L"C:\\Tools\\kvdcon.exe.bak", false},
        {L"C:\\Tools\\kvdcon.com", false},
        {L"C:\\kvdcon2.exe", false},
        {L"C:\\Tools\\xkvdcon.exe", false},
        {L"kvdcon.exe", false},
        {L"", false},
        {L".exe", false},
    };
    for (const auto& c : cases) {
        CAPTURE(c.debugger);
        CHECK(IsDebuggerProgramPath(c.path) == c.debugger);
    }
}

TEST_CASE("named calls of JM_SetLibInfo stack on a thread and unnamed ones close them")
{
    // The defaults are read before any call, because the checks below compare with them after the
    // records have come and gone.
    const HICON defaultIcon = GetAppLargeIcon();
    const HICON defaultSmallIcon = GetAppSmallIcon();
    // Made-up handles: they are only stored and compared here, never drawn or destroyed.
    const auto icon = [](int n) { return reinterpret_cast<HICON>(static_cast<INT_PTR>(0x1000 + n)); };

    // An unnamed call on a thread without a record changes nothing.
    SetLibInfo(nullptr, icon(9), icon(9), icon(9), nullptr);
    CHECK(GetAppLargeIcon() == defaultIcon);
    CHECK(GetAppObject().Get() == nullptr);

    SetLibInfo(L"First", icon(1), icon(1), icon(1), nullptr);
    SetLibInfo(L"Second", icon(2), icon(2), icon(2), nullptr);
    // Two records are now open on this thread, and the latest one is read.
    CHECK(std::wstring(GetAppName().Text()) == L"Second");
    CHECK(GetAppSmallIcon() == icon(2));

    // The unnamed call replaces the fields first: the record still counted keeps its icons and an empty name.
    SetLibInfo(nullptr, icon(3), nullptr, icon(3), nullptr);
    // One of the two records is closed and one still counts. Its name was replaced by the empty
    // one, and an empty name reads as this default.
    CHECK(std::wstring(GetAppName().Text()) == L"kb9ent");
    CHECK(GetAppLargeIcon() == icon(3));
    CHECK(GetAppSmallIcon() == defaultSmallIcon); // a null icon reads as the default

    // The second unnamed call matches the second named one. It closes the last record, and the
    // thread is left as the test found it.
    SetLibInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    CHECK(GetAppLargeIcon() == defaultIcon);
}

// ---- A frame in a window of this program ----

namespace {

struct Frame {
    Frame(DWORD style = JM_OVERLAPPED_STYLE)
    {
        // The static runs the attach once for the process, however many frames the tests make. Its
        // result is kept, so each later frame checks the same answer.
        static const bool attached = kvb::IdeAttachDetach(kvb::ThisModule(), DLL_PROCESS_ATTACH, nullptr);
        REQUIRE(attached);
        window = CreateWindowExW(0, KVB_EDITOR_CLASS, nullptr, style, 0, 0, 700, 500, nullptr, nullptr,
                                 kvb::ThisModule(), nullptr);
        REQUIRE(window);
        // The window makes its frame object while it is being created; the test only borrows the
        // pointer, which must not be used once the window is destroyed.
        frame = EditorFrame::FromWindow(window);
        REQUIRE(frame);
        // Creating the window may leave posted messages behind. They are dispatched now, so that
        // the counts taken by a test start from an empty queue.
        Drain();
    }
    ~Frame()
    {
        // A test may have closed the window itself, so the handle is checked first.
        if (IsWindow(window)) DestroyWindow(window);
    }

    /// Takes the posted messages of one number out of the queue and counts them.
    int Take(UINT message, WPARAM* wParam = nullptr)
    {
        int count = 0;
        MSG posted;
        // The messages are removed but not dispatched, so what they ask for is not done: a command
        // is seen but not run, and a pending update stays pending. With several messages, `wParam`
        // ends up with the value of the last one.
        while (PeekMessageW(&posted, window, message, message, PM_REMOVE)) {
            if (wParam) *wParam = posted.wParam;
            ++count;
        }
        return count;
    }
    /// Lays the frame out now and answers where a child went, in the frame's client coordinates.
    RECT LaidOut(HWND child)
    {
        // Requested layouts normally wait for a posted message. Serving the layout here makes the
        // positions current before they are read.
        frame->ProcessNow(PendingUpdate::Layout);
        RECT rect{};
        GetWindowRect(child, &rect);
        // The two points are the rectangle's corners, turned from screen into client coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    void Drain()
    {
        // Takes in the messages of every window of the thread, children included. There is no
        // translation step, so key messages make no characters here; tests send characters
        // themselves.
        MSG posted;
        while (PeekMessageW(&posted, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&posted);
    }

    HWND window = nullptr;
    EditorFrame* frame = nullptr;
};

// A key code carries its modifiers as extra bits, so Shift can be added to the argument in the
// same way.
constexpr uint32_t Ctrl(uint32_t key) { return kKeyCtrl | key; }

} // namespace

TEST_CASE("requests for refreshes between two servings post one message, and remote requests are local ones")
{
    Frame f;
    f.frame->RequestUpdate(PendingUpdate::WatchPane);
    f.frame->RequestUpdate(PendingUpdate::StackPane | PendingUpdate::LineIndicator);
    f.frame->RequestUpdate(PendingUpdate::WatchPane);
    // Three requests, one of them repeated, gave one message. Taking it out serves nothing, which
    // is why the requests are still pending in the next check.
    CHECK(f.Take(JMM_UPDATE) == 1);
    CHECK(f.frame->IsUpdatePending(PendingUpdate::StackPane));

    // Does by hand what the message just taken out would have led to.
    f.frame->ProcessPendingUpdates();
    CHECK_FALSE(f.frame->IsUpdatePending(kAllRequests));

    // Without a remote engine there is nothing to ask it: its requests become the local refreshes.
    f.frame->RequestUpdate(PendingUpdate::RemoteCommandStates | PendingUpdate::RemoteStack);
    CHECK(f.frame->IsUpdatePending(PendingUpdate::CommandStates));
    CHECK(f.frame->IsUpdatePending(PendingUpdate::StackPane));
    CHECK_FALSE(f.frame->IsUpdatePending(PendingUpdate::RemoteCommandStates | PendingUpdate::RemoteStack));
    CHECK(f.Take(JMM_UPDATE) == 1);

    // Serving some bits now keeps the others for the posted serving.
    f.frame->ProcessNow(PendingUpdate::StackPane);
    // ProcessNow clears the bits it served. CommandStates was not among them and has to wait.
    CHECK_FALSE(f.frame->IsUpdatePending(PendingUpdate::StackPane));
    CHECK(f.frame->IsUpdatePending(PendingUpdate::CommandStates));
    // The message was taken out above without being served. The frame does not post another one
    // for the bits that are left.
    CHECK(f.Take(JMM_UPDATE) == 0); // the first message is still to come
}

TEST_CASE("keys offered by the children run commands through the command message")
{
    Frame f;
    // Commands travel as this message with the command's number in wParam, so taking it out of the
    // queue tells which command a key chose without running it.
    const UINT command = kvb::ide::ToolbarNotifyMessage();
    WPARAM id = 0;

    SUBCASE("a key of the tables posts its command, and a check without a message only answers")
    {
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, VK_F5));
        CHECK(f.Take(command, &id) == 1);
        CHECK(id == 361);
        // With message 0 the call only tells whether the key belongs to the frame. It posts
        // nothing, so it can be asked without side effects.
        CHECK(f.frame->ProcessKey(0, VK_F5));
        CHECK(f.Take(command) == 0);
    }
    SUBCASE("Ctrl+Space and Ctrl+I also swallow the character they make")
    {
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl(VK_SPACE)));
        CHECK(f.Take(command, &id) == 1);
        CHECK(id == 335);
        // The key down was used up by the command, but the blank it makes would still reach the
        // text. One character is swallowed; the next blank is ordinary typing and passes.
        CHECK(f.frame->ProcessKey(WM_CHAR, L' '));
        CHECK_FALSE(f.frame->ProcessKey(WM_CHAR, L' '));
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl('I')));
        CHECK(f.frame->ProcessKey(WM_CHAR, 9));
    }
    SUBCASE("a disabled command takes its key without running")
    {
        f.frame->EnableCommand(361, false);
        CHECK_FALSE(f.frame->IsCommandEnabled(361));
        // The key still counts as handled. If it were refused, the child window would get it and
        // act on it in its own way.
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, VK_F5));
        CHECK(f.Take(command) == 0);
    }
    SUBCASE("at key level 0 only the edit keys are the frame's")
    {
        // Level 0 leaves the function keys to the host, so F5 is refused, while Ctrl+Z still runs
        // its command.
        f.frame->focus.acceleratorLevel = 0;
        CHECK_FALSE(f.frame->ProcessKey(WM_KEYDOWN, VK_F5));
        f.frame->EnableCommand(321, true); // as if there were something to undo
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl('Z')));
        CHECK(f.Take(command, &id) == 1);
        CHECK(id == 321);
    }
    SUBCASE("Esc pauses only a running macro; modifier keys and a plain Tab's character pass")
    {
        // No macro runs in this frame, so Esc has nothing to pause and goes on to the child.
        CHECK_FALSE(f.frame->ProcessKey(WM_KEYDOWN, VK_ESCAPE));
        CHECK_FALSE(f.frame->ProcessKey(WM_KEYDOWN, VK_SHIFT));
        // A plain Tab is taken on the key down, and its character is let through; with Shift even
        // the key passes. Nothing is selected here, unlike in the indenting test below.
        CHECK(f.frame->ProcessKey(WM_KEYDOWN, VK_TAB));
        CHECK_FALSE(f.frame->ProcessKey(WM_CHAR, VK_TAB));
        CHECK_FALSE(f.frame->ProcessKey(WM_KEYDOWN, kKeyShift | VK_TAB));
    }
}

TEST_CASE("command bits cover 300 to 427 and the style keeps the bits that cannot change")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_READONLY | JM_STYLE_HOSTFONT);
    // The range holds 128 commands, 300 to 427. A number outside it has no bit: it reads as
    // enabled, and disabling it has no effect, as 428 shows. 427 is the last that can be switched
    // off.
    CHECK(f.frame->IsCommandEnabled(299));
    f.frame->EnableCommand(428, false);
    CHECK(f.frame->IsCommandEnabled(428));
    f.frame->EnableCommand(427, false);
    CHECK_FALSE(f.frame->IsCommandEnabled(427));

    // The first argument says which bits to change and the second gives their new values. Clearing
    // all the low bits still leaves ReadOnly and HostFont as they were at creation.
    f.frame->SetStyleBits(0xFFFF, 0);
    CHECK(f.frame->Style() == (FrameStyle::ReadOnly | FrameStyle::HostFont));
    // Both bits are asked for, but only the toolbar is taken up; NOCODEUNIT cannot be set after
    // creation.
    f.frame->SetStyleBits(JM_STYLE_TOOLBAR | JM_STYLE_NOCODEUNIT, JM_STYLE_TOOLBAR | JM_STYLE_NOCODEUNIT);
    CHECK(f.frame->Style() == (FrameStyle::ReadOnly | FrameStyle::HostFont | FrameStyle::Toolbar));
}

TEST_CASE("messages put the frame's word for a macro into the string table's texts")
{
    Frame f;
    CHECK(std::wstring(f.frame->LoadString(IDE_STR_READ_ONLY).Text()) == L"Macro/module is read only.");
    // The word is given in capitals and appears as "Script" at the start of the sentence: the text
    // keeps a capital first letter and small ones after it.
    f.frame->texts.macroKindName.Assign(L"SCRIPT");
    CHECK(std::wstring(f.frame->LoadString(IDE_STR_READ_ONLY).Text()) == L"Script/module is read only.");
}

TEST_CASE("a frame that closes inside its own handler is freed once that handler returns")
{
    Frame f;
    // WM_CLOSE destroys the window from inside the frame's own handling of it.
    SendMessageW(f.window, WM_CLOSE, 0, 0);
    // SendMessage returns after the handler has finished, so the window is already gone here. The
    // handle no longer leads to a frame, and `f.frame` must not be used from here on.
    CHECK_FALSE(IsWindow(f.window));
    CHECK(EditorFrame::FromWindow(f.window) == nullptr);
}

namespace {

// The callback is a plain function without a context argument, so the codes go into a global list.
// A test clears it before it begins to count.
std::vector<int> toldCodes;
int __stdcall RecordNotification(HWND, int code)
{
    toldCodes.push_back(code);
    return 0;
}

} // namespace

TEST_CASE("a message box of the frame is counted as modal and told to the host, also while dialogs are ignored")
{
    Frame f;
    f.frame->host.callbacks.notify = RecordNotification;
    toldCodes.clear();
    // Without a text there is no box: the call answers 1, the value of IDOK, and the host hears
    // nothing.
    CHECK(f.frame->ShowMessageBox(nullptr, MB_OK, nullptr) == 1);
    CHECK(toldCodes.empty());

    // While dialogs are ignored the box is answered without waiting for a user. The switch is
    // turned back before the checks, so that later tests find it off.
    OA_IgnoreDialogsSet(TRUE);
    CHECK(f.frame->ShowMessageBox(L"Nothing to see.", MB_OKCANCEL, nullptr) == IDOK);
    OA_IgnoreDialogsSet(FALSE);
    // Begin and end must balance. A count left above 0 would make the frame look as if a box were
    // still open.
    CHECK(f.frame->ModalCount() == 0);
    // Needed before the next check, which indexes from the end: with fewer than two codes, size()
    // - 2 would wrap round to a huge index. Only the last two codes are compared, so others may
    // come before them.
    REQUIRE(toldCodes.size() >= 2);
    CHECK(toldCodes[toldCodes.size() - 2] == JM_NOTIFY_MODALBEGIN);
    CHECK(toldCodes.back() == JM_NOTIFY_MODALEND);
}

TEST_CASE("a child frame's key level follows its style; a top-level frame takes every key")
{
    HWND parent =
        CreateWindowExW(0, L"STATIC", nullptr, WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    const struct {
        // A child frame normally has level 1. Limited keys bring it to 0, and so do host font and
        // title text together, while host font alone does not.
        DWORD style;
        int level;
    } cases[] = {
        {0, 1}, {JM_STYLE_LIMITEDKEYS, 0}, {JM_STYLE_HOSTFONT | JM_STYLE_TITLETEXT, 0}, {JM_STYLE_HOSTFONT, 1}};
    for (const auto& c : cases) {
        CAPTURE(c.style);
        HWND child = CreateWindowExW(0, KVB_EDITOR_CLASS, nullptr, WS_CHILD | c.style, 0, 0, 200, 100, parent, nullptr,
                                     kvb::ThisModule(), nullptr);
        REQUIRE(child);
        // The level is set while the window is created, so it can be read without any message
        // being served.
        CHECK(EditorFrame::FromWindow(child)->focus.acceleratorLevel == c.level);
        DestroyWindow(child);
    }
    DestroyWindow(parent);
    Frame top(WS_OVERLAPPEDWINDOW | JM_STYLE_LIMITEDKEYS);
    // The style asks for limited keys here too, but a top-level frame has no host window around it
    // to leave keys to, and it gets level 2.
    CHECK(top.frame->focus.acceleratorLevel == 2);
}

TEST_CASE("the debug panes take a third of the room, or reach down to the splitter within limits")
{
    // With a code unit and "always split" the Immediate pane stays visible while no macro runs.
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SPLIT);
    // The frame's own Immediate pane, or a stand-in where it has none: the layout only asks whether it is visible.
    HWND immediate = GetDlgItem(f.window, IDE_CHILD_IMMEDIATE);
    if (!immediate)
        immediate = CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD, 0, 0, 10, 10, f.window,
                                    reinterpret_cast<HMENU>(IDE_CHILD_IMMEDIATE), nullptr, nullptr);
    REQUIRE(immediate);
    ShowWindow(immediate, SW_SHOWNA);
    // A child counts as visible only when its parents are visible too, so both windows are shown.
    // SW_SHOWNA does this without activating them.
    ShowWindow(f.window, SW_SHOWNA);
    REQUIRE(IsWindowVisible(immediate));
    RECT status;
    GetWindowRect(GetDlgItem(f.window, IDE_CHILD_STATUSBAR), &status);
    MapWindowPoints(nullptr, f.window, reinterpret_cast<POINT*>(&status), 2);
    const int bottom = status.top; // the room ends where the status bar begins

    // 0 leaves the place of the splitter to the layout.
    f.frame->layout.splitter = 0;
    const RECT automatic = f.LaidOut(immediate);
    const int top = automatic.top;
    // The room runs from the top of the panes to the status bar, and the division drops the
    // remainder.
    CHECK(automatic.bottom - top == (bottom - top) / 3);
    // The layout stores its own choice as a negative position. The sign tells it apart from a
    // place set by the user, which is positive.
    CHECK(f.frame->layout.splitter < 0); // automatic, and where a drag would start

    // The splitter is the line one pixel below the panes, so the height is splitter - top - 1: top
    // + 121 gives 120. Asking for bottom - 50 would leave the code too little room, so the panes
    // end at bottom - 60. Asking for top + 11 would give 10, and the minimum of 40 applies.
    const struct {
        int splitter;
        int height;
    } cases[] = {
        {top + 121, 120},                 // as asked
        {bottom - 50, bottom - top - 60}, // the code pane keeps 60 pixels
        {top + 11, 40},                   // the panes keep 40
    };
    for (const auto& c : cases) {
        CAPTURE(c.splitter);
        f.frame->layout.splitter = c.splitter;
        const RECT panes = f.LaidOut(immediate);
        CHECK(panes.top == top);
        CHECK(panes.bottom - panes.top == c.height);
    }

    // A window lower than its bars has no room for the panes, and still keeps the code below them.
    f.frame->layout.splitter = 0;
    SetWindowPos(f.window, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT squeezed = f.LaidOut(immediate);
    // The panes shrink to height 0 and not below it, so the rectangle never turns upside down.
    CHECK(squeezed.bottom == squeezed.top);
    CHECK(f.LaidOut(f.frame->windows.codePane).top >= squeezed.bottom);
}

TEST_CASE("dragging the splitter bar stays clear of both ends, and a cancelled drag keeps where the bar got to")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SPLIT);
    const auto child = [&](int id) {
        // An existing child is shown and used; otherwise a visible edit control with the same
        // number takes its place, because the layout finds its children by number.
        if (HWND existing = GetDlgItem(f.window, id)) {
            ShowWindow(existing, SW_SHOWNA);
            return existing;
        }
        return CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, f.window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    const HWND immediate = child(IDE_CHILD_IMMEDIATE);
    f.frame->windows.codePane = child(IDE_CHILD_CODE); // the text areas, or stand-ins where there are none
    ShowWindow(f.window, SW_SHOWNA);
    // Both rectangles are measured before any drag. The top of the panes and the bottom of the
    // code do not move with the bar, so they serve as fixed ends in the checks below.
    const RECT panes = f.LaidOut(immediate);
    const RECT code = f.LaidOut(f.frame->windows.codePane);
    // The bar has no window of its own: it is the gap between the panes and the code, and its
    // middle is a place where a press must meet it.
    const int barY = (panes.bottom + code.top) / 2;
    const auto mouse = [&](UINT message, int y) {
        // The message is sent straight to the frame with client coordinates. MAKELPARAM keeps y in
        // 16 bits, so the negative y of the upward drag arrives as a signed value. The queue is
        // emptied afterwards so that updates posted by one step are done before the next.
        SendMessageW(f.window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(20, y));
        f.Drain();
    };

    SUBCASE("down past the code pane's last 60 pixels")
    {
        mouse(WM_LBUTTONDOWN, barY);
        mouse(WM_MOUSEMOVE, barY + 1000);
        mouse(WM_LBUTTONUP, barY + 1000);
        // The bar stops 60 pixels above the code's lower end, the same limit the layout keeps for
        // a splitter set directly.
        CHECK(f.frame->layout.splitter == code.bottom - 60);
    }
    SUBCASE("up past the panes' first 41 pixels")
    {
        mouse(WM_LBUTTONDOWN, barY);
        mouse(WM_MOUSEMOVE, barY - 1000);
        mouse(WM_LBUTTONUP, barY - 1000);
        // 41 is the panes' minimum height of 40 plus the one pixel by which the splitter lies
        // below them.
        CHECK(f.frame->layout.splitter == panes.top + 41);
    }
    SUBCASE("cancelled half way")
    {
        mouse(WM_LBUTTONDOWN, barY);
        mouse(WM_MOUSEMOVE, barY + 20);
        SendMessageW(f.window, WM_CANCELMODE, 0, 0);
        // Before the drag the splitter stood at panes.bottom + 1. The bar moves by the distance of
        // the mouse and does not jump to it, so a press in the middle of the bar makes no
        // difference.
        CHECK(f.frame->layout.splitter == panes.bottom + 1 + 20); // the bar had moved by 20
        // A cancelled drag must give up the mouse, or later clicks would still go to the frame.
        CHECK(GetCapture() != f.window);
    }
    SUBCASE("a press and a release without a move leave the bar where it was")
    {
        // The automatic position is stored as a negative number, so the sign is turned to get the
        // place itself. After the press and the release it is stored as a positive number: same
        // place, but no longer automatic.
        const int before = -f.frame->layout.splitter;
        mouse(WM_LBUTTONDOWN, barY);
        mouse(WM_LBUTTONUP, barY);
        CHECK(f.frame->layout.splitter == before);
    }
    SUBCASE("a press beside the bar starts nothing")
    {
        mouse(WM_LBUTTONDOWN, code.top + 5);
        CHECK(GetCapture() != f.window);
        // Still negative, so the press did not turn the automatic position into a fixed one.
        CHECK(f.frame->layout.splitter < 0);
    }
}

TEST_CASE("Ctrl+Tab and Ctrl+Shift+Tab cycle through the sheets of a top-level frame with sheet tabs")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    const int newSheet = kvb::ide::CommandIdValue(kvb::ide::CommandId::New);
    // RunCommand carries the command out directly, without a posted message, so the sheets can be
    // counted at once. The frame starts with one sheet, and each new sheet becomes the current
    // one.
    REQUIRE(f.frame->RunCommand(newSheet, false));
    REQUIRE(f.frame->RunCommand(newSheet, false));
    REQUIRE(f.frame->SheetCount() == 3);
    REQUIRE(f.frame->CurrentSheetIndex() == 3);

    // Sheets are counted from 1 and the cycle is closed: forward from 3 leads to 1, and back from
    // 1 leads to 3. The switch happens inside ProcessKey, so no message has to be served before
    // the check.
    CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl(VK_TAB)));
    CHECK(f.frame->CurrentSheetIndex() == 1);
    CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl(kKeyShift | VK_TAB)));
    CHECK(f.frame->CurrentSheetIndex() == 3);
    CHECK(f.frame->ProcessKey(WM_KEYDOWN, Ctrl(kKeyShift | VK_TAB)));
    CHECK(f.frame->CurrentSheetIndex() == 2);
}

TEST_CASE("the focus returns to the code pane from a pane of the frame, but is not taken from deeper windows")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SPLIT);
    // Shown with activation this time, because the test moves the real keyboard focus. GetFocus
    // answers for this thread, so the checks do not depend on what other programs do.
    ShowWindow(f.window, SW_SHOW);
    SetForegroundWindow(f.window);
    f.Drain();
    const HWND code = f.frame->windows.codePane;
    const HWND immediate = GetDlgItem(f.window, IDE_CHILD_IMMEDIATE);
    REQUIRE(code);
    REQUIRE(immediate);

    SUBCASE("from a debug pane the code pane takes the focus")
    {
        SetFocus(immediate);
        REQUIRE(GetFocus() == immediate);
        f.frame->ReturnFocusToCodePane();
        // The Immediate pane is a direct child of the frame, so the focus may be moved from it.
        CHECK(GetFocus() == code);
    }
    SUBCASE("from a window inside a list only the remembered pane changes")
    {
        // Stands in for a list that has an edit field inside. The field's parent is the box and
        // not the frame, which is the case where the focus must stay.
        HWND box = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, f.window,
                                   reinterpret_cast<HMENU>(IDE_CHILD_OBJECT_LIST), nullptr, nullptr);
        HWND inner =
            CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, box, nullptr, nullptr, nullptr);
        SetFocus(inner);
        REQUIRE(GetFocus() == inner);
        // Set by hand, as it would be with the focus in the list. Otherwise the change to the code
        // pane could not be seen below.
        f.frame->focus.focusedPane = IDE_CHILD_OBJECT_LIST;
        f.frame->ReturnFocusToCodePane();
        CHECK(f.frame->focus.focusedPane == IDE_CHILD_CODE);
        CHECK(GetFocus() == inner);
    }
}

TEST_CASE("the sheet tabs stay while a sheet that is not current holds unsaved changes")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(f.frame->RunCommand(kvb::ide::CommandIdValue(kvb::ide::CommandId::New), false));
    REQUIRE(f.frame->CurrentSheetIndex() == 2);
    // Sheets are counted from 1, so this is the sheet the frame started with. The new one is
    // current, and the first can now be reached only through the tabs.
    kvb::ide::Sheet* first = f.frame->SheetAt(1);
    REQUIRE(first);

    first->SetModified(true);
    // Asks for the tabs to be cleared. The request is dropped without an error, so a caller has to
    // read the style to learn the outcome.
    f.frame->SetStyleBits(JM_STYLE_SHEETTABS, 0);
    CHECK(f.frame->HasStyle(FrameStyle::SheetTabs));

    first->SetModified(false);
    // The same request as before: only the mark for unsaved changes stood in its way.
    f.frame->SetStyleBits(JM_STYLE_SHEETTABS, 0);
    CHECK_FALSE(f.frame->HasStyle(FrameStyle::SheetTabs));
}

TEST_CASE("Tab over a selection of the code pane indents on the character, not on the key")
{
    Frame f;
    const HWND code = f.frame->windows.codePane;
    REQUIRE(code);
    SetWindowTextW(code, L"a\r\nb\r\n");
    // From 0 to -1 selects the whole text.
    SendMessageW(code, EM_SETSEL, 0, -1);
    const auto text = [&] {
        wchar_t buffer[32] = {};
        GetWindowTextW(code, buffer, 32);
        return std::wstring(buffer);
    };
    // The key down is claimed but changes nothing. If both the key and its character indented, one
    // press would give two tabs.
    CHECK(f.frame->ProcessKey(WM_KEYDOWN, VK_TAB));
    CHECK(text() == L"a\r\nb\r\n");
    CHECK(f.frame->ProcessKey(WM_CHAR, VK_TAB));
    // Each of the two lines gets a tab; the empty line after the last line end gets none.
    CHECK(text() == L"\ta\r\n\tb\r\n");
    // No new selection is made here: indenting leaves the lines selected, so Shift+Tab can take
    // the tabs off the same lines.
    CHECK(f.frame->ProcessKey(WM_CHAR, kKeyShift | VK_TAB));
    CHECK(text() == L"a\r\nb\r\n");
}

TEST_CASE("the object and procedure lists share the width in list mode 2; the procedure list alone is 30 letters")
{
    Frame f(JM_OVERLAPPED_STYLE);
    const HWND objects = f.frame->windows.objectList;
    const HWND procedures = f.frame->windows.procList;
    REQUIRE(objects);
    REQUIRE(procedures);
    ShowWindow(f.window, SW_SHOWNA);
    RECT client;
    GetClientRect(f.window, &client);
    const int width = client.right; // no project pane

    f.frame->settings.dialogMode = 2;
    const RECT left = f.LaidOut(objects);
    const RECT right = f.LaidOut(procedures);
    CHECK(left.left == 0);
    // The lists leave a gap in the middle and fill the rest. With a width of 684, the left one
    // runs from 0 to 338 and the right one from 346 to 684. With an odd width the extra pixel goes
    // into the gap.
    CHECK(left.right - left.left == width / 2 - 4);
    CHECK(right.left == width + 4 - width / 2);
    CHECK(right.right - right.left == width / 2 - 4);

    f.frame->settings.dialogMode = 1;
    const RECT alone = f.LaidOut(procedures);
    const SIZE letter = kvb::ide::WindowRef(procedures).MeasureText(L"A");
    CHECK(alone.left == 0);
    // The letter is measured through the list's own window, and the result is limited to the
    // frame's width, so the list cannot run out of a narrow window.
    CHECK(alone.right - alone.left == std::min(width, 30 * static_cast<int>(letter.cx)));
    CHECK_FALSE(IsWindowVisible(objects));
}

TEST_CASE("the sheet column stands at the code pane's left, over its client edge, and goes with the sheet tabs")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_SHEETTABS);
    const HWND tabs = GetDlgItem(f.window, IDE_CHILD_SHEET_TABS);
    const HWND code = f.frame->windows.codePane;
    REQUIRE(tabs);
    REQUIRE(code);
    ShowWindow(f.window, SW_SHOWNA);

    const RECT column = f.LaidOut(tabs);
    const RECT pane = f.LaidOut(code);
    CHECK(IsWindowVisible(tabs));
    // The tab control is asked for the width it needs, so the column follows it and not a fixed
    // number.
    CHECK(column.right - column.left == SendMessageW(tabs, STM_GETCELLWIDTH, 0, 0));
    CHECK(column.top == pane.top);
    CHECK(column.bottom == pane.bottom);
    // In the new look the column's own edge lines replace the code pane's left edge; the column lies above it.
    const int overlap = IsNewLook() ? 2 : 0;
    CHECK(pane.left == column.right - overlap);
    // The last pixel of the column. In the new look it lies over the code pane too, so the answer
    // depends on which window is above the other.
    const POINT onEdge = {column.right - 1, (column.top + column.bottom) / 2};
    CHECK(ChildWindowFromPointEx(f.window, onEdge, CWP_SKIPINVISIBLE) == tabs);

    f.frame->SetStyleBits(JM_STYLE_SHEETTABS, 0);
    // The tabs are hidden as soon as the style changes, but the code pane moves into the free room
    // only with the next layout, which LaidOut serves.
    CHECK_FALSE(IsWindowVisible(tabs));
    CHECK(f.LaidOut(code).left == column.left);
}

TEST_CASE("typing into a read-only code pane is the frame's: it says why, or offers to end the macro")
{
    Frame f(JM_OVERLAPPED_STYLE | JM_STYLE_STATUSBAR);
    // Later in this test the frame asks a question. With dialogs ignored the question is answered
    // without a user, and the test does not stop there.
    OA_IgnoreDialogsSet(TRUE);
    const EditPane code = f.frame->CodePane();
    const auto status = [&] {
        wchar_t text[80] = {};
        GetWindowTextW(GetDlgItem(f.window, IDE_CHILD_STATUSBAR), text, 80);
        return std::wstring(text);
    };

    // An editor made read-only by its host tells the user so.
    f.frame->SetReadOnly(true);
    REQUIRE(code.IsReadOnly());
    // The frame judges typing by the pane it remembers as focused, so it is enough to set this;
    // the real focus need not move.
    f.frame->focus.focusedPane = IDE_CHILD_CODE;
    CHECK(f.frame->ProcessKey(WM_CHAR, 'A'));
    CHECK(status() == L"Macro/module is read only.");
    // Delete makes no character, so it has to be caught on the key down, unlike the letter above.
    CHECK(f.frame->ProcessKey(WM_KEYDOWN, VK_DELETE));
    CHECK_FALSE(f.frame->ProcessKey(WM_KEYDOWN, VK_LEFT)); // moving about is the pane's own
    // A read-only debug pane with the focus keeps its keys.
    f.frame->focus.focusedPane = IDE_CHILD_STACK;
    CHECK_FALSE(f.frame->ProcessKey(WM_CHAR, 'A'));
    f.frame->focus.focusedPane = IDE_CHILD_CODE;
    // Turned off again so that the next part tests the read-only state that comes from the macro
    // and not the one set by the host.
    f.frame->SetReadOnly(false);

    // The code of a paused macro is read-only too: the frame asks whether to end it (a box the host hears of).
    f.frame->CurrentSheet()->SetText(L"Sub Main\r\n\tStop\r\nEnd Sub\r\n");
    // The macro stops at its Stop statement and stays loaded, and this makes the code pane
    // read-only. Draining serves the updates posted meanwhile, so that the checks see the paused
    // state.
    CHECK(f.frame->RunCommand(CommandIdValue(CommandId::Run), false));
    f.Drain();
    REQUIRE(f.frame->CurrentSheetHoldsMacro());
    REQUIRE(code.IsReadOnly());
    f.frame->host.callbacks.notify = RecordNotification;
    toldCodes.clear();
    CHECK(f.frame->ProcessKey(WM_CHAR, 'A'));
    // Exactly one question for one key. Other codes may be told as well, so the list is counted
    // and not compared as a whole.
    CHECK(std::count(toldCodes.begin(), toldCodes.end(), JM_NOTIFY_MODALBEGIN) == 1);
    CHECK(f.frame->CurrentSheetHoldsMacro()); // the box was not answered Yes
    // The callback is taken away before the macro ends, so that nothing more is recorded, and the
    // macro is ended while its frame still exists.
    f.frame->host.callbacks.notify = nullptr;
    f.frame->RunCommand(CommandIdValue(CommandId::End), false);
    OA_IgnoreDialogsSet(FALSE);
}
