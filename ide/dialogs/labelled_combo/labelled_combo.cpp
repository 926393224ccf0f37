// A labelled drop-down list: a container that paints its window text as a label and holds a sorted, owner-drawn
// drop-down combo box to the right of it, whose items it draws (in bold for entries marked so, with the bold-items
// style). It forwards the combo's notifications and the mouse to its parent.
#include "ide/dialogs/labelled_combo/labelled_combo.h"

#include "base/boundary.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/window/combo_messages.h"

#include <string>

namespace kvb::ide {
namespace {

// Implements a window class whose window holds one combo box child and paints its own window text
// to the left of it. Messages arrive at FancyComboboxWindowProc and go on to Handle; WM_CREATE
// makes the child, and the other functions find it again as the container's child window, so no
// per-window record is kept. Label width, item height and layout are measured anew from the window
// text and the child's font when they are needed. Combo box messages sent to the container are
// passed to the child, and the child's notifications go to the container's parent, so both sides
// can treat the container as the combo box.
constexpr wchar_t kClassName[] = L"KorvaneFancyCombobox.9";
/// One 32-bit slot of window extra bytes, as the other controls of the editor have; the control keeps nothing in it.
constexpr int kWindowExtraBytes = 4;
// Tested in the container's own style, not in the inner combo's.
constexpr LONG kBoldItems = 1;
// With CBS_HASSTRINGS the combo keeps the strings although its items are owner-drawn. DrawItem can
// therefore ask for the text, CBS_SORT orders by it, and the item data stays free for the bold
// mark.
constexpr DWORD kInnerStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | CBS_DROPDOWNLIST |
                              CBS_OWNERDRAWFIXED | CBS_SORT | CBS_HASSTRINGS;
constexpr UINT kFirstComboMessage = 0x140;
constexpr UINT kLastComboMessage = 0x161;

// The instance of the last successful registration; null means there is nothing to unregister.
HINSTANCE registeredInstance = nullptr;

// Null until WM_CREATE has made the child, which is why several callers test it.
HWND Inner(HWND container) { return GetWindow(container, GW_CHILD); }

// Null when no font was set; the measuring and label code then takes DEFAULT_GUI_FONT.
HFONT InnerFont(HWND container) { return reinterpret_cast<HFONT>(SendMessageW(Inner(container), WM_GETFONT, 0, 0)); }

TEXTMETRICW InnerMetrics(HWND container)
{
    TEXTMETRICW metrics{};
    HDC dc = GetDC(container);
    const HGDIOBJ old =
        SelectObject(dc, InnerFont(container) ? InnerFont(container) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(container, dc);
    return metrics;
}

// The buffer has room for the zero, and the text is then cut to the count really copied, because
// GetWindowTextLengthW may answer more than the text has. "Name" gives a buffer of 5 and a result
// of 4.
std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Draws one item in a single pass. Bold needs four things together: the container's style bit,
// nonzero item data, an item outside the closed field, and a text that does not begin with '('.
void DrawItem(HWND container, const DRAWITEMSTRUCT& item)
{
    const HWND inner = Inner(container);
    // An invalid index answers CB_ERR, which is negative; the item is then drawn with an empty
    // text.
    const int length = static_cast<int>(SendMessageW(inner, CB_GETLBTEXTLEN, item.itemID, 0));
    std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    if (length > 0) SendMessageW(inner, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    // The closed field never shows bold: its state carries ODS_COMBOBOXEDIT, with or without the focus.
    const bool bold = (GetWindowLongW(container, GWL_STYLE) & kBoldItems) && item.itemData != 0 &&
                      !(item.itemState & ODS_COMBOBOXEDIT) && !(text.size() && text[0] == L'(');
    HFONT font = InnerFont(container);
    HFONT boldFont = nullptr;
    if (bold) {
        // The bold font is a copy of the inner font's description with another weight, so face and
        // size stay the same.
        LOGFONTW description{};
        GetObjectW(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
        description.lfWeight = FW_BOLD;
        boldFont = CreateFontIndirectW(&description);
    }
    HDC dc = item.hDC;
    const HGDIOBJ old = SelectObject(dc, boldFont ? boldFont : font);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const RECT& r = item.rcItem;
    // ETO_OPAQUE fills the whole item rectangle with the background colour, so nothing has to be
    // erased first. The text is centred: for top 0, bottom 20 and height 16 it starts at 2.
    ExtTextOutW(dc, r.left + 3, (r.top + r.bottom - metrics.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    // The old font goes back first, since a font must not be deleted while it is selected. The
    // inner font is not deleted here; it belongs to whoever set it.
    SelectObject(dc, old);
    if (boldFont) DeleteObject(boldFont);
}

LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT forwarded = 0;
    if (WindowRef(window).ForwardInputToParent(message, wParam, lParam, forwarded)) return forwarded;
    const HWND inner = Inner(window);
    switch (message) {
    case WM_CREATE: {
        const auto& create = *reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The container's menu handle, for a child window its control id, becomes the child's id.
        // The WM_COMMAND messages passed to the parent below thus carry the id the parent gave the
        // container.
        CreateWindowExW(0, L"COMBOBOX", L"", kInnerStyle, 0, 0, create.cx, create.cy, window, create.hMenu,
                        create.hInstance, nullptr);
        break;
    }
    case WM_DESTROY:
        if (inner) DestroyWindow(inner);
        break;
    // The height is passed as -1, so resizing the container leaves the inner combo's bottom edge
    // alone.
    case WM_SIZE: FancyComboboxLayout(window, static_cast<short>(LOWORD(lParam)), -1); break;
    case WM_SETFOCUS:
        if (inner) SetFocus(inner);
        return 0;
    case WM_PAINT: {
        // A device context in wParam is painted whole, background included, without BeginPaint.
        if (wParam) {
            FillRectByColorIndex(window, reinterpret_cast<HDC>(wParam), UiColor::ButtonFace);
            FancyComboboxPaintLabel(window, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // Set because WM_ERASEBKGND below answers 0 and leaves the erasing to this place. The
        // label is drawn transparently, so the background must come first.
        if (paint.fErase) FillUiRect(dc, paint.rcPaint, UiColor::ButtonFace);
        FancyComboboxPaintLabel(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR:
    case WM_COMMAND: {
        const LRESULT result = SendMessageW(GetParent(window), message, wParam, lParam);
        return message == WM_COMMAND ? 0 : result;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // An empty combo asks for its field to be drawn with item -1; that case is left to
        // DefWindowProcW.
        if (static_cast<int>(item.itemID) < 0) break;
        DrawItem(window, item);
        return TRUE;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = FancyComboboxItemHeight(window);
        return TRUE;
    case WM_SETFONT: {
        // The child must have the new font before the layout runs, because the label is measured
        // with the child's font. The child's present right edge serves as the width.
        const LRESULT result = SendMessageW(inner, WM_SETFONT, wParam, lParam);
        RECT rect{};
        GetWindowRect(inner, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        FancyComboboxLayout(window, rect.right, -1);
        return result;
    }
    case WM_NCHITTEST: {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(window, &point);
        RECT rect{};
        GetWindowRect(inner, &rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        // Points beside the inner combo, over the label, are transparent to the mouse, so the
        // search for a target goes on to the window underneath.
        if (!PtInRect(&rect, point)) return HTTRANSPARENT;
        break;
    }
    case kComboGetItemHeight: return FancyComboboxItemHeight(window);
    case kComboGetDropHeight: {
        RECT rect{};
        GetClientRect(inner, &rect);
        return rect.bottom;
    }
    case kComboSetDropHeight: FancyComboboxLayout(window, -1, static_cast<int>(lParam)); return 0;
    case kComboGetLabelWidth: return FancyComboboxLabelWidth(window);
    default:
        // The A or W call follows the container's own kind, so that text parameters keep the
        // encoding in which they came.
        if (message >= kFirstComboMessage && message <= kLastComboMessage)
            return IsWindowUnicode(window) ? SendMessageW(inner, message, wParam, lParam)
                                           : SendMessageA(inner, message, wParam, lParam);
        if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) {
            // The casts to short keep negative coordinates, which occur while the mouse is
            // captured. The point is then converted to the parent's client area.
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const HWND parent = GetParent(window);
            MapWindowPoints(window, parent, &point, 1);
            const HWND previous = WindowRef(window).EnterForwardGuard();
            const LRESULT result = SendMessageW(parent, message, wParam, MAKELPARAM(point.x, point.y));
            WindowRef::RestoreForwardGuard(previous);
            return result;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int FancyComboboxItemHeight(HWND window) { return InnerMetrics(window).tmHeight; }

// Adds one average character width on either side of the text, and FancyComboboxPaintLabel starts
// drawing after the first. A text of 60 pixels with an average width of 6 needs 72.
int FancyComboboxLabelWidth(HWND window)
{
    const std::wstring text = WindowText(window);
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, InnerFont(window) ? InnerFont(window) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx + 2 * metrics.tmAveCharWidth;
}

void FancyComboboxLayout(HWND window, int width, int height)
{
    const HWND inner = Inner(window);
    if (!inner) return;
    RECT rect{};
    GetWindowRect(inner, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    // With width 200, a label of 72 moves the left edge to 72; a label of 120 is not below 100, so
    // the edge stays where it was. The right edge becomes the width in both cases.
    if (width >= 0) {
        const int label = FancyComboboxLabelWidth(window);
        if (label < width / 2) rect.left = label;
        rect.right = width;
    }
    if (height >= 0) rect.bottom = height;
    MoveWindow(inner, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    // The label area may have grown or moved, so the whole container is erased and painted again.
    InvalidateRect(window, nullptr, TRUE);
}

void FancyComboboxPaintLabel(HWND window, HDC dc)
{
    const std::wstring text = WindowText(window);
    if (text.empty()) return;
    RECT client{};
    GetClientRect(window, &client);
    const TEXTMETRICW metrics = InnerMetrics(window);
    const HGDIOBJ old = SelectObject(dc, InnerFont(window) ? InnerFont(window) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetUiColor(UiColor::ButtonText));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, metrics.tmAveCharWidth, (client.top + client.bottom - metrics.tmHeight) / 2, text.c_str(),
             static_cast<int>(text.size()));
    SelectObject(dc, old);
}

bool RegisterFancyCombobox(HINSTANCE instance)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = FancyComboboxWindowProc;
    wc.cbWndExtra = kWindowExtraBytes;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A class that exists already counts as success, so registering twice does no harm.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registeredInstance = instance;
    return true;
}

void UnregisterFancyCombobox()
{
    if (registeredInstance) UnregisterClassW(kClassName, registeredInstance);
    registeredInstance = nullptr;
}

} // namespace kvb::ide

LRESULT __stdcall FancyComboboxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handle builds std::wstring objects, which can throw, and an exception must not unwind into
    // the system code that calls a window procedure.
    return kvb::Boundary(LRESULT{0}, [&] { return kvb::ide::Handle(window, message, wParam, lParam); });
}
