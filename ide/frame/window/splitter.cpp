// The bar between the debug panes and the code pane: the only part of the frame's own client area the user touches.
// Dragging it moves the panes' bottom edge.
#include "ide/frame/window/combo_messages.h"
#include "ide/frame/window/editor_frame.h"

#include <cstdlib>

namespace kvb::ide {
namespace {

// A drag keeps the bar this far from the code pane's bottom and from the panes' top.
constexpr int kCodePaneKeep = 60;
constexpr int kPaneKeep = 41;

RECT ScreenRect(HWND window)
{
    RECT rect{};
    if (window) GetWindowRect(window, &rect);
    return rect;
}

RECT ClientRectIn(HWND parent, HWND window)
{
    RECT rect = ScreenRect(window);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A list's label lies beside the bar's row; only the box itself is not part of the bar.
bool InList(HWND list, POINT screen)
{
    if (!list || !IsWindowVisible(list)) return false;
    RECT rect = ScreenRect(list);
    rect.left += static_cast<int>(SendMessageW(list, kComboGetLabelWidth, 0, 0));
    return PtInRect(&rect, screen);
}

} // namespace

bool EditorFrame::SplitterDragging() const { return layout.splitterDrag != 0 || GetCapture() == windows.window; }

bool EditorFrame::HitSplitter(POINT screen) const
{
    const HWND immediate = Child(IDE_CHILD_IMMEDIATE);
    if (!immediate || !IsWindowVisible(immediate)) return false;
    const RECT panes = ScreenRect(immediate);
    const RECT code = ScreenRect(windows.codePane);
    return screen.y >= panes.bottom && screen.y < code.top && !InList(windows.objectList, screen) &&
           !InList(windows.procList, screen);
}

void EditorFrame::BeginSplitterDrag(int x, int y)
{
    const HWND immediate = Child(IDE_CHILD_IMMEDIATE);
    if (!immediate || !IsWindowVisible(immediate)) return;
    POINT screen = {x, y};
    ClientToScreen(windows.window, &screen);
    if (!HitSplitter(screen)) return;
    UpdateWindow(windows.window);
    SetCapture(windows.window);
    layout.splitterDragPos = y;
    TrackSplitter(y, false);
}

void EditorFrame::TrackSplitter(int y, bool end)
{
    const HWND frame = windows.window;
    if (end) {
        if (layout.splitterDrag) {
            DrawSplitterBar();
            layout.splitter = layout.splitterDrag;
        }
        layout.splitterDrag = 0;
        InvalidateRect(frame, nullptr, TRUE);
        RequestUpdate(PendingUpdate::Layout);
        if (GetCapture() == frame) ReleaseCapture();
        return;
    }
    int position = y + std::abs(layout.splitter) - layout.splitterDragPos;
    const int codeBottom = ClientRectIn(frame, windows.codePane).bottom;
    const int panesTop = ClientRectIn(frame, Child(IDE_CHILD_IMMEDIATE)).top;
    if (position >= codeBottom - kCodePaneKeep)
        position = codeBottom - kCodePaneKeep;
    else if (position < panesTop + kPaneKeep)
        position = panesTop + kPaneKeep;
    if (position == layout.splitterDrag) return;
    if (layout.splitterDrag == 0) {
        // The bar is drawn once the frame has painted what the mouse press left behind.
        PostMessageW(frame, JMM_SPLITTERDRAG, position, 0);
        return;
    }
    DrawSplitterBar();
    layout.splitterDrag = position;
    DrawSplitterBar();
}

void EditorFrame::DrawSplitterBar()
{
    const HWND frame = windows.window;
    const LONG style = GetWindowLongW(frame, GWL_STYLE);
    SetWindowLongW(frame, GWL_STYLE, style & ~WS_CLIPCHILDREN);
    RECT client;
    GetClientRect(frame, &client);
    const int gap = ClientRectIn(frame, windows.codePane).top - ClientRectIn(frame, Child(IDE_CHILD_IMMEDIATE)).bottom;
    if (HDC dc = GetDC(frame)) {
        const HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        PatBlt(dc, 0, layout.splitterDrag - 1, client.right, gap, PATINVERT);
        SelectObject(dc, old);
        ReleaseDC(frame, dc);
    }
    SetWindowLongW(frame, GWL_STYLE, style);
}

void EditorFrame::EndSplitterDrag()
{
    if (SplitterDragging()) TrackSplitter(0, true);
}

void EditorFrame::OnCancelMode()
{
    EndSplitterDrag();
    if (windows.codePane) SendMessageW(windows.codePane, WM_CANCELMODE, 0, 0);
}

LRESULT EditorFrame::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    if (layout.splitterDrag) return 1;
    if (LOWORD(lParam) == HTCLIENT) {
        POINT cursor;
        if (GetCursorPos(&cursor) && HitSplitter(cursor)) {
            SetCursor(look.splitCursor ? look.splitCursor : LoadCursorW(nullptr, IDC_SIZENS));
            return 1;
        }
    }
    return DefWindowProcW(windows.window, WM_SETCURSOR, wParam, lParam);
}

} // namespace kvb::ide
