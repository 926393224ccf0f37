// The pointer in a text area: selecting with the mouse in the text and in the margin, breakpoints in the glyph
// column, scrolling while selecting, dragging the selection out and dropping text in, the input method's
// composition, and data tips over the text.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/window/pending_update.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>

namespace kvb::ide {

namespace {

constexpr UINT_PTR kSelectTimer = 0;
constexpr UINT kSelectTimerMs = 50;
constexpr DWORD kScrollSidewaysMs = 50;
constexpr DWORD kScrollUpDownMs = 100;
/// The composition font and window, sent to the default IME window.
constexpr WPARAM kSetCompositionFont = 0x000A;
constexpr WPARAM kSetCompositionWindow = 0x000C;
constexpr int kTipToolId = 1;

} // namespace

// ---- Hit testing ----

void TextArea::HitTest(int x, int y, bool round, int& line, int& column) const
{
    line = 0;
    column = 0;
    if (!view_ || lineHeight_ <= 0) return;
    const int row = y >= 0 ? y / lineHeight_ : -((-y + lineHeight_ - 1) / lineHeight_);
    line = row + view_->TopLine();
    if (line < 1) {
        line = 0;
        return;
    }
    if (line > view_->LineCount()) {
        line = view_->LineCount() + 1;
        return;
    }
    const WString text = ExpandedLine(line);
    const int length = text.Length();
    const int offset = std::max(0, x - MarginWidth() - 3) + view_->LeftColumn() * charWidth_;
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc, text.Text(), length, offset, &fit, nullptr, &size);
    fit = std::clamp(fit, 0, length);
    if (round && insertMode_ && fit < length) {
        SIZE left{}, right{};
        if (fit > 0) GetTextExtentPoint32W(dc, text.Text(), fit, &left);
        GetTextExtentPoint32W(dc, text.Text(), fit + 1, &right);
        if (right.cx - offset <= offset - left.cx) ++fit;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    column = std::min(fit, length);
}

// ---- Pressing, moving and releasing the left button ----

void TextArea::OnLButtonDown(int x, int y, bool shift, bool dbl, bool ctrl, bool synthetic)
{
    (void)ctrl;
    if (!view_) return;
    HideCompletion();
    SetFocus(hwnd_);
    int line = 0, column = 0;
    HitTest(x, y, !dbl, line, column);
    EditView& view = *view_;
    // Leaving the typed line may take away the line below it: the press then lands on what now stands there.
    if (line != view.CaretLine() && LeaveTypedLine()) HitTest(x, y, !dbl, line, column);
    if (!shift && x < lineHeight_) {
        if (synthetic || line < 1 || line > view.LineCount()) return;
        view.SetCaret(line, 0, 1);
        RunCommand(CommandIdValue(CommandId::ToggleBreak));
        return;
    }
    if (!shift && dbl && !synthetic) {
        if (x < MarginWidth())
            view.SelectProcedure();
        else
            view.SelectWordAt(column);
        return;
    }
    if (!shift && !dbl && x < MarginWidth()) {
        if (line < 1 || line > view.LineCount()) return;
        lineSelectFrom_ = line;
        view.SetCaret(line, -1, 1);
        StartCapture();
        return;
    }
    HitTest(x, y, false, line, column);
    if (!shift && view.GetSelectionRange().Contains(line, column)) {
        StartDrag();
        return;
    }
    lineSelectFrom_ = 0;
    view.MoveCaret(line, column, shift, false, 1);
    pressLine_ = line;
    pressColumn_ = column;
    pressHeld_ = !shift;
    StartCapture();
}

void TextArea::StartCapture()
{
    SetCapture(hwnd_);
    selecting_ = true;
    SetTimer(hwnd_, kSelectTimer, kSelectTimerMs, nullptr);
    timerTicks_ = 0;
}

void TextArea::OnMouseMove(int x, int y)
{
    if (!view_) return;
    HCURSOR cursor = arrowCursor_;
    bool overText = false;
    if (selecting_) {
        int line = 0, column = 0;
        HitTest(x, y, true, line, column);
        if (lineSelectFrom_) {
            view_->SelectLineSpan(lineSelectFrom_, std::max(1, line));
            cursor = marginCursor_;
        } else {
            if (pressHeld_) {
                // The release of a plain click rounds like a drag would: within the pressed character it must
                // not select that character.
                int exactLine = 0, exactColumn = 0;
                HitTest(x, y, false, exactLine, exactColumn);
                pressHeld_ = exactLine == pressLine_ && exactColumn == pressColumn_;
            }
            if (!pressHeld_) view_->MoveCaret(line, column, true, false, 0);
            if (!view_->HasSelection()) cursor = textCursor_;
        }
    } else if (x >= MarginWidth()) {
        overText = true;
        int line = 0, column = 0;
        HitTest(x, y, false, line, column);
        const SelRange range = view_->GetSelectionRange();
        if (range.Contains(line, column)) {
            hover_ = TipRange{range.firstLine, range.firstColumn, range.lastLine, range.lastColumn};
        } else {
            hover_ = TipRange{line, column, line, column};
            cursor = textCursor_;
        }
    } else if (x >= GlyphWidth()) {
        cursor = marginCursor_ ? marginCursor_ : arrowCursor_;
    }
    cursor_ = cursor;
    SetCursor(cursor_);
    if (!hoverEvaluation_ || !overText || selecting_) {
        hover_ = TipRange{};
        UpdateDataTip(false);
        return;
    }
    PostCommand(CommandIdValue(CommandId::DataTip));
}

void TextArea::OnLButtonUp(int x, int y)
{
    if (!selecting_) return;
    OnMouseMove(x, y);
    EndSelecting();
    OnMouseMove(x, y);
    PostCaretUpdate(1);
}

void TextArea::EndSelecting()
{
    if (!selecting_) return;
    KillTimer(hwnd_, kSelectTimer);
    selecting_ = false;
    pressHeld_ = false;
    if (GetCapture() == hwnd_) ReleaseCapture();
}

void TextArea::OnTimer()
{
    if (!selecting_ || !view_) return;
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(hwnd_, &point);
    RECT client;
    GetClientRect(hwnd_, &client);
    const RECT inside{GlyphWidth(), 0, client.right, client.bottom};
    int dx = 0, dy = 0;
    if (!lineSelectFrom_) {
        if (point.x < inside.left)
            dx = -1;
        else if (point.x >= inside.right)
            dx = 1;
    }
    ++timerTicks_;
    if (timerTicks_ % 2 == 0) {
        if (point.y < inside.top)
            dy = -1;
        else if (point.y >= inside.bottom)
            dy = 1;
    }
    if (dx == 0 && dy == 0) return;
    view_->MoveCaretBy(dy, dx, true);
    ScrollTo(view_->TopLine() + dy, view_->LeftColumn() + dx);
}

// ---- Dragging the selection out ----

void TextArea::StartDrag()
{
    HidePopups();
    dragging_ = true;
    droppedHere_ = false;
    DestroyCaret();
    DWORD effect = DROPEFFECT_NONE;
    const bool writable = !IsReadOnly();
    const HRESULT result = DragSelectionOut(*this, writable, effect);
    if (released_) return;
    PostMessageW(hwnd_, view_message::kCreateCaret, 0, 0);
    if (result == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && !droppedHere_ && !IsReadOnly())
        SendMessageW(hwnd_, WM_CLEAR, 0, 0);
    dragging_ = false;
}

HRESULT TextArea::RenderSelection(STGMEDIUM& medium, bool ansi)
{
    const WString text = view_ ? view_->GetSelectedText() : WString();
    return RenderTextToMedium(text.Text(), text.Length(), ansi, medium);
}

// ---- Dropping text in ----

HRESULT TextArea::OnDragEnter(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect)
{
    scrollTick_ = 0;
    HRESULT result = E_INVALIDARG;
    if (data) {
        for (CLIPFORMAT format : {CLIPFORMAT(CF_UNICODETEXT), CLIPFORMAT(CF_TEXT)}) {
            FORMATETC wanted = TextFormat(format);
            result = data->QueryGetData(&wanted);
            if (result == S_OK) {
                OnDragOver(keyState, x, y, effect);
                return result;
            }
        }
    }
    if (effect) *effect = DROPEFFECT_NONE;
    return FAILED(result) ? result : DV_E_FORMATETC;
}

bool TextArea::InsideDropRect(POINT client) const
{
    RECT area;
    GetClientRect(hwnd_, &area);
    area.left = GlyphWidth();
    return PtInRect(&area, client) != FALSE;
}

HRESULT TextArea::OnDragOver(DWORD keyState, int x, int y, DWORD* effect)
{
    if (!effect) return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!view_) return S_OK;
    POINT point{x, y};
    ScreenToClient(hwnd_, &point);
    int line = 0, column = 0;
    HitTest(point.x, point.y, true, line, column);
    if (!InsideDropRect(point)) {
        view_->SetDropMarker(0, 0);
        return S_OK;
    }
    const bool readOnly = IsReadOnly();
    if (readOnly)
        *effect = DROPEFFECT_NONE;
    else if (noMargin_)
        *effect = allowed & DROPEFFECT_COPY;
    else if ((keyState & MK_CONTROL) && (allowed & DROPEFFECT_COPY))
        *effect = DROPEFFECT_COPY;
    else if (allowed & DROPEFFECT_MOVE)
        *effect = DROPEFFECT_MOVE;
    else
        *effect = allowed & DROPEFFECT_COPY;
    view_->SetDropMarker(std::max(1, line), column);
    if (readOnly) return S_OK;

    // Near the edges the view scrolls, sideways sooner than up and down.
    RECT client;
    GetClientRect(hwnd_, &client);
    const RECT still{GlyphWidth(), lineHeight_, client.right - charWidth_, client.bottom - lineHeight_};
    if (PtInRect(&still, point)) {
        scrollTick_ = 0;
        return S_OK;
    }
    *effect |= DROPEFFECT_SCROLL;
    if (scrollTick_ == 0) scrollTick_ = std::max<DWORD>(1, GetTickCount());
    const int dy = point.y < still.top ? -1 : point.y >= still.bottom ? 1 : 0;
    const int dx = point.x < TextStart() ? -1 : point.x >= still.right ? 1 : 0;
    const DWORD waited = GetTickCount() - scrollTick_;
    if ((dx != 0 && waited > kScrollSidewaysMs) || (dx == 0 && waited > kScrollUpDownMs)) {
        ScrollBy(dy, dx);
        scrollTick_ = 0;
        UpdateWindow(hwnd_);
    }
    return S_OK;
}

HRESULT TextArea::OnDragLeave()
{
    DropText(!(dragging_ && IsReadOnly()), dragging_, false, nullptr, 0);
    return S_OK;
}

HRESULT TextArea::OnDrop(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect)
{
    DWORD ignored = DROPEFFECT_NONE;
    if (!effect) effect = &ignored;
    OnDragOver(keyState, x, y, effect);
    WString text;
    const bool read = data && ReadTextFromDataObject(data, text);
    // Dropped text gets the line breaks that pasted text gets, so that no lone CR or LF lands inside a line.
    text.NormalizeLineBreaks();
    droppedHere_ = dragging_;
    const bool refused = *effect == DROPEFFECT_NONE || text.IsEmpty();
    DropText(!read || refused, dragging_, (*effect & DROPEFFECT_COPY) != 0, text.Text(), text.Length());
    return S_OK;
}

void TextArea::DropText(bool cancel, bool sameArea, bool copy, const wchar_t* text, int length)
{
    if (!view_) return;
    EditView& view = *view_;
    const int dropLine = view.DropLine(), dropColumn = view.DropColumn();
    if (dropLine == 0) return;
    const bool readOnly = IsReadOnly();
    if (!cancel) {
        const SelRange selection = view.GetSelectionRange();
        if (sameArea && selection.Contains(dropLine, dropColumn)) {
            view.MoveCaret(dropLine, dropColumn, false, false, 1);
        } else if (!(sameArea && readOnly)) {
            int target = MessageOffsetOf(view, dropLine, dropColumn);
            if (sameArea && !copy) {
                const int start = MessageOffsetOf(view, selection.firstLine, selection.firstColumn);
                const int end = MessageOffsetOf(view, selection.lastLine, selection.lastColumn);
                view.ReplaceSelection(nullptr, true, false, 3);
                if (target >= end) target -= end - start;
            }
            view.SetSelectionOffsets(target, target, 1);
            // A drop is a step of its own; only a move inside the area joins the deletion of its source.
            view.ReplaceSelection(text, true, sameArea && !copy, 3);
            if (sameArea) view.SetSelectionOffsets(target, target + length, 0);
            if (!sameArea) {
                if (sheet_->Kind() == SheetKind::kWatch) RequestUpdate(PendingUpdate::WatchPane);
                BringFrameToTop();
            }
        }
    }
    InvalidateLines(dropLine, dropLine);
    view.SetDropMarker(0, 0);
}

// ---- Input method ----

bool TextArea::OnImeStartComposition()
{
    if (RefuseChange()) {
        CancelComposition();
        return false;
    }
    HWND imeWindow = ImmGetDefaultIMEWnd(hwnd_);
    if (!imeWindow || !view_) return true;
    imeBusy_ = true;
    if (view_->HasSelection()) view_->ReplaceSelection(nullptr, false, false, 1);
    imeBusy_ = false;
    imeColumn_ = view_->CaretColumn();
    LOGFONTW font{};
    GetObjectW(font_, sizeof(font), &font);
    SendMessageW(imeWindow, WM_IME_CONTROL, kSetCompositionFont, reinterpret_cast<LPARAM>(&font));
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_FORCE_POSITION;
    form.ptCurrentPos = CaretPointForIme();
    SendMessageW(imeWindow, WM_IME_CONTROL, kSetCompositionWindow, reinterpret_cast<LPARAM>(&form));
    return true;
}

POINT TextArea::CaretPointForIme()
{
    const int caretLine = view_ ? view_->CaretLine() : 0;
    if (view_ && caretLine >= view_->TopLine() && caretLine < view_->TopLine() + VisibleRows())
        MovePopups();
    else
        HidePopups();
    return CaretPoint();
}

void TextArea::CancelComposition()
{
    if (imeBusy_ || !hwnd_) return;
    HIMC context = ImmGetContext(hwnd_);
    if (!context) return;
    if (ImmGetOpenStatus(context)) ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmReleaseContext(hwnd_, context);
}

int TextArea::CompositionWidth(HDC dc) const
{
    if (!ImmGetDefaultIMEWnd(hwnd_)) return 0;
    HIMC context = ImmGetContext(hwnd_);
    if (!context) return 0;
    int width = 0;
    const LONG bytes = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
    if (bytes > 0) {
        WString text;
        if (wchar_t* buffer = WString::AllocateBuffer(bytes / 2)) {
            ImmGetCompositionStringW(context, GCS_COMPSTR, buffer, bytes);
            buffer[bytes / 2] = 0;
            text.Attach(buffer);
            SIZE size{};
            GetTextExtentPoint32W(dc, text.Text(), text.Length(), &size);
            width = size.cx;
        }
    }
    ImmReleaseContext(hwnd_, context);
    return width;
}

// ---- Data tips ----

void TextArea::RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!tooltip_) return;
    const HWND parent = GetParent(tooltip_);
    if (!parent || parent == GetDesktopWindow())
        SetWindowLongPtrW(tooltip_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(GetAncestor(hwnd_, GA_ROOT)));
    MSG relayed{hwnd_,  message, wParam,
                lParam, 0,       {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}};
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void TextArea::UpdateDataTip(bool show)
{
    if (!tooltip_ || !hoverEvaluation_ || !view_) return;
    if (!show || hover_.firstLine == 0) {
        SetTooltipTool(false, nullptr);
        lastTip_ = TipRange{};
        return;
    }
    WString text;
    TipRange range = hover_;
    RECT client;
    GetClientRect(hwnd_, &client);
    RECT cells{};
    if (range.firstLine != range.lastLine || range.firstColumn != range.lastColumn) {
        text = view_->GetSelectedText();
        cells = RECT{TextStart(), LineY(range.firstLine), client.right, LineY(range.lastLine) + lineHeight_};
    } else if (range.firstLine <= view_->LineCount()) {
        const WString line = ExpandedLine(range.firstLine);
        int identifierBack = 0, expressionBack = 0;
        text = line.ExpressionAt(range.firstColumn, &identifierBack, &expressionBack);
        if (!text.IsEmpty()) {
            const int start = range.firstColumn - expressionBack;
            const int identifier = range.firstColumn - identifierBack;
            int end = line.EndOfIdentifier(identifier);
            if (end < 0) end = line.Length();
            if (start > 0 && line.CharAt(start - 1) == L'.') {
                WString dotted(L".");
                dotted.Append(text);
                text = dotted;
            }
            range.firstColumn = start;
            range.lastColumn = end;
            cells = RECT{ColumnX(range.firstLine, start), LineY(range.firstLine), ColumnX(range.firstLine, end),
                         LineY(range.firstLine) + lineHeight_};
        }
    }
    if (text.IsEmpty()) return;
    if (range == lastTip_) return;
    lastTip_ = range;
    SetTooltipTool(false, nullptr);
    tipRect_ = cells;
    RequestDataTipValue(text);
}

void TextArea::SetTooltipTool(bool add, const wchar_t* text)
{
    if (!tooltip_) return;
    if (!add && !tipShown_) return;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_CENTERTIP;
    tool.hwnd = hwnd_;
    tool.uId = kTipToolId;
    tool.rect = tipRect_;
    tool.lpszText = const_cast<wchar_t*>(text ? text : L"");
    if (tipShown_) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tipShown_ = false;
    if (!add) return;
    tipShown_ = SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

} // namespace kvb::ide
