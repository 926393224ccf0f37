// The pane tab bar and the sheet tabs: their measures, what a click runs, tooltips and what they paint.
#include "tests/ide/controls/test_parent.h"

#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/controls/tab_protocol.h"

#include <doctest.h>

#include <commctrl.h>

#include <string>
#include <vector>

using namespace kvb;
using namespace kvb::ide;
using kvb::test::Mouse;

namespace {

// The font must be selected into the device context, or the metrics would be those of its default
// font. The old font goes back in before the context is released.
TEXTMETRICW MetricsOf(HFONT font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics;
}

SIZE ExtentOf(HFONT font, const wchar_t* text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

/// The pane tab bar's geometry as its host can work it out from the bold font.
struct PaneTabs {
    explicit PaneTabs(test::TestParent& parent) : parent(parent)
    {
        // The height is rounded down to an even number so that half of it is exact: a bold font 13
        // high gives 19, which becomes 18.
        const TEXTMETRICW metrics = MetricsOf(parent.UiBoldFont());
        height = (metrics.tmHeight + 6) & ~1;
        // The window is 4 pixels higher than a tab, so the tabs start at y = 4.
        window = parent.MakeChild(L"KorvaneTabbar.9", 0, {0, 0, 500, height + 4}, 101);
        const wchar_t* names[] = {L"Immediate", L"Watch", L"Stack", L"Loaded"};
        // Each tab is as wide as its name, 6 pixels and the height, which leaves half the height
        // for the slant on either side.
        for (const wchar_t* name : names) widths.push_back(ExtentOf(parent.UiBoldFont(), name).cx + 6 + height);
    }
    ~PaneTabs() { DestroyWindow(window); }

    // Tabs keep their places whatever pane is in front. Each starts half the height and 2 pixels
    // before the previous one ends: with height 18 and a first tab 70 wide, pane 102 starts at 9
    // and ends at 79, and 103 starts at 68.
    int Left(int paneId) const
    {
        int x = height / 2;
        for (int q = 102; q < paneId; ++q) x += widths[q - 102] - height / 2 - 2;
        return x;
    }

    // Only a reference, so the parent has to be declared before this object and outlive it.
    test::TestParent& parent;
    HWND window;
    int height;
    std::vector<int> widths;
};

} // namespace

TEST_CASE("the pane tab bar is as high as its bold font needs, and a click brings the tab's pane to the front")
{
    test::TestParent parent;
    PaneTabs tabs(parent);
    CHECK(SendMessageW(tabs.window, PTM_GETTABHEIGHT, 0, 0) == tabs.height);
    // The last row of a tab, where the slanted edges are furthest apart and the tab is at its
    // widest.
    const int bottom = 4 + tabs.height - 1;

    struct Case {
        std::vector<int> order;
        int x, y;
        std::vector<int> commands;
    };
    // Just inside the second tab's left edge, which the first tab still covers, so the order of
    // the panes decides the hit.
    const int overlap = tabs.Left(103) + 1; // on both the Immediate and the Watch tab
    const Case cases[] = {
        {{102, 103, 104, 105}, tabs.Left(102) + tabs.height, bottom, {341}},
        {{104, 102, 103, 105}, tabs.Left(104) + tabs.height, bottom, {343}},
        {{102, 103, 104, 105}, overlap, bottom, {341}}, // the front pane's tab wins where two overlap
        {{103, 102, 104, 105}, overlap, bottom, {342}},
        {{102, 103, 104, 105}, tabs.Left(102) + tabs.height, 3, {}}, // above the tabs
        {{102, 103, 104, 105}, tabs.Left(102), bottom - 4, {}},      // outside the slanted edge
        {{102, 103, 104, 105}, 495, bottom, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.x);
        // The first entry is the front pane. The expected commands follow the pane ids: 102 gives
        // 341, 103 gives 342 and 104 gives 343.
        parent.paneOrder = c.order;
        parent.commands.clear();
        // The count runs on over the cases, so each one compares with its own starting value. A
        // click clears the status message once even where it hits no tab.
        const int clears = parent.statusClears;
        Mouse(tabs.window, WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
        CHECK(parent.commands == c.commands);
        CHECK(parent.statusClears == clears + 1);
    }

    // With only the Immediate pane there is one tab, drawn active in the panes' colours.
    parent.panes = 1;
    parent.paneOrder = {102};
    parent.commands.clear();
    Mouse(tabs.window, WM_LBUTTONDOWN, tabs.Left(102) + tabs.height, bottom, MK_LBUTTON);
    CHECK(parent.commands == std::vector<int>{341});
    test::Canvas canvas(tabs.window);
    CHECK(canvas.At(tabs.Left(102) + tabs.height / 2, bottom - 1) == parent.background);
    // Where the Watch tab would be, the bar now shows its own background colour.
    CHECK(canvas.At(tabs.Left(103) + tabs.widths[1] / 2, bottom - 1) == GetUiColor(UiColor::Shadow));
}

TEST_CASE("the front pane's tab is drawn on top in the panes' colours, the others in the face colour")
{
    test::TestParent parent;
    PaneTabs tabs(parent);
    parent.paneOrder = {104, 102, 103, 105};
    // One row above the bottom one, to stay off the tab's last line.
    const int y = 4 + tabs.height - 2;
    test::Canvas canvas(tabs.window);
    CHECK(canvas.At(tabs.Left(104) + tabs.height / 2, y) == parent.background);
    CHECK(canvas.At(tabs.Left(102) + tabs.height / 2, y) == GetUiColor(UiColor::ButtonFace));
    CHECK(canvas.At(tabs.Left(105) + tabs.widths[3] - tabs.height / 2, y) == GetUiColor(UiColor::ButtonFace));
    // the names: the front one in the text colour, the others in the button text colour
    const RECT front{tabs.Left(104) + tabs.height / 2, 4, tabs.Left(104) + tabs.widths[2] - tabs.height / 2, y};
    CHECK(canvas.Count(front, parent.text) > 10);
    // Ends where the Watch tab begins, so that only the letters of the Immediate tab are counted.
    const RECT back{tabs.Left(102) + tabs.height / 2, 4, tabs.Left(103), y};
    CHECK(canvas.Count(back, GetUiColor(UiColor::ButtonText)) > 10);
}

TEST_CASE("sheet cells hold the digits of their sheets, and a click makes one current or, twice, closes it")
{
    test::TestParent parent;
    // Eight of the nine captions have no digit, yet the paint check at the end expects ink in
    // every cell.
    parent.sheetCaptions.assign(9, L"Module");
    parent.sheetCaptions[1] = L"Module2 (macro)";
    parent.currentSheet = 2;
    const SIZE digits = ExtentOf(parent.UiFont(), L"00");
    // A cell is measured from two digits in the normal UI font, plus 1 pixel across and 3 down.
    const int w = digits.cx + 1, h = digits.cy + 3;
    HWND cells = parent.MakeChild(L"KorvaneSheetTabs.9", 0, {0, 0, w, 300}, 108);
    CHECK(SendMessageW(cells, STM_GETCELLWIDTH, 0, 0) == w);

    struct Case {
        UINT message;
        int x, y;
        std::vector<int> commands;
    };
    // Cells are stacked from y = 0, so 2 * h + 3 lies in the third one, and its command is 380. A
    // double click runs that command and then 305. The first column and the first row belong to no
    // cell, and x = w is just past the right edge.
    const Case cases[] = {
        {WM_LBUTTONDOWN, 3, 2 * h + 3, {380}},
        {WM_LBUTTONDBLCLK, 3, 2 * h + 3, {380, 305}},
        {WM_LBUTTONDOWN, 0, 2 * h + 3, {}},
        {WM_LBUTTONDOWN, 3, 0, {}},
        {WM_LBUTTONDOWN, w, 3, {}},
        {WM_LBUTTONDOWN, 3, 9 * h + 2, {}}, // below the ninth sheet
    };
    for (const Case& c : cases) {
        CAPTURE(c.y);
        parent.commands.clear();
        Mouse(cells, c.message, c.x, c.y, MK_LBUTTON);
        // Each press gets its release, so that no mouse capture is carried into the next case;
        // this is checked after the loop.
        Mouse(cells, WM_LBUTTONUP, c.x, c.y);
        CHECK(parent.commands == c.commands);
    }
    CHECK(GetCapture() != cells);

    test::Canvas canvas(cells);
    for (int n = 1; n <= 9; ++n) {
        CAPTURE(n);
        const int y0 = (n - 1) * h;
        const COLORREF ink = n == 2 ? parent.text : GetUiColor(UiColor::ButtonText);
        // The rectangle leaves out the borders of the cell, so the pixels counted come from its
        // digits.
        CHECK(canvas.Count({(w + 1) / 4, y0 + 2, w - 3, y0 + h - 1}, ink) > 3);
        // Sampled near the right edge at half height, to find the cell's background beside the
        // digits.
        CHECK(canvas.At(w - 3, y0 + h / 2) == (n == 2 ? parent.background : GetUiColor(UiColor::ButtonFace)));
    }
    DestroyWindow(cells);
}

TEST_CASE("a sheet cell's tooltip is its sheet's caption, and the frame adds and removes the tools")
{
    test::TestParent parent;
    HWND cells = parent.MakeChild(L"KorvaneSheetTabs.9", 0, {0, 0, 20, 300}, 108);
    HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, parent.Window(), nullptr, nullptr, nullptr);
    // The sheets that are open when the tooltip window arrives get their tools at once.
    SendMessageW(cells, STM_SETTOOLTIP, reinterpret_cast<WPARAM>(tooltip), 0);
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 3);
    // The frame adds the tool of a new sheet, and removes that of the last position when one closes; a tool is
    // never there twice.
    parent.sheetCaptions.push_back(L"Module4");
    SendMessageW(cells, STM_UPDATECELL, kSheetCellTool, 4);
    SendMessageW(cells, STM_UPDATECELL, kSheetCellTool, 4);
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 4);
    // Shrinking the list does not remove tools by itself; the two calls below do so by position,
    // from the last one backwards.
    parent.sheetCaptions.resize(2);
    SendMessageW(cells, STM_UPDATECELL, kSheetCellTool | kSheetCellErase, 4);
    SendMessageW(cells, STM_UPDATECELL, kSheetCellTool | kSheetCellErase, 3);
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 2);

    // Positions count from 1. Only two sheets are left, so position 3 has no caption and must give
    // an empty text.
    for (const auto& [position, caption] : std::vector<std::pair<int, std::wstring>>{{2, L"Module2"}, {3, L""}}) {
        NMTTDISPINFOW request{};
        request.hdr = {tooltip, static_cast<UINT_PTR>(position), TTN_NEEDTEXTW};
        SendMessageW(cells, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
        CHECK(std::wstring(request.szText) == caption);
    }
    DestroyWindow(cells);
    DestroyWindow(tooltip);
}

TEST_CASE("the tab controls offer their input to the frame first")
{
    test::TestParent parent;
    PaneTabs tabs(parent);
    // The parent now keeps the click: it is recorded as offered, but the tab bar must not act on
    // it.
    parent.offeredInput = test::OfferedInput::kTake;
    Mouse(tabs.window, WM_LBUTTONDOWN, tabs.Left(102) + tabs.height, 4 + tabs.height - 1, MK_LBUTTON);
    CHECK(parent.commands.empty());
    CHECK(parent.offered == std::vector<UINT>{WM_LBUTTONDOWN});
    parent.offeredInput = test::OfferedInput::kSendBack;
    Mouse(tabs.window, WM_LBUTTONDOWN, tabs.Left(102) + tabs.height, 4 + tabs.height - 1, MK_LBUTTON);
    CHECK(parent.commands == std::vector<int>{341});
    // One offer for each click: the message that the parent sent back was carried out by the bar
    // and not offered again.
    CHECK(parent.offered.size() == 2);
}
