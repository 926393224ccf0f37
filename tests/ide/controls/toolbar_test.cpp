// The toolbar: layout and wrapping by groups, states, the mouse, tooltips and what it paints.
#include "tests/ide/controls/test_parent.h"

#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/resource_ids.h"

#include <doctest.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kvb;
using namespace kvb::ide;
using kvb::test::Mouse;
using kvb::test::ToolbarNote;

namespace {

constexpr std::uint16_t S = kToolbarSeparator;
constexpr std::uint16_t kDesignToggle = 0xFE94; // -364, a toggle only the parent moves
constexpr LONG kWrapWidthSlot = 16;

/// A toolbar over a list, with the button strip of the library.
struct Bar {
    explicit Bar(std::vector<std::uint16_t> list, DWORD style = kToolbarFlat, int width = 600)
        : ids(std::move(list)), window(parent.MakeChild(L"KorvaneToolbar.9", style, {0, 0, width, 80}))
    {
        ids.push_back(kToolbarListEnd);
        spec.ids = ids.data();
        spec.bitmap = LoadBitmapW(ThisModule(), MAKEINTRESOURCEW(IDE_BITMAP_TOOLBAR));
        SendMessageW(window, TBM_SETSPEC, 0, reinterpret_cast<LPARAM>(&spec));
    }
    ~Bar()
    {
        DestroyWindow(window);
        if (tooltip) DestroyWindow(tooltip);
        DeleteObject(spec.bitmap);
    }

    RECT Rect(std::uint16_t id) const
    {
        RECT rect{};
        SendMessageW(window, TBM_GETBUTTONRECT, id, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    POINT Corner(std::uint16_t id) const
    {
        const RECT rect = Rect(id);
        return {rect.left, rect.top};
    }
    POINT Centre(std::uint16_t id) const
    {
        const RECT rect = Rect(id);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    void Press(std::uint16_t id) const
    {
        Mouse(window, WM_LBUTTONDOWN, Centre(id).x, Centre(id).y, MK_LBUTTON);
        test::Pump();
    }
    void Release(int x, int y) const
    {
        Mouse(window, WM_LBUTTONUP, x, y);
        test::Pump();
    }
    bool Raised(std::uint16_t id) const { return SendMessageW(window, TBM_ISRAISED, id, 0) != 0; }
    void Set(UINT message, std::uint16_t id, bool on) const { SendMessageW(window, message, id, on); }
    void WrapAt(int width) const { SendMessageW(window, TBM_SETWRAPWIDTH, 0, width); }
    SIZE Needed() const
    {
        return {static_cast<LONG>(SendMessageW(window, TBM_GETNEEDEDWIDTH, 0, 0)),
                static_cast<LONG>(SendMessageW(window, TBM_GETNEEDEDHEIGHT, 0, 0))};
    }
    HWND GiveTooltip()
    {
        tooltip =
            CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent.Window(), nullptr, nullptr, nullptr);
        SendMessageW(window, TBM_SETTOOLTIP, reinterpret_cast<WPARAM>(tooltip), 0);
        return tooltip;
    }
    std::vector<ToolbarNote> Notes()
    {
        test::Pump();
        return std::exchange(parent.notes, {});
    }

    test::TestParent parent;
    std::vector<std::uint16_t> ids;
    ToolbarSpec spec;
    HWND window;
    HWND tooltip = nullptr;
};

bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

} // namespace

namespace doctest {
template <>
struct StringMaker<ToolbarNote> {
    static String convert(const ToolbarNote& note)
    {
        return ("{" + std::to_string(note.id) + ", " + std::to_string(note.lParam) +
                (note.posted ? ", posted}" : ", sent}"))
            .c_str();
    }
};
template <>
struct StringMaker<std::vector<ToolbarNote>> {
    static String convert(const std::vector<ToolbarNote>& notes)
    {
        String all;
        for (const ToolbarNote& note : notes) all += StringMaker<ToolbarNote>::convert(note);
        return all;
    }
};
template <>
struct StringMaker<std::wstring> {
    static String convert(const std::wstring& text) { return std::string(text.begin(), text.end()).c_str(); }
};
template <>
struct StringMaker<POINT> {
    static String convert(POINT point)
    {
        return ("(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")").c_str();
    }
};
} // namespace doctest

TEST_CASE("an empty list needs room for one button in each look")
{
    struct Case {
        DWORD style;
        SIZE needed;
    };
    const Case cases[] = {
        {kToolbarFlat, {3 + 23 + 4, 2 + 25}},
        {0, {6 + 23 + 6, 4 + 26}},
        {kToolbarFlat | kToolbarTopLine, {3 + 23 + 4, 3 + 25}},
        {kToolbarTopLine, {6 + 23 + 6, 5 + 26}},
    };
    for (const Case& c : cases) {
        Bar bar({}, c.style);
        CHECK(bar.Needed().cx == c.needed.cx);
        CHECK(bar.Needed().cy == c.needed.cy);
    }
}

TEST_CASE("groups wrap whole to a new row, and a group wider than the row breaks inside itself")
{
    // A B | C D E | F in the flat look: a group starts 26 pixels below the row before, a broken group goes on 22 below.
    Bar bar({1, 2, S, 3, 4, 5, S, 6});
    CHECK(bar.Corner(3) == POINT{3 + 23 + 23 + 5, 2});
    CHECK(bar.Needed().cy == 2 + 25);

    bar.WrapAt(100);
    CHECK(bar.Corner(2) == POINT{26, 2});
    CHECK(bar.Corner(3) == POINT{3, 28});
    CHECK(bar.Corner(5) == POINT{49, 28});
    CHECK(bar.Corner(6) == POINT{3, 54});

    bar.WrapAt(60);
    CHECK(bar.Corner(2) == POINT{26, 2});
    CHECK(bar.Corner(3) == POINT{3, 28});
    CHECK(bar.Corner(4) == POINT{26, 28});
    CHECK(bar.Corner(5) == POINT{3, 50});
    CHECK(bar.Corner(6) == POINT{3, 76});
    CHECK(bar.Needed().cx == 26 + 23 + 4);
    CHECK(bar.Needed().cy == 76 + 25);

    bar.WrapAt(10); // kept within 50 and 28672
    CHECK(GetWindowLongW(bar.window, kWrapWidthSlot) == 50);
    bar.WrapAt(100000);
    CHECK(GetWindowLongW(bar.window, kWrapWidthSlot) == 28672);
    CHECK(bar.Corner(6) == POINT{3 + 5 * 23 + 2 * 5, 2});
}

TEST_CASE("the frame's list wraps by groups when narrowed")
{
    Bar bar({297, 299, 304, 306,           308, 309, S,   323, 324, 325, S,   321, 322, S,   373, S,
             361, 362, 363, kDesignToggle, S,   369, 371, S,   375, 365, 366, 367, S,   337, 339});
    struct Case {
        int wrap;
        std::uint16_t id;
        POINT corner;
    };
    const Case cases[] = {
        // at 200 every group fits in a row, and one that does not fit where it is moves down whole, 26 lower
        {200, 309, {118, 2}},
        {200, 323, {3, 28}},
        {200, 321, {77, 28}},
        {200, 373, {128, 28}},
        {200, kDesignToggle, {72, 54}},
        {200, 375, {3, 80}},
        {200, 339, {123, 80}},
        // at 100 the first group is wider than a row: it breaks (22 lower), and the next group starts a row
        {100, 306, {72, 2}},
        {100, 308, {3, 24}},
        {100, 323, {3, 50}},
        {100, 373, {54, 76}},
        {100, 339, {26, 180}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.wrap);
        CAPTURE(c.id);
        bar.WrapAt(c.wrap);
        CHECK(bar.Corner(c.id) == c.corner);
    }
    CHECK(bar.Needed().cy == 180 + 25);
}

TEST_CASE("separators add a gap only after a shown button, and hiding a button moves the ones after it")
{
    Bar bar({S, 1, S, S, 2, 3});
    CHECK(bar.Corner(1) == POINT{3, 2});
    CHECK(bar.Corner(2) == POINT{3 + 23 + 5, 2});

    HWND tooltip = bar.GiveTooltip();
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 3);
    bar.Set(TBM_SETVISIBLE, 2, false);
    CHECK(SendMessageW(bar.window, TBM_ISVISIBLE, 2, 0) == 0);
    CHECK(bar.Corner(3) == POINT{3 + 23 + 5, 2});
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 2);
    CHECK(SendMessageW(bar.window, TBM_GETBUTTONRECT, 2, 0) == 1); // not found while hidden
    bar.Set(TBM_SETVISIBLE, 2, true);
    CHECK(bar.Corner(3) == POINT{3 + 23 + 5 + 23, 2});
    CHECK(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 3);

    // Messages about ids that are absent, separators or past position 31 change nothing.
    for (std::uint16_t id : {std::uint16_t{99}, S}) {
        bar.Set(TBM_SETENABLED, id, false);
        CHECK(SendMessageW(bar.window, TBM_ISENABLED, id, 0) == 0);
        CHECK(SendMessageW(bar.window, TBM_GETBUTTONRECT, id, 0) == 1);
    }
}

TEST_CASE("only a press released over the same button runs its command")
{
    for (DWORD style : {DWORD{kToolbarFlat}, DWORD{0}}) {
        CAPTURE(style);
        Bar bar({1, 2});
        SetWindowLongW(bar.window, GWL_STYLE, (GetWindowLongW(bar.window, GWL_STYLE) & ~0xFFFF) | style);
        const bool flat = style & kToolbarFlat;
        const POINT over = bar.Centre(1);

        bar.Press(1);
        CHECK(!bar.Raised(1));
        Mouse(bar.window, WM_MOUSEMOVE, 300, 60, MK_LBUTTON); // off every button, still held
        CHECK(bar.Raised(1));
        bar.Release(300, 60);
        std::vector<ToolbarNote> expected{{1, 0, true}, {-1, 0, true}};
        if (!flat) expected = {{1, 0, false}, {1, 0, true}, {-1, 0, false}, {-1, 0, true}};
        CHECK(bar.Notes() == expected);
        CHECK(GetCapture() != bar.window);

        bar.Press(1);
        Mouse(bar.window, WM_MOUSEMOVE, 300, 60, MK_LBUTTON);
        Mouse(bar.window, WM_MOUSEMOVE, over.x, over.y, MK_LBUTTON);
        CHECK(!bar.Raised(1));
        bar.Release(over.x, over.y);
        CHECK(bar.Raised(1));
        const std::vector<ToolbarNote> notes = bar.Notes();
        REQUIRE(notes.size() >= 3);
        CHECK(notes[notes.size() - 2] == ToolbarNote{-1, 0, true});
        CHECK(notes.back() == ToolbarNote{1, -1, true});
    }
}

TEST_CASE("a toggle of the parent's is never moved by the mouse, and its notifications carry its negative id")
{
    Bar bar({1, kDesignToggle});
    bar.Set(TBM_SETRAISED, kDesignToggle, false); // the parent shows design mode on
    const POINT over = bar.Centre(kDesignToggle);
    bar.Press(kDesignToggle);
    bar.Release(over.x, over.y);
    CHECK(!bar.Raised(kDesignToggle));
    CHECK(bar.Notes() == std::vector<ToolbarNote>{{-364, 0, true}, {-1, 0, true}, {-364, -1, true}});
}

TEST_CASE("in palette mode a press on a raised tool runs it at once, and one on the pressed tool does nothing")
{
    Bar bar({1, 2, 3}, kToolbarPalette);
    bar.Set(TBM_SETRAISED, 1, false);
    bar.Press(1);
    bar.Release(bar.Centre(1).x, bar.Centre(1).y);
    CHECK(bar.Notes().empty());
    bar.Press(2);
    CHECK(bar.Notes() == std::vector<ToolbarNote>{{2, -1, true}});
    bar.Set(TBM_SETENABLED, 3, false);
    bar.Press(3);
    CHECK(bar.Notes().empty());
}

TEST_CASE("the flat look tracks the hot button without a press and lets it go when the pointer leaves")
{
    Bar bar({1, 2});
    const POINT one = bar.Centre(1), two = bar.Centre(2);
    Mouse(bar.window, WM_MOUSEMOVE, one.x, one.y);
    CHECK(static_cast<short>(GetWindowLongW(bar.window, 20)) == 1);
    CHECK(GetCapture() == bar.window);
    Mouse(bar.window, WM_MOUSEMOVE, two.x, two.y);
    CHECK(static_cast<short>(GetWindowLongW(bar.window, 20)) == 2);
    Mouse(bar.window, WM_MOUSEMOVE, 400, 70);
    CHECK(static_cast<short>(GetWindowLongW(bar.window, 20)) == -1);
    CHECK(GetCapture() != bar.window);
    CHECK(bar.Notes().empty());
}

TEST_CASE("tooltip texts come from the parent, or from the string resources")
{
    Bar bar({1, 582});
    NMTTDISPINFOW wide{};
    wide.hdr = {bar.tooltip, 582, TTN_NEEDTEXTW};
    CHECK(SendMessageW(bar.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide)) == 1);
    CHECK(std::wstring(wide.szText) == L"Tip 582");
    NMTTDISPINFOA narrow{};
    narrow.hdr = {bar.tooltip, 1, TTN_NEEDTEXTA};
    SendMessageW(bar.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    CHECK(std::string(narrow.szText) == "Tip 1");

    Bar own({29999, 582}, kToolbarFlat | kToolbarTipsFromStrings);
    HWND tooltip = own.GiveTooltip();
    auto tipOf = [&](std::uint16_t id) {
        wchar_t text[80] = {};
        TOOLINFOW info{};
        info.cbSize = 44;
        info.hwnd = own.window;
        info.uId = id;
        info.lpszText = text;
        SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    CHECK(tipOf(582) == L"Immediate");
    CHECK(tipOf(29999) == std::wstring(L"String not defined."));
}

TEST_CASE("buttons are drawn edgeless until hot, sunken when pressed, and embossed when disabled")
{
    // The bar holds the capture while a button is hot, and so also hears where the real pointer is: that must be
    // away from it, as the simulated pointer's moves are all the test means.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Bar bar({299, 304, S, 306});
    const COLORREF face = GetUiColor(UiColor::ButtonFace);
    const COLORREF light = GetUiColor(UiColor::Highlight);
    const COLORREF shadow = GetUiColor(UiColor::Shadow);
    const RECT a = bar.Rect(299), b = bar.Rect(304), c = bar.Rect(306);
    {
        test::Canvas canvas(bar.window);
        CHECK(canvas.At(a.left, a.top) == face); // no edge while not hot
        CHECK(canvas.At(a.left + 10, a.top + 1) == face);
        // an etched line between the two groups of the row, and the band frame around the row
        CHECK(canvas.At(b.right + 1, b.top + 5) == shadow);
        CHECK(canvas.At(b.right + 2, b.top + 5) == light);
        CHECK(canvas.At(5, a.top - 2) == light);
        CHECK(canvas.At(c.right + 1, a.top + 5) == shadow);
        const RECT image{a.left + 3, a.top + 3, a.left + 20, a.top + 19};
        CHECK(canvas.Count(image, RGB(0, 0, 0)) > 20); // the page's outline
    }
    Mouse(bar.window, WM_MOUSEMOVE, bar.Centre(299).x, bar.Centre(299).y);
    {
        test::Canvas canvas(bar.window);
        CHECK(canvas.At(a.left + 5, a.top) == light);
        CHECK(canvas.At(a.left + 5, a.bottom - 1) == shadow);
    }
    bar.Press(299);
    {
        test::Canvas canvas(bar.window);
        CHECK(canvas.At(a.left + 5, a.top) == shadow);
        CHECK(canvas.At(a.left + 5, a.bottom - 1) == light);
    }
    bar.Release(bar.Centre(299).x, bar.Centre(299).y);
    bar.Set(TBM_SETENABLED, 304, false);
    {
        test::Canvas canvas(bar.window);
        const RECT image{b.left + 3, b.top + 3, b.left + 20, b.top + 19};
        CHECK(canvas.Count(image, RGB(0, 0, 0)) == 0);
        CHECK(canvas.Count(image, shadow) > 20);
    }
}

TEST_CASE("with style 0x4000 the toolbar offers its input to the parent while no button is hot")
{
    Bar bar({1, 2}, kToolbarFlat | kToolbarOffersInput);
    bar.parent.offeredInput = test::OfferedInput::kTake;
    bar.Press(1);
    CHECK(bar.Notes().empty());
    CHECK(bar.parent.offered == std::vector<UINT>{WM_LBUTTONDOWN});

    bar.parent.offeredInput = test::OfferedInput::kSendBack;
    bar.Press(1);
    CHECK(bar.Notes() == std::vector<ToolbarNote>{{1, 0, true}});
    bar.Release(bar.Centre(1).x, bar.Centre(1).y); // a button is hot: not offered
    CHECK(bar.parent.offered.size() == 2);
    CHECK(bar.Notes() == std::vector<ToolbarNote>{{-1, 0, true}, {1, -1, true}});
}
