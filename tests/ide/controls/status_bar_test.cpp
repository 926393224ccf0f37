// The status bar: its text, its indicator panel, what each change repaints, and its size and look.
#include "tests/ide/controls/test_parent.h"

#include "ide/editor/winutil/drawing.h"
#include "ide/frame/controls/status_protocol.h"

#include <doctest.h>

#include <string>

using namespace kvb;
using namespace kvb::ide;

namespace {

// A 400 by 24 status bar with the parent's UI font and nothing waiting to be repainted, so
// whatever Pending reports later comes from the test's own change.
struct Bar {
    Bar() : window(parent.MakeChild(L"KorvaneStatusbar.9", 0, {0, 0, 400, 24}, 107))
    {
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(parent.UiFont()), 1);
        Settle();
    }
    ~Bar() { DestroyWindow(window); }

    // Clears the whole update region; without this between steps, the rectangles of successive
    // changes would merge.
    void Settle() const { ValidateRect(window, nullptr); }
    /// The rectangle that waits to be repainted, empty when none.
    RECT Pending() const
    {
        RECT rect{};
        // FALSE keeps the query from erasing the background, so looking at the region does not
        // alter it.
        GetUpdateRect(window, &rect, FALSE);
        return rect;
    }
    void SetIndicator(const wchar_t* text) const
    {
        SendMessageW(window, SBM_SETINDICATOR, 0, reinterpret_cast<LPARAM>(text));
    }
    // Measures in the font the bar was given, because the indicator panel is as wide as its text.
    int Width(const wchar_t* text)
    {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, parent.UiFont());
        SIZE size{};
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        return size.cx;
    }

    // Declared before the window, since the constructor needs it to make the child; the destructor
    // destroys the child while the parent still exists.
    test::TestParent parent;
    HWND window;
};

bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

} // namespace

namespace doctest {
// Lets a failed CHECK print the four coordinates of a rectangle.
template <>
struct StringMaker<RECT> {
    static String convert(const RECT& r)
    {
        return ("(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
                std::to_string(r.bottom) + ")")
            .c_str();
    }
};
} // namespace doctest

TEST_CASE("the status bar's message is its window text")
{
    Bar bar;
    CHECK(SetWindowTextW(bar.window, L"Immediate"));
    wchar_t buffer[16] = L"xxxxxxxx";
    // The size counts the terminating zero, so 5 leaves room for four characters.
    CHECK(SendMessageW(bar.window, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)) == 4);
    CHECK(std::wstring(buffer) == L"Imme");
    // With no room or no buffer the answer is the full length, 9, rather than the number of
    // characters copied.
    CHECK(SendMessageW(bar.window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)) == 9);
    CHECK(SendMessageW(bar.window, WM_GETTEXT, 16, 0) == 9);
    CHECK(SendMessageW(bar.window, WM_GETTEXTLENGTH, 0, 0) == 9);
    CHECK(SendMessageW(bar.window, WM_GETFONT, 0, 0) == reinterpret_cast<LRESULT>(bar.parent.UiFont()));

    HDC dc = GetDC(bar.window);
    HGDIOBJ old = SelectObject(dc, bar.parent.UiFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(bar.window, dc);
    // The height is that of the font, its external leading twice and 6 pixels: a font 13 high
    // without leading would need 19.
    CHECK(SendMessageW(bar.window, SBM_GETNEEDEDHEIGHT, 0, 0) == metrics.tmHeight + 2 * metrics.tmExternalLeading + 6);
}

TEST_CASE("each change repaints only what it changes")
{
    Bar bar;
    const RECT client{0, 0, 400, 24};
    // With no indicator the message panel keeps 4 pixels free at the left and right and 3 above
    // and below.
    const RECT message{4, 3, 396, 21};

    SetWindowTextW(bar.window, L"Ready");
    CHECK(bar.Pending() == message);
    bar.Settle();
    SetWindowTextW(bar.window, L"Ready"); // the same text again
    CHECK(bar.Pending() == RECT{});

    bar.SetIndicator(L" 9 ");
    CHECK(bar.Pending() == client);
    bar.Settle();
    bar.SetIndicator(L" 10 "); // wider: the message panel shrinks
    CHECK(bar.Pending() == client);
    bar.Settle();
    bar.SetIndicator(L" 11 "); // as wide: only the indicator
    const int width = bar.Width(L" 11 ");
    // The expected rectangles below hold only if both texts are equally wide in this font;
    // otherwise the whole bar would be repainted.
    REQUIRE(width == bar.Width(L" 10 "));
    CHECK(bar.Pending() == RECT{396 - width, 3, 396, 21});
    bar.Settle();
    SetWindowTextW(bar.window, L"Running");
    // The message panel ends 8 pixels before the indicator. With an indicator 20 wide, that one
    // covers 376 to 396 and the message 4 to 368.
    CHECK(bar.Pending() == RECT{4, 3, 396 - width - 8, 21});
    bar.Settle();

    // A new font without redrawing keeps the indicator's old width until the indicator changes.
    HFONT big = CreateFontFromText(L"20:Liberation Sans", false, false, 0);
    // The zero asks for no redraw, so the pending rectangle below comes from the text change
    // alone.
    SendMessageW(bar.window, WM_SETFONT, reinterpret_cast<WPARAM>(big), 0);
    SetWindowTextW(bar.window, L"Still running");
    CHECK(bar.Pending() == RECT{4, 3, 396 - width - 8, 21});
    // The bar goes on using the font handle it was given, so the old font is put back before the
    // big one is deleted.
    SendMessageW(bar.window, WM_SETFONT, reinterpret_cast<WPARAM>(bar.parent.UiFont()), 0);
    DeleteObject(big);
    bar.Settle();

    bar.SetIndicator(L""); // no indicator panel: the message reaches the right margin
    CHECK(bar.Pending() == client);
    bar.Settle();
    SetWindowTextW(bar.window, L"Ready");
    CHECK(bar.Pending() == message);
}

TEST_CASE("the panels are sunken, and an empty message leaves its panel in the face colour")
{
    Bar bar;
    SetWindowTextW(bar.window, L"Ready");
    bar.SetIndicator(L" 12 ");
    const COLORREF face = GetUiColor(UiColor::ButtonFace);
    {
        // A canvas holds the bar as painted at its construction, so the emptied message further
        // down needs a new one.
        test::Canvas canvas(bar.window);
        // Only a minimum is asked for, since the exact number of pixels depends on how the font is
        // drawn.
        CHECK(canvas.Count({4, 3, 60, 21}, GetUiColor(UiColor::ButtonText)) > 10);
        // The edges lie just outside the panel's rectangle, which starts at 4, 3 and ends before
        // 21.
        CHECK(canvas.At(2, 10) == GetUiColor(UiColor::Shadow));      // left edge of the message panel
        CHECK(canvas.At(10, 2) == GetUiColor(UiColor::Shadow));      // its top
        CHECK(canvas.At(10, 21) == GetUiColor(UiColor::Highlight));  // its bottom
        CHECK(canvas.At(397, 10) == GetUiColor(UiColor::Highlight)); // right edge of the indicator panel
        CHECK(canvas.At(0, 0) == face);
    }
    SetWindowTextW(bar.window, L"");
    test::Canvas canvas(bar.window);
    // Every pixel of the rectangle, 60 - 4 across and 21 - 3 down, must have the face colour.
    CHECK(canvas.Count({4, 3, 60, 21}, face) == 56 * 18);
}
