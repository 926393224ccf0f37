// The code text area's life, its message dispatch, its caret and focus, and what it tells its frame.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/popups/auto_fill.h"
#include "ide/editor/popups/auto_parm.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/pending_update.h"

#include <algorithm>

namespace kvb::ide {

// SetFont runs here so that the character width and line height are set before the first size or
// paint message needs them. The frame may be null, and either popup object may be missing, which
// switches its feature off. The two event numbers are handed out by Windows at run time, so
// HandleAreaMessage compares them with if statements instead of listing them as cases.
TextArea::TextArea(HWND window) : hwnd_(window)
{
    frame_ = FrameOfParent(window);
    SetFont(nullptr);
    textCursor_ = LoadCursorW(nullptr, IDC_IBEAM);
    arrowCursor_ = LoadCursorW(nullptr, IDC_ARROW);
    marginCursor_ = LoadMarginCursor(ThisModule());
    autoFill_ = ComPtr<IDispatch>::Adopt(CreateAutoFill());
    autoParm_ = ComPtr<IDispatch>::Adopt(CreateAutoParm());
    autoFillEvent_ = RegisterWindowMessageW(kAutoFillEventName);
    autoParmEvent_ = RegisterWindowMessageW(kAutoParmEventName);
}

TextArea::~TextArea()
{
    autoFill_.Reset();
    autoParm_.Reset();
    // The margin cursor is the one this object destroys. The I-beam and the arrow are shared
    // system cursors and must not be destroyed.
    if (marginCursor_) DestroyCursor(marginCursor_);
    // The sheet may have been given to another text area in the meantime. Its window is cleared
    // only while it still points here, or the other area would lose its sheet's notifications.
    if (sheet_ && sheet_->Window() == this) sheet_->SetWindow(nullptr);
}

void TextArea::Release()
{
    // A handler further up the stack still uses this object, so deletion is left to the Dispatch
    // call that brings the depth back to 0.
    if (dispatchDepth_ > 0) {
        released_ = true;
        return;
    }
    delete this;
}

bool TextArea::IsReadOnly() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & ES_READONLY) != 0; }

void TextArea::OnCreate()
{
    // The host's COM state stays balanced: only an initialisation that succeeded is undone.
    oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
    if (!oleInitialized_) return; // without OLE the area takes no drops
    ComPtr<IDropTarget> target = MakeDropTarget(*this);
    if (target && SUCCEEDED(RegisterDragDrop(hwnd_, target.Get()))) {
        dropTarget_ = target.Detach();
        return;
    }
    // Undoes a half-finished start: dropTarget_ is still null here, so this call just balances
    // OleInitialize. The later WM_DESTROY then finds nothing left to do.
    OnDestroy();
}

void TextArea::OnDestroy()
{
    // The registration has to go before OLE is shut down. Both members are cleared as they are
    // used, so a second call does nothing.
    if (dropTarget_) {
        RevokeDragDrop(hwnd_);
        std::exchange(dropTarget_, nullptr)->Release();
    }
    if (std::exchange(oleInitialized_, false)) OleUninitialize();
}

void TextArea::ShowSheet(Sheet* sheet)
{
    HidePopups();
    if (sheet_ && sheet_->Window() == this) sheet_->SetWindow(nullptr);
    sheet_ = sheet;
    // With no sheet the view is null too. Methods that need text test view_ for that, so view_ and
    // sheet_ must change together.
    view_ = sheet ? sheet->View() : nullptr;
    if (sheet) {
        sheet->SetWindow(this);
        noMargin_ = !sheet->IsCodeSheet();
        if (noMargin_ && view_) view_->SetCharLimit(kPaneCharLimit);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateScrollRanges(true);
    // keepScroll_ would make UpdateCaret skip its scrolling. It is cleared before the posted
    // update arrives with mode 1, so that the new sheet's caret is brought into sight.
    keepScroll_ = false;
    PostMessageW(hwnd_, view_message::kUpdateCaret, 1, 0);
}

void TextArea::SetFont(HFONT font)
{
    if (!imeBusy_) CancelComposition();
    // The font stays the property of whoever sent it and is not deleted here. Null selects the
    // fixed system font, which is a stock object and needs no deletion either.
    font_ = font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    charWidth_ = metrics.tmAveCharWidth;
    lineHeight_ = metrics.tmHeight;
    // The caret was made with the old line height, so an existing one is built again at the new
    // height.
    if (caretCreated_) CreateCaret(false);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// ---- Dispatch ----

LRESULT TextArea::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    ++dispatchDepth_;
    const LRESULT result = HandleMessage(message, wParam, lParam);
    // Once the window has been destroyed inside the handler, the popups must not be touched any
    // more.
    if (!released_ && message != EM_GETSEL && message != view_message::kGetSelection) FollowCaretWithPopups();
    // If a nested Dispatch at depth 2 sees the window die, it returns with depth 1 and the outer
    // call deletes the object. After this line no member may be used; `result` is a local and
    // survives.
    if (--dispatchDepth_ == 0 && released_) delete this;
    return result;
}

namespace {

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

} // namespace

LRESULT TextArea::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsKeyMessage(message) || IsMouseMessage(message)) {
        // An editor frame sees the input first; any other parent never asked for it, and would swallow it.
        LRESULT result = 0;
        if (frame_ && WindowRef(hwnd_).ForwardInputToParent(message, wParam, lParam, result)) return result;
        // The range runs from the mouse move to the middle button's release, so the wheel lies
        // outside it. The left and right double clicks lie inside and are excluded by name.
        if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && message != WM_LBUTTONDBLCLK &&
            message != WM_RBUTTONDBLCLK)
            RelayToTooltip(message, wParam, lParam);
    }
    // The casts to short keep the sign. While the mouse is captured a point may lie left of or
    // above the window, and 0xFFFB must read as -5, not 65531.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE:
        UpdateScrollRanges(false);
        PostCaretUpdate(0);
        return 0;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_KILLFOCUS: OnKillFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_SETTEXT:
        HidePopups();
        if (view_) {
            view_->SetText(WindowRef(hwnd_).TextFromMessage(reinterpret_cast<const void*>(lParam)).Get());
            view_->PrepareModuleNames();
        }
        return 1;
    case WM_GETTEXT: {
        if (!wParam || !lParam || !view_) return 0;
        int count = 0;
        const WString text = view_->GetText(&count);
        return CopyWStringToBuffer(text.Text(), count, static_cast<int>(wParam), reinterpret_cast<wchar_t*>(lParam));
    }
    case WM_GETTEXTLENGTH: return view_ ? view_->TextLength() : 0;
    case WM_PAINT: PaintWindow(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: PostMessageW(hwnd_, view_message::kMovePopups, 1, 0); return 0;
    case WM_CANCELMODE: EndSelecting(); return 0;
    case WM_SETCURSOR:
        // Over the scroll bars and borders the default procedure chooses the cursor.
        if (LOWORD(lParam) != HTCLIENT) break;
        SetCursor(cursor_ ? cursor_ : arrowCursor_);
        return 0;
    case WM_GETDLGCODE: return kDialogCode;
    case EM_SETREADONLY: {
        const LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
        SetWindowLongW(hwnd_, GWL_STYLE, wParam ? style | ES_READONLY : style & ~ES_READONLY);
        return 0;
    }
    case WM_SETFONT: SetFont(reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case EM_REPLACESEL: HidePopups(); break;
    case EM_UNDO:
    case WM_UNDO:
        HidePopups();
        if (IsReadOnly()) return RefuseChange(), 0;
        break;
    case WM_COMMAND:
        // A nonzero lParam means that a control sent the command, not a menu or an accelerator.
        if (lParam != 0) break;
        RunCommand(LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP: UpdateMenuStates(reinterpret_cast<HMENU>(wParam)); break;
    case WM_VSCROLL:
    case WM_HSCROLL: OnScroll(message == WM_VSCROLL, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL:
        if (completionWindow_) return SendMessageW(completionWindow_, message, wParam, lParam);
        OnMouseWheel(static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_CAPTURECHANGED: return SendMessageW(GetParent(hwnd_), message, wParam, lParam);
    case WM_DROPFILES: return SendMessageW(GetParent(hwnd_), message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys that OnKeyDown doesn't take go on to the default procedure, which system
        // combinations such as Alt+F4 depend on.
        if (OnKeyDown(static_cast<UINT>(wParam))) return 0;
        break;
    case WM_KEYUP:
        // One press of Escape closes one popup: the completion list first, and the parameter info
        // when no list is open.
        if (wParam == VK_ESCAPE) {
            if (completionWindow_)
                HideCompletion();
            else
                HideParamInfo();
        }
        break;
    case WM_CHAR:
    // WM_IME_CHAR must end here. The default procedure would turn it into WM_CHAR, and the
    // character would be typed a second time.
    case WM_IME_CHAR: OnChar(static_cast<wchar_t>(wParam)); return 0;
    case WM_CUT:
        HidePopups();
        Copy(true);
        return 0;
    case WM_COPY:
        HidePopups();
        Copy(false);
        return 0;
    case WM_PASTE:
        HidePopups();
        Paste();
        return 0;
    case WM_CLEAR:
        HidePopups();
        Clear();
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(x, y); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnLButtonDown(x, y, (wParam & MK_SHIFT) != 0, message == WM_LBUTTONDBLCLK, (wParam & MK_CONTROL) != 0, false);
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(x, y); return 0;
    case WM_TIMER: OnTimer(); return 0;
    case WM_IME_STARTCOMPOSITION:
        if (!OnImeStartComposition()) return 0;
        break;
    case WM_IME_COMPOSITION:
        if (view_) InvalidateLines(view_->EditedLine(), view_->EditedLine());
        break;
    case WM_IME_ENDCOMPOSITION: imeColumn_ = -1; break;
    default: {
        bool handled = false;
        // Unlisted messages are offered to the area first, then to the view, and last to the
        // default procedure. The first one that sets `handled` supplies the answer.
        const LRESULT result = HandleAreaMessage(message, wParam, lParam, handled);
        if (handled) return result;
        if (view_) {
            const LRESULT viewResult = view_->HandleMessage(message, wParam, lParam, handled);
            if (handled) return viewResult;
        }
        break;
    }
    }
    // Replace and undo leave the switch with the popups hidden and reach the view here. Without a
    // view they answer 0 and don't fall through to the default procedure.
    if (message == EM_REPLACESEL || message == EM_UNDO || message == WM_UNDO) {
        if (view_) {
            bool handled = false;
            return view_->HandleMessage(message, wParam, lParam, handled);
        }
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT TextArea::HandleAreaMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Handled is the starting assumption, so a case just returns its answer. The default case
    // clears it, and so does redo in a writable area, which lets HandleMessage pass the message on
    // to the view.
    handled = true;
    // Registration yields 0 when it fails, and 0 is also the number of WM_NULL. The second test
    // keeps such a message from being taken for a popup event.
    if (message == autoFillEvent_ && autoFillEvent_) return OnAutoFillEvent(wParam != 0), 0;
    if (message == autoParmEvent_ && autoParmEvent_) {
        paramWindow_ = nullptr;
        PostCaretUpdate(0);
        return 0;
    }
    switch (message) {
    case view_message::kRedo:
        HidePopups();
        if (IsReadOnly()) return RefuseChange(), 0;
        handled = false;
        return 0;
    case view_message::kScrollCaret:
        EnsureCaretVisible(static_cast<int>(wParam));
        UpdateCaret(0);
        return 0;
    case view_message::kSetFocusLook: {
        // The old setting is the answer, so that the sender can put it back later.
        const bool previous = focusLook_;
        focusLook_ = wParam != 0;
        InvalidateSelectionRows();
        return previous;
    }
    case view_message::kGetSelectionRect:
        if (!lParam) return 0;
        *reinterpret_cast<RECT*>(lParam) = SelectionRowsScreenRect();
        return 1;
    case view_message::kHasPopup: return wParam == 0 ? autoFill_ != nullptr : autoParm_ != nullptr;
    case view_message::kShowPopup: RequestPopup(static_cast<int>(wParam)); return 0;
    case view_message::kMovePopups:
        if (wParam)
            MovePopups();
        else
            HidePopups();
        return 0;
    case view_message::kSetTooltip:
        // A visible tip is removed while tooltip_ still names the window that shows it; afterwards
        // that window could no longer be reached.
        if (tipShown_) SetTooltipTool(false, nullptr);
        tooltip_ = reinterpret_cast<HWND>(wParam);
        return 0;
    case view_message::kSetHoverEvaluation:
        UpdateDataTip(false);
        hoverEvaluation_ = lParam != 0;
        return 0;
    case view_message::kSetHideSelection: {
        const bool previous = hideSelection_;
        hideSelection_ = wParam != 0;
        InvalidateSelectionRows();
        return previous;
    }
    case view_message::kShowSheet: ShowSheet(reinterpret_cast<Sheet*>(lParam)); return 0;
    case view_message::kCreateCaret:
        // This message is posted by OnSetFocus, so the focus may have moved on before it arrives.
        if (IsWindowVisible(hwnd_) && GetFocus() == hwnd_) CreateCaret(false);
        return 0;
    case view_message::kUpdateCaret: UpdateCaret(static_cast<int>(wParam)); return 0;
    case view_message::kPaintInto:
        if (!wParam || !lParam) return 0;
        return Paint(reinterpret_cast<HDC>(wParam), *reinterpret_cast<PaintRequest*>(lParam));
    case view_message::kClickAt:
        // Here the two parameters carry whole coordinates and no button flags, so Shift and Ctrl
        // are read from the keyboard state.
        OnLButtonDown(static_cast<int>(wParam), static_cast<int>(lParam), GetKeyState(VK_SHIFT) < 0, false,
                      GetKeyState(VK_CONTROL) < 0, true);
        return 0;
    default: handled = false; return 0;
    }
}

// ---- Focus ----

void TextArea::OnSetFocus()
{
    WindowRef(hwnd_).SendCommandToParent(kNotifySetFocus);
    // The parent may move the focus while it handles the notification. In that case the rest would
    // dress up a window that no longer has the focus.
    if (GetFocus() != hwnd_) return;
    focusLook_ = true;
    InvalidateSelectionRows();
    RefreshWheelScrollLines();
    PostMessageW(hwnd_, view_message::kCreateCaret, 0, 0);
}

void TextArea::OnKillFocus(HWND next)
{
    CancelComposition();
    WindowRef(hwnd_).SendCommandToParent(kNotifyKillFocus);
    // The parent may also have handed the focus straight back, and then popups and caret stay as
    // they are.
    if (GetFocus() == hwnd_) return;
    HidePopups();
    // The focused look survives a switch to another top-level window, or to none, where `next` is
    // null. It ends when the focus goes to another window under the same top-level window.
    const bool otherTopLevel = !next || GetAncestor(next, GA_ROOT) != GetAncestor(hwnd_, GA_ROOT);
    focusLook_ = focusLook_ && otherTopLevel;
    InvalidateSelectionRows();
    DestroyCaret();
}

// ---- Caret ----

void TextArea::DestroyCaret()
{
    // Windows keeps one caret per message queue, not one per window. The flag limits the call to a
    // caret that this area created.
    if (!caretCreated_) return;
    ::DestroyCaret();
    caretCreated_ = false;
    caretShown_ = false;
}

void TextArea::CreateCaret(bool fromUpdate)
{
    DestroyCaret();
    // In insert mode the caret is as thin as a window border. In overwrite mode it covers the
    // character it stands on, and at the end of a line, where that width is 0, it falls back to
    // the thin form.
    int width = GetSystemMetrics(SM_CXBORDER);
    if (!insertMode_ && view_) {
        const int character = CaretCharacterWidth();
        if (character > 0) width = character;
    }
    if (::CreateCaret(hwnd_, nullptr, width, lineHeight_)) caretCreated_ = true;
    // UpdateCaret passes true because it places the caret itself. Posting another update from
    // there would make the two methods call for each other without end.
    if (!fromUpdate) PostCaretUpdate(0);
}

void TextArea::PostCaretUpdate(int scrollMode)
{
    // A request that wants scrolling cancels keepScroll_. Mode 0 merely places the caret anew and
    // leaves the scroll position alone.
    if (scrollMode != 0) keepScroll_ = false;
    PostMessageW(hwnd_, view_message::kUpdateCaret, static_cast<WPARAM>(scrollMode), 0);
}

void TextArea::UpdateCaret(int scrollMode)
{
    if (!view_) return;
    // Scrolling comes before the test for a caret, so an area without the focus still brings its
    // caret line into sight. It also has to precede the visibility test below, which reads the top
    // line.
    if (scrollMode != 0 && !keepScroll_) EnsureCaretVisible(scrollMode);
    if (!caretCreated_) return;
    const int caretLine = view_->CaretLine();
    // VisibleRows counts whole rows, so a caret line in the cut-off row at the bottom counts as
    // out of sight.
    const bool lineVisible = caretLine >= view_->TopLine() && caretLine < view_->TopLine() + VisibleRows();
    if (lineVisible)
        MovePopups();
    else
        HidePopups();
    HideCaret(hwnd_);
    caretShown_ = false;
    if (!lineVisible) return;
    const int caretX = ColumnX(caretLine, view_->CaretColumn());
    const int anchorX = ColumnX(view_->AnchorLine(), view_->AnchorColumn());
    if (!InsideTextColumns(caretX) || !InsideTextColumns(anchorX)) return;
    // The caret is rebuilt on each placement because its overwrite width depends on the character
    // now under it. A new caret starts hidden, hence the ShowCaret after it has been moved.
    CreateCaret(true);
    SetCaretPos(caretX, LineY(caretLine));
    ShowCaret(hwnd_);
    caretShown_ = true;
}

POINT TextArea::CaretPoint() const
{
    if (!view_) return {TextStart(), 0};
    return {ColumnX(view_->CaretLine(), view_->CaretColumn()), LineY(view_->CaretLine())};
}

bool TextArea::InsideTextColumns(int x) const
{
    RECT client;
    GetClientRect(hwnd_, &client);
    return x >= TextStart() && x <= client.right;
}

// ---- Geometry ----

int TextArea::GlyphWidth() const { return noMargin_ ? 0 : lineHeight_ + 1; }
// With a line height of 16 and a character width of 8 the margin is 16 + 1 + 8 + 2 = 27 pixels,
// and the text starts 3 pixels further right, at 30.
int TextArea::MarginWidth() const { return noMargin_ ? 0 : lineHeight_ + 1 + charWidth_ + 2; }

int TextArea::VisibleRows() const
{
    if (lineHeight_ <= 0) return 0;
    RECT client;
    GetClientRect(hwnd_, &client);
    // The division drops a partly visible row: a client height of 100 with lines of 16 gives 6.
    return std::max(0, static_cast<int>(client.bottom) / lineHeight_);
}

int TextArea::VisibleColumns() const
{
    if (charWidth_ <= 0) return 0;
    RECT client;
    GetClientRect(hwnd_, &client);
    return std::max(0, static_cast<int>(client.right - TextStart()) / charWidth_);
}

int TextArea::LineY(int line) const { return view_ ? (line - view_->TopLine()) * lineHeight_ : 0; }

int TextArea::ColumnX(int line, int column) const
{
    // Scrolling sideways moves the origin left, even below zero: with the text start at 30, 4
    // hidden columns and a width of 8 it is -2. Callers use InsideTextColumns to tell whether an x
    // is in sight.
    const int origin = TextStart() - (view_ ? view_->LeftColumn() : 0) * charWidth_;
    if (!view_ || column <= 0) return origin;
    // Columns are display columns, so tabs must be expanded before the text is measured. Measuring
    // the real text, not multiplying by the average width, keeps this right for proportional
    // fonts.
    const WString text = ExpandedLine(line);
    const int count = std::min(column, text.Length());
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    if (count > 0) GetTextExtentPoint32W(dc, text.Text(), count, &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    // Columns past the end of the line stand in the blank cells that follow it.
    return origin + size.cx + (column - count) * charWidth_;
}

WString TextArea::ExpandedLine(int line) const
{
    // Needs a view and doesn't test for one; ColumnX and CreateCaret check before they get here.
    WString text = LineTextOf(*view_, line);
    text.ExpandTabs(view_->TabWidth(), text.Length());
    return text;
}

int TextArea::CaretCharacterWidth() const
{
    const WString text = ExpandedLine(view_->CaretLine());
    const int column = view_->CaretColumn();
    if (column >= text.Length()) return 0;
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    // A surrogate pair is one character on screen, so both halves are measured together.
    const int count = IsHighSurrogate(text.CharAt(column)) ? 2 : 1;
    GetTextExtentPoint32W(dc, text.Text() + column, count, &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    return size.cx;
}

// ---- Repainting ----

void TextArea::InvalidateAll()
{
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TextArea::InvalidateLines(int first, int last)
{
    // Lines count from 1, so a first line of 0 or less stands for no line.
    if (!view_ || lineHeight_ <= 0 || first <= 0) return;
    if (last < first) std::swap(first, last);
    const int top = view_->TopLine();
    const int rows = VisibleRows() + 1; // the partly visible row at the bottom too
    first = std::max(first, top);
    last = std::min(last, top + rows - 1);
    if (first > last) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    RECT rows_rect{0, (first - top) * lineHeight_, client.right, (last - top + 1) * lineHeight_};
    InvalidateRect(hwnd_, &rows_rect, FALSE);
}

void TextArea::InvalidateSelectionRows()
{
    if (!view_) return;
    const SelRange range = view_->GetSelectionRange();
    InvalidateLines(range.firstLine, range.lastLine);
}

void TextArea::ScrollRowsFrom(int first, int delta)
{
    if (!view_ || lineHeight_ <= 0 || delta == 0) return;
    const int top = view_->TopLine();
    RECT client;
    GetClientRect(hwnd_, &client);
    // When `first` lies above the top line, the whole visible area moves.
    const int y = std::max(0, (first - top) * lineHeight_);
    if (y >= client.bottom) return;
    const int margin = TextStart();
    RECT text{margin, y, client.right, client.bottom};
    RECT strip{0, y, margin, client.bottom};
    // A positive delta moves the rows down. Text and margin scroll separately, each clipped to its
    // own rectangle, so neither spills into the other, and the uncovered part is marked for
    // repainting.
    ScrollWindowEx(hwnd_, 0, delta * lineHeight_, &text, &text, nullptr, nullptr, SW_INVALIDATE);
    ScrollWindowEx(hwnd_, 0, delta * lineHeight_, &strip, &strip, nullptr, nullptr, SW_INVALIDATE);
}

RECT TextArea::SelectionRowsScreenRect() const
{
    RECT client;
    GetClientRect(hwnd_, &client);
    RECT rect{0, 0, client.right, 0};
    if (view_ && lineHeight_ > 0) {
        const SelRange range = view_->GetSelectionRange();
        const int top = view_->TopLine();
        const int first = std::max(range.firstLine, top);
        const int last = std::min(range.lastLine, top + VisibleRows() - 1);
        rect.top = (first - top) * lineHeight_;
        rect.bottom = std::max<LONG>(rect.top, (last - top + 1) * lineHeight_);
    }
    // The rectangle is converted as two points, from client to screen coordinates.
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// ---- Frame notifications ----

void TextArea::OnSelectionChange(const SelRange& old)
{
    if (!view_) return;
    const SelRange now = view_->GetSelectionRange();
    PendingUpdates bits = PendingUpdate::LineIndicator;
    // Going from no selection to some, or back, is what prompts a refresh of the command states
    // here; a mere change of extent does not.
    if (old.IsNonEmpty() != now.IsNonEmpty()) bits |= PendingUpdate::CommandStates;
    if (!noMargin_) {
        if (!old.Equals(now)) bits |= PendingUpdate::DeclarationTablesNotify;
        if (old.firstLine != now.firstLine) bits |= PendingUpdate::CaretProcedure;
    }
    RequestUpdate(bits);

    // The frame's update was requested above, so even an unchanged range refreshes the line
    // indicator, though nothing is repainted.
    if (old.Equals(now)) return;
    // An empty selection has no highlighted rows, so just the side that has some is repainted.
    if (!old.IsNonEmpty() || !now.IsNonEmpty()) {
        if (old.IsNonEmpty()) InvalidateLines(old.firstLine, old.lastLine);
        if (now.IsNonEmpty()) InvalidateLines(now.firstLine, now.lastLine);
        return;
    }
    const bool overlap = old.firstLine <= now.lastLine && now.firstLine <= old.lastLine;
    if (!overlap) {
        InvalidateLines(old.firstLine, old.lastLine);
        InvalidateLines(now.firstLine, now.lastLine);
        return;
    }
    if (old.firstLine != now.firstLine || old.firstColumn != now.firstColumn)
        InvalidateLines(std::min(old.firstLine, now.firstLine), std::max(old.firstLine, now.firstLine));
    if (old.lastLine != now.lastLine || old.lastColumn != now.lastColumn)
        InvalidateLines(std::min(old.lastLine, now.lastLine), std::max(old.lastLine, now.lastLine));
}

} // namespace kvb::ide
