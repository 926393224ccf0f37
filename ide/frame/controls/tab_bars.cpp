// The pane tab bar above the debug panes, and the column of numbered sheet cells beside the code pane. Neither keeps
// a copy of the panes or sheets: each asks its host whenever it paints or is clicked.
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/control_window.h"
#include "ide/frame/controls/tab_protocol.h"

#include "ide/editor/text/wstring.h"
#include "ide/frame/window/resource_ids.h"

namespace kvb::ide {
namespace {

// The names' resource ids must be consecutive and in the order of the pane ids, since Measure
// loads slot `i` from `kFirstPaneName + i` and the slots are looked up by `paneId - kFirstPaneId`.
constexpr UINT kFirstPaneName = IDE_STR_IMMEDIATE; ///< then Watch, Stack and Loaded
// The free strip above the tabs. Shape adds it when drawing and OnClick subtracts it again, so the
// two must stay in step.
constexpr int kTabTop = 4;
// A label is the single character `L'0' + n`, which works up to 9; later sheets get a cell without
// a number.
constexpr int kLastNumberedSheet = 9;

// Covers both a missing host and a host without a font. The stock font needs no deleting.
HFONT FontOr(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Measure fills the names, widths and height, and LeftOf and Shape turn them into the slanted tabs
// that both DrawTab and OnClick rely on. A tab's place depends only on its pane id; the host's
// z-order decides which one lies on top. Painting therefore walks that order from back to front
// and clicking from front to back.
class PaneTabBar : public ControlObject {
public:
    explicit PaneTabBar(HWND window) : ControlObject(window) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        LRESULT forwarded = 0;
        if (Window().ForwardInputToParent(message, wParam, lParam, forwarded)) return forwarded;
        switch (message) {
        // Measured during creation so that PTM_GETTABHEIGHT has a real answer as soon as the
        // window exists.
        case WM_CREATE: Measure(); return Window().DefProc(message, wParam, lParam);
        case PTM_GETTABHEIGHT: return tabHeight_;
        case PTM_MEASURE: Measure(); return 0;
        case WM_LBUTTONDOWN: OnClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0;
        case WM_PAINT: PaintControl(Window(), wParam, UiColor::Shadow, [&](HDC dc) { Paint(dc); }); return 0;
        case WM_ERASEBKGND:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: return 0;
        default: return Window().DefProc(message, wParam, lParam);
        }
    }

private:
    ControlHost* Host() const { return ControlHost::Of(Window()); }
    int Half() const { return tabHeight_ / 2; }
    // Indexes without a check: callers must pass an id from `kFirstPaneId` up to `kPaneCount - 1`
    // above it.
    int WidthOf(int paneId) const { return widths_[paneId - kFirstPaneId]; }

    int LeftOf(int paneId) const
    {
        int x = Half();
        // Each tab starts `Half() + 2` before the end of the one to its left. With a height of 20
        // and widths of 60 the first tab covers 10 to 70 and the second starts at 10 + 60 - 10 - 2
        // = 58.
        for (int q = kFirstPaneId; q < paneId; ++q) x += WidthOf(q) - Half() - 2; // neighbours overlap
        return x;
    }

    // Gives the corners in the order bottom left, top left, top right, bottom right. For x 10,
    // width 60, height 20 and no inset they are (10,24), (20,4), (60,4) and (70,24). `inset` moves
    // only the two bottom corners, inward and up.
    void Shape(int paneId, int inset, POINT (&points)[4]) const
    {
        const int x = LeftOf(paneId), w = WidthOf(paneId), h = tabHeight_;
        points[0] = {x + inset, kTabTop + h - inset};
        points[1] = {x + Half(), kTabTop};
        points[2] = {x + w - Half(), kTabTop};
        points[3] = {x + w - inset, kTabTop + h - inset};
    }

    void Measure()
    {
        ControlHost* host = Host();
        HDC dc = GetDC(Window());
        if (!dc) return;
        {
            // The inner block makes `font` restore the old font before the device context is
            // released. Measuring in the bold font reserves room for the active tab's label, so a
            // tab keeps its width when it becomes active.
            SelectedObject font(dc, FontOr(host ? host->UiBoldFont() : nullptr));
            for (int i = 0; i < kPaneCount; ++i) {
                names_[i].LoadResource(kFirstPaneName + i);
                widths_[i] = TextWidth(dc, names_[i].Text(), names_[i].Length()) + 6;
            }
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            textHeight_ = metrics.tmHeight;
        }
        ReleaseDC(Window(), dc);
        // Rounded down to an even number so that Half is exact and the sides keep their slope of
        // two to one: a text height of 13 gives 19, then 18.
        tabHeight_ = (textHeight_ + 6) & ~1;
        // Adds room for the two slanted sides, each Half wide. It needs the final tab height, so
        // it cannot be part of the loop above. A name 40 wide gives 46, and 64 at a height of 18.
        for (int& width : widths_) width += tabHeight_;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void Paint(HDC dc) const
    {
        ControlHost* host = Host();
        const RECT client = Window().GetClientRect();
        const int right = client.right, bottom = client.bottom;
        if (IsNewLook()) {
            DrawUiLine(dc, UiColor::DarkShadow, 1, bottom - 1, right - 1, bottom - 1);
            DrawUiLine(dc, UiColor::Highlight, right - 1, -1, right - 2, bottom - 1);
            DrawUiLine(dc, UiColor::Light, right - 2, bottom - 1, right - 2, 0);
            DrawUiLine(dc, UiColor::DarkShadow, right - 2, 0, right - 3, 1);
            DrawUiLine(dc, UiColor::DarkShadow, 1, 1, 1, bottom - 1);
        } else {
            DrawUiLine(dc, UiColor::DarkShadow, 0, bottom - 1, right, bottom - 1);
        }
        // Without a host only the frame lines appear, since the bar itself knows nothing of the
        // panes.
        if (!host) return;
        for (int position = host->CountPanes() - 1; position >= 0; --position) {
            const bool active = position == 0; // painted last, so that it covers its neighbours
            DrawTab(dc, *host, host->PaneIdAt(position), active, FontOr(active ? host->UiBoldFont() : host->UiFont()));
        }
    }

    void DrawTab(HDC dc, ControlHost& host, int paneId, bool active, HFONT font) const
    {
        // The id comes from the host and is about to index `widths_` and `names_`, so an id
        // outside the range is dropped here.
        if (paneId < kFirstPaneId || paneId >= kFirstPaneId + kPaneCount) return;
        POINT fill[4];
        Shape(paneId, active ? 0 : 1, fill);
        if (active) --fill[3].x;
        if (HRGN region = CreatePolygonRgn(fill, 4, ALTERNATE)) {
            // This brush belongs to the caller and is deleted after the fill. The shared one from
            // GetUiBrush is left alone, which is why `background` stays null for inactive tabs.
            HBRUSH background = active ? host.CreateBackgroundBrush() : nullptr;
            FillRgn(dc, region, active ? background : GetUiBrush(UiColor::ButtonFace));
            if (background) DeleteObject(background);
            DeleteObject(region);
        }
        POINT outline[4];
        // Polyline does not join the last point to the first, so the tab has no line along its
        // bottom. The outline follows the fill, which would otherwise cover it.
        Shape(paneId, 1, outline);
        Polyline(dc, outline, 4);

        const int x = LeftOf(paneId), w = WidthOf(paneId), h = tabHeight_;
        // The label is limited to the flat top between the slanted sides, so a long name is cut
        // off and does not run over the slopes.
        const RECT clip{x + Half(), kTabTop, x + w - Half(), kTabTop + h};
        const WString& name = names_[paneId - kFirstPaneId];
        SelectedObject selected(dc, font);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, active ? host.TextColor() : GetUiColor(UiColor::ButtonText));
        const int textWidth = TextWidth(dc, name.Text(), name.Length());
        // Centres the label in the clip rectangle: from 20 to 60 with text 30 wide it starts at
        // 25.
        const int textX = clip.left + ((clip.right - clip.left) - textWidth) / 2;
        ExtTextOutW(dc, textX, kTabTop + (h - textHeight_) / 2, ETO_CLIPPED, &clip, name.Text(),
                    static_cast<UINT>(name.Length()), nullptr);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }

    void OnClick(int x, int y) const
    {
        ControlHost* host = Host();
        if (!host) return;
        // Any click on the bar clears the command text, even one that hits no tab.
        host->ShowCommandMessage(-1, false);
        const int yInTabs = y - kTabTop, h = tabHeight_;
        if (yInTabs < 0 || yInTabs >= h) return;
        // Where tabs overlap, more than one can contain the point. Asking from the front makes the
        // visible one win.
        for (int position = 0; position < host->CountPanes(); ++position) {
            const int paneId = host->PaneIdAt(position);
            if (paneId < kFirstPaneId || paneId >= kFirstPaneId + kPaneCount) continue;
            // With `left` 10, width 60 and height 20, a click at x 12 must be at least 20 + 2 *
            // (10 - 12) = 16 down to be inside the left slope. The second condition does the same
            // for the right slope.
            const int left = LeftOf(paneId);
            // The slanted sides rise two pixels for each pixel inward.
            if (yInTabs >= h + 2 * (left - x) && yInTabs >= h + 2 * (x - left - WidthOf(paneId))) {
                // The command may reorder the panes, so the loop must not go on after it.
                host->RunCommand(PaneCommand(paneId), true);
                return;
            }
        }
    }

    WString names_[kPaneCount];
    int widths_[kPaneCount] = {};
    int tabHeight_ = 0;
    int textHeight_ = 0;
};

// Shows one cell per sheet in a column, numbered from 1. Drawing, hit testing and the tooltip's
// tools all work from the cell size that Measure sets. Clicks become commands for the host, which
// stays the only holder of the sheet list; STM_UPDATECELL tells the control which cell to repaint
// and whether to add or remove its tool.
class SheetTabs : public ControlObject {
public:
    explicit SheetTabs(HWND window) : ControlObject(window) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        LRESULT forwarded = 0;
        if (Window().ForwardInputToParent(message, wParam, lParam, forwarded)) return forwarded;
        // Done before the switch so that the tooltip also sees the mouse messages that the cases
        // below consume.
        if (IsPlainMouseMessage(message)) RelayToTooltip(tooltip_, Window(), message, wParam, lParam);
        // Decoded for every message, but meaningful only in the mouse cases.
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        switch (message) {
        case WM_CREATE: Measure(); return Window().DefProc(message, wParam, lParam);
        case STM_GETCELLWIDTH: return cellWidth_;
        case STM_UPDATECELL: UpdateCell(wParam, static_cast<int>(lParam)); return 0;
        case STM_SETTOOLTIP:
            // Must be stored first, because SetTool does nothing while it is null. The loop below
            // handles cell 1 even when there are no sheets: a count of 0 gives tool 1, a count of
            // 3 gives tools 1 to 3.
            tooltip_ = reinterpret_cast<HWND>(wParam);
            // Every sheet open by now gets its tool; the frame announces the ones that come later.
            for (int n = 1; n == 1 || n <= SheetCount(); ++n) SetTool(true, n);
            return 0;
        case STM_MEASURE: Measure(); return 0;
        case WM_LBUTTONDOWN:
            // Capture brings the button-up message here even when the mouse has left the column.
            // It is taken before OnClick because the command run there may take the capture for
            // another window.
            SetCapture(Window());
            OnClick(x, y, false);
            return 0;
        case WM_LBUTTONUP:
            // By now another window may hold the capture, and that one must not be released.
            if (GetCapture() == Window()) ReleaseCapture();
            return 0;
        // Arrives only because the class is registered with CS_DBLCLKS. The first press has
        // already come through as WM_LBUTTONDOWN and run the sheet's command once.
        case WM_LBUTTONDBLCLK: OnClick(x, y, true); return 0;
        case WM_CANCELMODE:
            if (GetCapture() == Window()) ReleaseCapture();
            return 0;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (IsToolTipTextRequest(header)) {
                ControlHost* host = Host();
                // `idFrom` is the sheet number that SetTool used as the tool's id. The caption is
                // fetched each time the tooltip asks, so a renamed sheet needs no update of its
                // tool.
                const WString caption = host ? host->SheetCaptionAt(static_cast<int>(header->idFrom)) : WString();
                AnswerToolTipText(header, caption.Text());
            }
            return Window().DefProc(message, wParam, lParam);
        }
        case WM_PAINT: PaintControl(Window(), wParam, UiColor::ButtonFace, [&](HDC dc) { Paint(dc); }); return 0;
        case WM_ERASEBKGND:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: return 0;
        default: return Window().DefProc(message, wParam, lParam);
        }
    }

private:
    ControlHost* Host() const { return ControlHost::Of(Window()); }
    int SheetCount() const
    {
        ControlHost* host = Host();
        return host ? host->CountSheets() : 0;
    }

    /// Neighbouring cells share one pixel row.
    RECT CellRect(int n) const { return {0, (n - 1) * cellHeight_, cellWidth_ + 1, n * cellHeight_ + 1}; }

    void Measure()
    {
        ControlHost* host = Host();
        // Two digits set the width, although the labels have just one. A text size of 14 by 16
        // gives cells of 15 by 19; cell 1 then covers rows 0 to 19 and cell 2 rows 19 to 38,
        // sharing row 19.
        const SIZE size = Window().MeasureTextInFont(FontOr(host ? host->UiFont() : nullptr), L"00");
        cellWidth_ = size.cx + 1;
        cellHeight_ = size.cy + 3;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    void SetTool(bool add, int n) const
    {
        if (!tooltip_) return;
        // The callback text makes the tooltip ask through WM_NOTIFY when it is about to show.
        TOOLINFOW info = ToolInfo(Window(), static_cast<UINT_PTR>(n), CellRect(n), LPSTR_TEXTCALLBACKW);
        // A tool is identified by its window and id, so the same structure serves for removing and
        // adding. Removing one that does not exist does no harm.
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info)); // never twice
        if (add) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }

    void UpdateCell(WPARAM flags, int n) const
    {
        // The erase flag also tells which way the tool goes: with `kSheetCellTool` alone the cell
        // gets its tool, with both flags it loses it.
        const bool erase = flags & kSheetCellErase;
        const RECT cell = CellRect(n);
        InvalidateRect(Window(), &cell, erase);
        if (flags & kSheetCellTool) SetTool(!erase, n);
    }

    int HitTest(int x, int y) const
    {
        // The height test prevents a division by zero while the cells are unmeasured. 0 means no
        // cell, which is free for this because sheets count from 1.
        if (x < 1 || x >= cellWidth_ || y < 1 || cellHeight_ <= 0) return 0;
        // The shared row belongs to the lower cell: at a height of 19, y 18 gives cell 1 and y 19
        // gives cell 2.
        const int n = y / cellHeight_ + 1;
        return n > SheetCount() ? 0 : n;
    }

    void OnClick(int x, int y, bool twice) const
    {
        const int n = HitTest(x, y);
        ControlHost* host = Host();
        if (n == 0 || !host) return;
        // The order matters: Close carries no sheet number, so the clicked sheet's command has to
        // run first.
        host->RunCommand(SheetCommand(n), true);
        if (twice) host->RunCommand(CommandIdValue(CommandId::Close), true); // with the question to save
    }

    void Paint(HDC dc) const
    {
        const RECT client = Window().GetClientRect();
        const int right = client.right, bottom = client.bottom;
        if (IsNewLook()) {
            DrawUiLine(dc, UiColor::DarkShadow, right - 1, 1, right - 1, bottom - 1);
            DrawUiLine(dc, UiColor::Shadow, right, 0, right - 2, 0);
            DrawUiLine(dc, UiColor::Shadow, right - 2, 0, right - 2, bottom);
        } else {
            DrawUiLine(dc, UiColor::DarkShadow, right - 1, 0, right - 1, bottom);
        }
        ControlHost* host = Host();
        if (!host) return;
        // Cells are drawn from the top down, so each one paints over the row it shares with the
        // cell above.
        for (int n = 1; n <= host->CountSheets(); ++n) DrawCell(dc, *host, n);
    }

    void DrawCell(HDC dc, ControlHost& host, int n) const
    {
        const int count = host.CountSheets();
        if (n > count) return;
        const bool active = n == host.CurrentSheetIndex();
        const bool newLook = IsNewLook();
        // For sheet 2 with cells of 15 by 19, `y0` is 19. The old look then fills {0,19,15,39} and
        // the new look {2,21,14,38}; for the current sheet the right edge becomes 16 in both.
        const int w = cellWidth_, h = cellHeight_, y0 = (n - 1) * h;
        // In the new look the cell lies inside the column's edge lines; the current one opens into the code pane.
        RECT cell =
            newLook ? RECT{2, y0 + 2, active ? w + 1 : w - 1, n * h} : RECT{0, y0, active ? w + 1 : w, n * h + 1};
        HBRUSH background = active ? host.CreateBackgroundBrush() : nullptr;
        {
            // The inner block puts the old pen and brush back before the background brush is
            // deleted, as a brush must not be deleted while it is selected.
            SelectedObject pen(dc, GetStockObject(newLook ? NULL_PEN : BLACK_PEN));
            SelectedObject brush(dc, active ? background : GetUiBrush(UiColor::ButtonFace));
            DrawRectangle(dc, cell);
        }
        if (background) DeleteObject(background);
        if (newLook) {
            DrawPolyline(dc, UiColor::Shadow, {{w - 2, y0}, {2, y0}, {0, y0 + 2}, {0, y0 + h - 2}, {2, y0 + h}});
            // The bottom row of every other cell is drawn by the top line of the cell below; the
            // last one has none below and closes itself.
            if (n == count) {
                HPEN pen =
                    active ? CreatePen(PS_SOLID, 1, host.BackgroundColor()) : CreateUiPen(PS_SOLID, 1, UiColor::Window);
                HGDIOBJ old = SelectObject(dc, pen);
                DrawLine(dc, 2, y0 + h, w - 2, y0 + h);
                SelectObject(dc, old);
                DeleteObject(pen);
            }
            // Lets the current cell's top line reach one pixel further right than that of the
            // others.
            const int inset = active ? 0 : 1;
            DrawPolyline(dc, UiColor::DarkShadow,
                         {{w - 2 - inset, y0 + 1}, {2, y0 + 1}, {1, y0 + 2}, {1, y0 + h - 2}, {2, y0 + h - 1}});
            DrawUiLine(dc, UiColor::Light, 2, y0 + h - 1, w - 2 + (active ? 1 : 0), y0 + h - 1);
        }
        if (n <= kLastNumberedSheet) {
            // A zero-terminated one-character string, of which only the digit is drawn.
            const wchar_t digit[] = {static_cast<wchar_t>(L'0' + n), 0};
            SelectedObject font(dc, FontOr(host.UiFont()));
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const COLORREF oldColor = SetTextColor(dc, active ? host.TextColor() : GetUiColor(UiColor::ButtonText));
            ExtTextOutW(dc, (w + 1) / 4, y0 + 2, ETO_CLIPPED, &cell, digit, 1, nullptr);
            SetTextColor(dc, oldColor);
            SetBkMode(dc, oldMode);
        }
    }

    // `N` is taken from the array itself, so the number of points passed to Polyline always fits
    // the list.
    template <size_t N>
    static void DrawPolyline(HDC dc, UiColor color, const POINT (&points)[N])
    {
        HPEN pen = CreateUiPen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, points, N);
        // The pen has to be out of the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
    }

    // Both sizes are zero until Measure runs in WM_CREATE.
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    // Handed in by STM_SETTOOLTIP and not destroyed here; while it is null, tools and relayed
    // messages are skipped.
    HWND tooltip_ = nullptr;
};

} // namespace
} // namespace kvb::ide

extern "C" LRESULT CALLBACK TabBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::RunControlWindow<kvb::ide::PaneTabBar>(window, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK SheetTabsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::RunControlWindow<kvb::ide::SheetTabs>(window, message, wParam, lParam);
}
