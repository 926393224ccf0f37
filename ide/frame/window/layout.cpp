// Where the frame's children go, which debug panes are visible, and the focus among the panes.
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/tab_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/combo_messages.h"
#include "ide/frame/window/editor_frame.h"

#include <algorithm>

namespace kvb::ide {
namespace {

// The code pane keeps at least this much of the room below a dragged pane strip, and the strip at least this.
constexpr int kCodePaneMinimum = 60;
constexpr int kPaneStripMinimum = 40;
// The object and procedure lists drop down to show this many items at most, and four rows of room beyond them.
constexpr int kDropItems = 8;
constexpr int kDropExtraRows = 4;
// In list mode 1 the procedure list is at most this many characters wide.
constexpr int kProcListColumns = 30;
// The width of a client edge's side.
constexpr int kClientEdge = 2;

bool IsShownAll(HWND window)
{
    for (HWND w = window; w; w = GetAncestor(w, GA_PARENT)) {
        if (w == GetDesktopWindow()) break;
        if (IsIconic(w) || !(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE)) return false;
    }
    return true;
}

void Place(HWND child, int x, int y, int width, int height)
{
    if (child)
        SetWindowPos(child, nullptr, x, y, std::max(width, 0), std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowChild(HWND child, bool show)
{
    if (child && IsWindowVisible(child) != show) ShowWindow(child, show ? SW_SHOWNA : SW_HIDE);
}

bool IsVisibleChild(HWND child) { return child && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE); }

} // namespace

HWND EditorFrame::Child(int id) const { return GetDlgItem(windows.window, id); }

EditPane EditorFrame::Pane(int id) const { return EditPane(id == IDE_CHILD_CODE ? windows.codePane : Child(id)); }

int EditorFrame::GetStatusBarHeight() const
{
    const int height = static_cast<int>(SendMessageW(Child(IDE_CHILD_STATUSBAR), SBM_GETNEEDEDHEIGHT, 0, 0));
    return IsNewLook() ? height - 2 : height;
}

void EditorFrame::Layout()
{
    const HWND frame = windows.window;
    if (!IsShownAll(frame)) {
        layout.layoutPending = true;
        return;
    }
    RECT client;
    GetClientRect(frame, &client);
    const int W = client.right;
    const int H = client.bottom;
    const bool newLook = IsNewLook();
    const int nl = newLook ? 1 : 0;
    const int b = !newLook && (GetWindowLongW(frame, GWL_STYLE) & WS_BORDER) ? 1 : 0;
    const FrameStyles style = Style();

    // Everything above the code pane is drawn anew: the bands between the children belong to the frame.
    if (windows.codePane) {
        RECT code;
        GetWindowRect(windows.codePane, &code);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&code), 2);
        RECT above = {0, 0, W, code.top};
        InvalidateRect(frame, &above, TRUE);
    }

    int top = 0;
    int bottom = H;

    const HWND toolbar = Child(IDE_CHILD_TOOLBAR);
    const bool showToolbar = style.Has(FrameStyle::Toolbar) && toolbar;
    ShowChild(toolbar, showToolbar);
    if (showToolbar) {
        SendMessageW(toolbar, TBM_SETWRAPWIDTH, 0, W);
        const int height = static_cast<int>(SendMessageW(toolbar, TBM_GETNEEDEDHEIGHT, 0, 0));
        if (newLook)
            Place(toolbar, 0, 0, W, height - 1);
        else
            Place(toolbar, -1, -1, W + 2, height + 1);
        top = height - 1;
    } else {
        top = 1 - b;
    }

    const HWND statusBar = Child(IDE_CHILD_STATUSBAR);
    const bool showStatus = style.Has(FrameStyle::StatusBar) && statusBar;
    ShowChild(statusBar, showStatus);
    if (showStatus) {
        const int s = GetStatusBarHeight();
        if (newLook)
            Place(statusBar, -2, H - s, W + 4, s + 2);
        else
            Place(statusBar, 0, H - s, W, s);
        bottom -= s;
    } else {
        bottom += 1;
    }

    // The pane strip: the tab bar, then the four panes in one rectangle.
    const int x0 = style.Has(FrameStyle::Project) ? layout.projectPaneWidth : 0;
    const int w = W - x0;
    const HWND immediate = Child(IDE_CHILD_IMMEDIATE);
    const HWND paneTabs = Child(IDE_CHILD_PANE_TABS);
    const bool panes = IsVisibleChild(immediate);
    ShowChild(paneTabs, panes);
    if (panes) {
        const int t = static_cast<int>(SendMessageW(paneTabs, PTM_GETTABHEIGHT, 0, 0));
        if (newLook) --top;
        Place(paneTabs, x0, top, w, t + 4);
        const int p = top + t - nl + 3;
        const int room = bottom - p;
        int height;
        const bool automatic = layout.splitter < 1;
        if (automatic) {
            height = room / 3;
        } else {
            height = layout.splitter - p - 1;
            if (room - height < kCodePaneMinimum)
                height = room - kCodePaneMinimum;
            else if (height < kPaneStripMinimum)
                height = kPaneStripMinimum;
        }
        // A window smaller than its bars leaves no room at all, and the code pane still starts below the panes.
        height = std::max(height, 0);
        // Automatic: the bar's place is kept as a negative number, from which a drag starts.
        if (automatic) layout.splitter = -(p + height + 1);
        for (int id = IDE_CHILD_IMMEDIATE; id <= IDE_CHILD_LOADED; ++id) Place(Child(id), x0 - b, p, w + 2 * b, height);
        top = p + height + 2;
    }

    // The object and procedure lists, above the code pane.
    const HWND objectList = windows.objectList;
    const HWND procList = windows.procList;
    ShowChild(objectList, settings.dialogMode == 2);
    ShowChild(procList, settings.dialogMode >= 1);
    EnsureFocusedPane();
    if (settings.dialogMode >= 1 && procList) {
        const SIZE letter = WindowRef(procList).MeasureText(L"A");
        const int listHeight = letter.cy + 8;
        if (settings.dialogMode == 2) {
            Place(objectList, x0, top, w / 2 - 4, listHeight);
            Place(procList, W + 4 - w / 2, top, w / 2 - 4, listHeight);
        } else {
            Place(procList, x0, top, std::min(w, kProcListColumns * static_cast<int>(letter.cx)), listHeight);
        }
        SetComboDropHeight(IDE_CHILD_OBJECT_LIST, false);
        SetComboDropHeight(IDE_CHILD_PROC_LIST, false);
        top += listHeight;
    }

    // The sheet tabs take a column at the code pane's left.
    int codeLeft = x0 - b;
    const HWND sheetTabs = Child(IDE_CHILD_SHEET_TABS);
    if (style.Has(FrameStyle::SheetTabs) && sheetTabs) {
        const int width = static_cast<int>(SendMessageW(sheetTabs, STM_GETCELLWIDTH, 0, 0));
        Place(sheetTabs, codeLeft, top, width, bottom - top);
        codeLeft += width;
        // In the new look the column's right edge stands in for the code pane's client edge, which it covers (it
        // lies above the code pane), so that the current sheet's cell opens into the code.
        if (newLook) codeLeft -= kClientEdge;
    }

    Place(windows.codePane, codeLeft, top, W + b - codeLeft, bottom - top);
    CodePane().MovePopups(true);
    Pane(IDE_CHILD_IMMEDIATE).MovePopups(true);
    Pane(IDE_CHILD_WATCH).MovePopups(true);
}

void EditorFrame::SetComboDropHeight(int id, bool force)
{
    const HWND list = Child(id);
    if (!list) return;
    const int itemHeight = static_cast<int>(SendMessageW(list, kComboGetItemHeight, 0, 0));
    const int items = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    const int wanted = (itemHeight + 1) * (std::min(std::max(items, 0), kDropItems) + kDropExtraRows);
    if (force || SendMessageW(list, kComboGetDropHeight, 0, 0) != wanted)
        SendMessageW(list, kComboSetDropHeight, 0, wanted);
}

void EditorFrame::UpdatePaneVisibility()
{
    const bool macro = CurrentSheetHoldsMacro();
    const FrameStyles style = Style();
    const HWND stack = Child(IDE_CHILD_STACK);
    const HWND immediate = Child(IDE_CHILD_IMMEDIATE);
    const HWND loaded = Child(IDE_CHILD_LOADED);
    const bool stackBefore = IsVisibleChild(stack);
    const bool loadedBefore = IsVisibleChild(loaded);
    const bool immediateBefore = IsVisibleChild(immediate);
    ShowChild(Child(IDE_CHILD_WATCH), macro);
    ShowChild(stack, macro);
    ShowChild(loaded, macro && style.Has(FrameStyle::FileCommands) && !style.Has(FrameStyle::Project));
    ShowChild(immediate, macro || (codeUnit_ && style.Has(FrameStyle::Split)));
    // The tab bar shows one tab a pane that takes part: the Loaded pane may go or come alone.
    if (IsVisibleChild(stack) != stackBefore || IsVisibleChild(loaded) != loadedBefore)
        InvalidateRect(Child(IDE_CHILD_PANE_TABS), nullptr, TRUE);
    if (IsVisibleChild(immediate) != immediateBefore) {
        RequestUpdate(PendingUpdate::Layout);
        if (!IsVisibleChild(immediate))
            for (HWND window : {windows.window, windows.objectList, windows.procList, windows.codePane})
                if (window) InvalidateRect(window, nullptr, TRUE);
    }
}

HWND EditorFrame::GetFocusedChild() const
{
    const int id = focus.focusedPane;
    if (id == IDE_CHILD_OBJECT_LIST || id == IDE_CHILD_PROC_LIST) return windows.codePane;
    return id == IDE_CHILD_CODE ? windows.codePane : Child(id);
}

void EditorFrame::EnsureFocusedPane()
{
    if (focus.focusedPane == IDE_CHILD_CODE) return;
    const HWND pane = Child(focus.focusedPane);
    if (!pane || !IsWindowVisible(pane) || !IsWindowEnabled(pane)) ReturnFocusToCodePane();
}

void EditorFrame::ReturnFocusToCodePane()
{
    const HWND focused = GetFocus();
    if (!focused || focused == windows.window) return;
    if (GetParent(focused) == windows.window) {
        SetFocus(windows.codePane);
        return;
    }
    if (focus.focusedPane != IDE_CHILD_CODE) {
        focus.focusedPane = IDE_CHILD_CODE;
        SelectPane(IDE_CHILD_CODE, false);
        if (codeUnit_) HostNotify(JM_NOTIFY_CHANGED);
    }
}

void EditorFrame::RepaintPanes()
{
    if (windows.codePane) InvalidateRect(windows.codePane, nullptr, FALSE);
    // The pane in front is the first one after the code pane in z-order.
    for (HWND window = windows.codePane ? GetWindow(windows.codePane, GW_HWNDNEXT) : nullptr; window;
         window = GetWindow(window, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(window);
        if (id >= IDE_CHILD_IMMEDIATE && id <= IDE_CHILD_LOADED) {
            InvalidateRect(window, nullptr, FALSE);
            break;
        }
    }
    InvalidateRect(Child(IDE_CHILD_PANE_TABS), nullptr, FALSE);
}

} // namespace kvb::ide
