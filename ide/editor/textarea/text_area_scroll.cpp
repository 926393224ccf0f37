// Scrolling a text area: by its scroll bars, the wheel, explicit requests and to keep the caret in view. Only the
// uncovered rows are painted again; the margin moves only up and down.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kvb::ide {

namespace {

/// Lines per wheel notch, read once for the process and again whenever a text area takes the focus.
int wheelScrollLines = 0;

int ReadWheelScrollLines()
{
    const UINT message = RegisterWindowMessageW(L"MSH_SCROLL_LINES_MSG");
    // A separate wheel driver's window, if one is running, is asked first and its answer wins. A
    // message number of 0 means registration failed, and the search for the window is skipped.
    if (HWND wheel = message ? FindWindowW(L"MouseZ", L"Magellan MSWHEEL") : nullptr)
        return static_cast<int>(SendMessageW(wheel, message, 0, 0));
    // This stays the answer if no setting can be read.
    int lines = 3;
    const DWORD version = GetVersion();
    // The low byte of the version is the major number, and the top bit is clear on Windows NT
    // systems. NT from version 4 has the system parameter; below version 4 the value is read from
    // the registry; other systems keep the default.
    if (LOBYTE(LOWORD(version)) >= 4 && !(version & 0x80000000)) {
        UINT system = 0;
        if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &system, 0)) lines = static_cast<int>(system);
    } else if (LOBYTE(LOWORD(version)) < 4) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            wchar_t text[16] = {};
            // One character less than the buffer is offered, 30 of 32 bytes, so the zeroed last
            // character always ends the text for _wtoi.
            DWORD size = sizeof(text) - sizeof(wchar_t);
            if (RegQueryValueExW(key, L"WheelScrollLines", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS)
                lines = _wtoi(text);
            RegCloseKey(key);
        }
    }
    return lines;
}

} // namespace

void TextArea::RefreshWheelScrollLines() { wheelScrollLines = ReadWheelScrollLines(); }

int TextArea::WheelScrollLines()
{
    // Zero stands for not read yet.
    if (wheelScrollLines == 0) wheelScrollLines = ReadWheelScrollLines();
    return wheelScrollLines;
}

// Every scroll in this file ends here. Callers may pass positions outside the text, since both are
// limited before use; top counts lines from 1 and left counts columns from 0.
void TextArea::ScrollTo(int top, int left)
{
    if (!view_) return;
    keepScroll_ = true;
    const int rows = VisibleRows();
    // The last line may rise until one empty row shows below it: with 100 lines and 30 rows the
    // limit is 72, showing rows 72 to 101. A text shorter than the window gives 1.
    top = std::clamp(top, 1, std::max(1, view_->LineCount() - rows + 2));
    left = std::clamp(left, 0, kMaxLeftColumn);
    const int oldTop = view_->TopLine(), oldLeft = view_->LeftColumn();
    if (top == oldTop && left == oldLeft) return;
    // The scroll bar counts from 0 and lines from 1, hence the difference of one here and in
    // OnScroll.
    if (top != oldTop) SetScrollBar(SB_VERT, SIF_POS, 0, 0, top - 1);
    if (left != oldLeft) SetScrollBar(SB_HORZ, SIF_POS, 0, 0, left);
    RECT client;
    GetClientRect(hwnd_, &client);
    const int dy = (oldTop - top) * lineHeight_;
    const int dx = (oldLeft - left) * charWidth_;
    const int textStart = TextStart();
    RECT text{textStart, 0, client.right, client.bottom};
    RECT strip{0, 0, textStart, client.bottom};
    // The text and the margin are moved separately, each clipped to its own rectangle, so that a
    // sideways scroll leaves the margin in place. The uncovered part is only marked for painting,
    // and the new position is stored below before that painting happens.
    ScrollWindowEx(hwnd_, dx, dy, &text, &text, nullptr, nullptr, SW_INVALIDATE);
    if (dy != 0) ScrollWindowEx(hwnd_, 0, dy, &strip, &strip, nullptr, nullptr, SW_INVALIDATE);
    view_->SetTopLine(top);
    view_->SetLeftColumn(left);
    PostCaretUpdate(0);
}

void TextArea::ScrollBy(int lines, int columns)
{
    // A host may scroll by any 32-bit count: the sums saturate and ScrollTo clamps them to the text.
    auto add = [](int from, int by) {
        int sum = 0;
        return __builtin_add_overflow(from, by, &sum) ? (by > 0 ? INT_MAX : INT_MIN) : sum;
    };
    if (view_) ScrollTo(add(view_->TopLine(), lines), add(view_->LeftColumn(), columns));
}

void TextArea::UpdateScrollRanges(bool withPosition)
{
    if (!view_) return;
    const int rows = VisibleRows();
    if (rows >= 1) {
        const UINT mask = SIF_RANGE | SIF_PAGE | (withPosition ? SIF_POS : 0);
        SetScrollBar(SB_HORZ, mask, kMaxLeftColumn, 0, view_->LeftColumn());
        SetScrollBar(SB_VERT, mask, view_->LineCount(), rows, view_->TopLine() - 1);
    }
    const int lineCount = view_->LineCount();
    // Deleted lines or a taller window can leave the top beyond that limit, so the view is pulled
    // back. ScrollTo raises a result below 1 to the first line.
    if (view_->TopLine() + rows - 2 > lineCount) ScrollTo(lineCount - rows + 2, view_->LeftColumn());
}

void TextArea::SetScrollBar(int bar, UINT mask, int max, int page, int position)
{
    // Setting a scroll bar repaints it, which costs more than an edit: only what changed is set.
    ScrollBarState& state = scrollBars_[bar == SB_VERT ? 1 : 0];
    // Parts equal to the remembered state are taken out of the mask, and if none is left the bar
    // is not touched. The state therefore has to follow every change, so bars should be set only
    // through this method.
    if ((mask & SIF_RANGE) && state.max == max) mask &= ~SIF_RANGE;
    if ((mask & SIF_PAGE) && state.page == page) mask &= ~SIF_PAGE;
    if ((mask & SIF_POS) && state.position == position) mask &= ~SIF_POS;
    if (!mask) return;
    // Only the fields named in the mask are used. SIF_DISABLENOSCROLL greys out a bar with nothing
    // to scroll instead of removing it, which would change the client area.
    SCROLLINFO info{sizeof(info), mask | SIF_DISABLENOSCROLL, 0, max, static_cast<UINT>(page), position};
    SetScrollInfo(hwnd_, bar, &info, TRUE);
    if (mask & SIF_RANGE) state.max = max;
    if (mask & SIF_PAGE) state.page = page;
    if (mask & SIF_POS) state.position = position;
}

void TextArea::OnScroll(bool vertical, int code)
{
    if (!view_) return;
    const int top = view_->TopLine(), left = view_->LeftColumn();
    // The position is asked from the bar itself, because the scroll message carries only 16 bits,
    // too few for a long text.
    auto position = [&](DWORD mask) {
        SCROLLINFO info{sizeof(info), mask};
        GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &info);
        return mask == SIF_TRACKPOS ? info.nTrackPos : info.nPos;
    };
    if (vertical) {
        // A page is one row less than the window shows, so one line stays in view as a link.
        const int page = std::max(1, VisibleRows() - 1);
        switch (code) {
        case SB_LINEUP: ScrollTo(top - 1, left); break;
        case SB_LINEDOWN: ScrollTo(top + 1, left); break;
        case SB_PAGEUP: ScrollTo(top - page, left); break;
        case SB_PAGEDOWN: ScrollTo(top + page, left); break;
        case SB_THUMBTRACK: ScrollTo(position(SIF_TRACKPOS) + 1, left); break;
        case SB_THUMBPOSITION: ScrollTo(position(SIF_POS) + 1, left); break;
        case SB_TOP: ScrollTo(1, left); break;
        // The line count lies past the last allowed top line and is brought back by ScrollTo.
        case SB_BOTTOM: ScrollTo(view_->LineCount(), left); break;
        default: break;
        }
        return;
    }
    const int half = std::max(1, VisibleColumns() / 2);
    switch (code) {
    case SB_LINELEFT: ScrollTo(top, left - 1); break;
    case SB_LINERIGHT: ScrollTo(top, left + 1); break;
    case SB_PAGELEFT: ScrollTo(top, left - half); break;
    case SB_PAGERIGHT: ScrollTo(top, left + half); break;
    case SB_THUMBTRACK: ScrollTo(top, position(SIF_TRACKPOS)); break;
    case SB_THUMBPOSITION: ScrollTo(top, position(SIF_POS)); break;
    case SB_LEFT: ScrollTo(top, 0); break;
    case SB_RIGHT: ScrollTo(top, kMaxLeftColumn); break;
    default: break;
    }
}

void TextArea::OnMouseWheel(int delta)
{
    if (!view_) return;
    const int perNotch = std::abs(WheelScrollLines());
    const int limit = std::max(0, VisibleRows() - 1);
    // One notch is a delta of 120, positive when turned away from the user, so the sign is
    // reversed: 120 at 3 lines per notch gives -3, towards the start, and -240 gives 6. One
    // message moves at most a page less one row.
    const int lines = std::clamp(-(delta * perNotch) / 120, -limit, limit);
    if (lines != 0) ScrollTo(view_->TopLine() + lines, view_->LeftColumn());
}

void TextArea::EnsureCaretVisible(int mode)
{
    if (!view_) return;
    const int rows = VisibleRows(), columns = VisibleColumns();
    if (rows < 1 || columns < 1) return;
    const int caretLine = view_->CaretLine();
    int top = view_->TopLine();
    int left = view_->LeftColumn();
    // The top line changes only if the caret's line is out of view. A mode outside 1 to 4 leaves
    // it alone and only the columns can change.
    if ((caretLine < top || caretLine >= top + rows) && mode >= 1 && mode <= 4) {
        switch (mode) {
        case 1: top = caretLine >= top + rows ? caretLine - rows + 1 : caretLine - 1; break;
        case 2: top = caretLine - 1; break;
        case 3: top = caretLine - rows + 1; break;
        case 4: top = caretLine - rows / 2; break;
        }
    }
    const int caretX = ColumnX(caretLine, view_->CaretColumn());
    // A caret outside the text columns is brought to the middle: column 200 with 80 visible
    // columns gives a left column of 160.
    if (!InsideTextColumns(caretX)) left = std::max(0, view_->CaretColumn() - columns / 2);
    ScrollTo(top, left);
}

} // namespace kvb::ide
