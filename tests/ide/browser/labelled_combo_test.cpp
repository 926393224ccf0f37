// The labelled drop-down list: where its combo box sits beside the label, what it answers the frame, which clicks
// it lets through, and which items it draws in bold.
#include "tests/ide/controls/test_parent.h"

#include "ide/dialogs/labelled_combo/labelled_combo.h"

#include <doctest.h>

#include <string>

using kvb::test::TestParent;

namespace {

constexpr wchar_t kClass[] = L"KorvaneFancyCombobox.9";
constexpr int kId = 110;
constexpr UINT kItemHeight = WM_USER, kLabelWidth = WM_USER + 3;
constexpr LONG kBoldItems = 1;

/// The class is registered when the editor loads; these tests load only the library's code.
const bool registered = kvb::ide::RegisterFancyCombobox(kvb::ThisModule());

HWND Inner(HWND box) { return GetWindow(box, GW_CHILD); }

RECT InnerRect(HWND box)
{
    RECT rect{};
    GetWindowRect(Inner(box), &rect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

/// What the label's text measures in the font, and the font's metrics.
int Measure(HWND window, HFONT font, const wchar_t* text, TEXTMETRICW& metrics)
{
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

HFONT MakeFont(int height)
{
    // Without smoothing, so that bold text is plainly more ink.
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                       L"Tahoma");
}

/// Draws one item of the list as the combo box asks its parent to, and counts the pixels of the text colour.
int InkOf(HWND box, const wchar_t* text, ULONG_PTR data, UINT state)
{
    HWND inner = Inner(box);
    SendMessageW(inner, CB_RESETCONTENT, 0, 0);
    SendMessageW(inner, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(inner, CB_SETITEMDATA, 0, static_cast<LPARAM>(data));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 30);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kId, 0, ODA_DRAWENTIRE, state, inner, dc, {0, 0, 200, 30}, data};
    CHECK(SendMessageW(box, WM_DRAWITEM, kId, reinterpret_cast<LPARAM>(&item)) == TRUE);
    const COLORREF ink = GetSysColor(state & ODS_SELECTED ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    int count = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 198; ++x) count += GetPixel(dc, x, y) == ink;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return count;
}

} // namespace

TEST_CASE("the combo box sits right of its label, and the sizes the frame reads follow the font")
{
    REQUIRE(registered);
    TestParent parent;
    HWND box = parent.MakeChild(kClass, kBoldItems, {10, 10, 310, 200}, kId);
    REQUIRE(box);
    HWND inner = Inner(box);
    REQUIRE(inner);
    CHECK(GetDlgCtrlID(inner) == kId); // its notifications carry the id the frame expects
    const LONG style = GetWindowLongW(inner, GWL_STYLE);
    CHECK((style & 3) == CBS_DROPDOWNLIST);
    CHECK((style & (CBS_OWNERDRAWFIXED | CBS_SORT | CBS_HASSTRINGS)) ==
          (CBS_OWNERDRAWFIXED | CBS_SORT | CBS_HASSTRINGS));

    SetWindowTextW(box, L"Proc:");
    for (int height : {11, 20}) {
        CAPTURE(height);
        HFONT font = MakeFont(height);
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        TEXTMETRICW metrics{};
        const int text = Measure(box, font, L"Proc:", metrics);
        CHECK(SendMessageW(box, kLabelWidth, 0, 0) == text + 2 * metrics.tmAveCharWidth);
        CHECK(SendMessageW(box, kItemHeight, 0, 0) == metrics.tmHeight);
        SetWindowPos(box, nullptr, 0, 0, 300, 190, SWP_NOMOVE | SWP_NOZORDER);
        CHECK(InnerRect(box).left == text + 2 * metrics.tmAveCharWidth);
        CHECK(InnerRect(box).right == 300);
        SendMessageW(box, WM_SETFONT, 0, FALSE);
        DeleteObject(font);
    }

    // Too narrow for the label: the combo keeps its left edge and covers the label.
    HWND narrow = parent.MakeChild(kClass, 0, {10, 220, 60, 400}, 109);
    const int left = InnerRect(narrow).left;
    SetWindowTextW(narrow, L"A rather long label:");
    SetWindowPos(narrow, nullptr, 0, 0, 50, 180, SWP_NOMOVE | SWP_NOZORDER);
    CHECK(InnerRect(narrow).left == left);
    CHECK(left < SendMessageW(narrow, kLabelWidth, 0, 0));
    CHECK(InnerRect(narrow).right == 50);
}

TEST_CASE("clicks on the label fall through, the combo's messages and notifications pass, and bold follows the marks")
{
    TestParent parent;
    HWND box = parent.MakeChild(kClass, kBoldItems, {10, 10, 310, 200}, kId);
    REQUIRE(box);
    SetWindowTextW(box, L"Proc:");
    HFONT font = MakeFont(13);
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowPos(box, nullptr, 0, 0, 300, 190, SWP_NOMOVE | SWP_NOZORDER);

    POINT label{2, 5}, combo{InnerRect(box).left + 5, 5};
    ClientToScreen(box, &label);
    ClientToScreen(box, &combo);
    CHECK(SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(label.x, label.y)) == HTTRANSPARENT);
    CHECK(SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(combo.x, combo.y)) != HTTRANSPARENT);

    // Combo box messages sent to the container reach the sorted list inside.
    for (const wchar_t* text : {L"Zeta", L"Alpha"}) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    CHECK(SendMessageW(box, CB_GETCOUNT, 0, 0) == 2);
    CHECK(SendMessageW(box, CB_GETLBTEXTLEN, 0, 0) == 5);
    wchar_t first[16] = {};
    CHECK(SendMessageW(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first)) == 5);
    CHECK(std::wstring(first) == L"Alpha");

    parent.childCommands.clear();
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(kId, CBN_DROPDOWN), reinterpret_cast<LPARAM>(Inner(box)));
    REQUIRE(parent.childCommands.size() == 1);
    CHECK(parent.childCommands[0] == MAKEWPARAM(kId, CBN_DROPDOWN));

    // A written procedure is bold in the open list, but never in the closed field nor when it is "(...)".
    const int plain = InkOf(box, L"Handler", 0, 0);
    CHECK(plain > 0);
    CHECK(InkOf(box, L"Handler", 1, 0) > plain);
    CHECK(InkOf(box, L"Handler", 1, ODS_SELECTED) > InkOf(box, L"Handler", 0, ODS_SELECTED));
    CHECK(InkOf(box, L"Handler", 1, ODS_COMBOBOXEDIT) == plain);
    CHECK(InkOf(box, L"Handler", 1, ODS_COMBOBOXEDIT | ODS_FOCUS) <= InkOf(box, L"Handler", 0, ODS_FOCUS));
    CHECK(InkOf(box, L"(General)", 1, 0) == InkOf(box, L"(General)", 0, 0));
    SendMessageW(box, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
}
