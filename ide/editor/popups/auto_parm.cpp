// The parameter tip: a popup that shows the prototype of the procedure being called, with the current argument in
// bold. It never takes the focus, and hides itself when the current argument lies past the prototype's.
#include "ide/editor/popups/auto_parm.h"

#include "base/boundary.h"
#include "ide/editor/popups/popup_font.h"
#include "ide/editor/popups/popup_object.h"
#include <korvane/interfaces.h>

#include <algorithm>
#include <string>

namespace kvb::ide {
namespace {

// Keeps at most one tip window per object. Show stores the text, position and fonts and creates
// the window hidden; Show, Move and a changed Index then go through Place, which measures the
// prototype, positions the window and shows it. WM_PAINT runs the same RenderPrototype with
// drawing on, so the box and its text come from one layout routine. Close notifies the owner and
// the event sinks before it destroys anything, and it also runs when Place finds nothing to mark.
constexpr wchar_t kTipClass[] = L"KorvaneAutoParm.9";

// Owns the window and both fonts. The window holds a plain pointer back to this object in its user
// data, so the window must never outlive it; the destructor sees to that.
class AutoParm final : public PopupObject<_IAutoParm> {
public:
    AutoParm() : PopupObject(IID__IAutoParm, DIID__IAutoParmEvents)
    {
        closedMessage_ = RegisterWindowMessageW(kAutoParmEventMessage);
    }
    ~AutoParm() override
    {
        // From here on Close does nothing, so a dying object neither notifies anyone nor takes a
        // new reference to itself.
        closing_ = true;
        DestroyTip();
    }

    STDMETHODIMP get_Index(LONG* value) override
    {
        if (!value) return E_POINTER;
        *value = index_;
        return S_OK;
    }
    // Takes a zero-based argument number; a negative one marks the procedure name instead. Set it
    // after Show, which resets it to -1.
    STDMETHODIMP put_Index(LONG value) override
    {
        if (value == index_) return S_OK;
        index_ = value;
        Place();
        return S_OK;
    }
    STDMETHODIMP Show(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window) override
    {
        return Boundary([&]() -> HRESULT { return DoShow(owner, font, x, y, lineHeight, data, window); });
    }
    STDMETHODIMP Hide() override
    {
        Close();
        return S_OK;
    }
    STDMETHODIMP Move(LONG x, LONG y) override
    {
        x_ = x;
        y_ = y;
        Place();
        return S_OK;
    }
    // Fails while no tip exists, although data_ keeps the last text. During the close
    // notifications the tip is still there, so a handler can read it.
    STDMETHODIMP get_Data(BSTR* value) override
    {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!tip_) return E_INVALIDARG;
        *value = SysAllocStringLen(data_.data(), static_cast<UINT>(data_.size()));
        return *value ? S_OK : E_OUTOFMEMORY;
    }

    static LRESULT CALLBACK TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Returns S_OK with a zero window handle when the tip could not be created or was closed at
    // once; only bad arguments give E_INVALIDARG.
    HRESULT DoShow(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window);
    void Place();
    void Close();
    void DestroyTip();
    void Paint();

    HWND tip_ = nullptr;
    HWND owner_ = nullptr;
    HFONT regular_ = nullptr;
    HFONT bold_ = nullptr;
    // Client coordinates of owner_, converted to screen coordinates on each Place, so a moved
    // owner is taken into account.
    int x_ = 0, y_ = 0, lineHeight_ = 0;
    std::wstring data_;
    LONG index_ = -1;
    UINT closedMessage_ = 0;
    bool closing_ = false;
};

HRESULT AutoParm::DoShow(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window)
{
    if (window) *window = 0;
    const HWND ownerWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(owner));
    if (!IsWindow(ownerWindow) || !data || !*data) return E_INVALIDARG;
    // Ends the earlier tip with its full notifications while owner_ still names the earlier owner.
    if (tip_) Close();
    owner_ = ownerWindow;
    const HFONT base = reinterpret_cast<HFONT>(static_cast<LONG_PTR>(font));
    regular_ = MakePopupFont(owner_, base, FW_DONTCARE);
    bold_ = MakePopupFont(owner_, base, FW_BOLD);
    x_ = x, y_ = y, lineHeight_ = lineHeight;
    data_.assign(*data, SysStringLen(*data));
    index_ = -1;
    // Runs once and keeps its result, so a failed registration is not retried. A class that
    // already exists counts as success.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TipProc;
        wc.hInstance = ThisModule();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kTipClass;
        return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) return S_OK;
    tip_ = CreateWindowExW(0, kTipClass, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 100, 100,
                           PopupOwner(owner_), nullptr, ThisModule(), this);
    if (!tip_) return S_OK;
    Place();
    // Place may have closed the tip again, for example for an empty prototype, so tip_ is tested
    // once more.
    if (window && tip_ && IsWindowVisible(tip_)) *window = static_cast<LONG>(reinterpret_cast<LONG_PTR>(tip_));
    return S_OK;
}

void AutoParm::Place()
{
    if (!tip_) return;
    RECT work{};
    OA_GetDesktopRect(&work, owner_);
    // The text may use half the work area's width before it wraps. The rectangle starts at 0,0
    // because RenderPrototype takes rect.right as the wrap position.
    RECT r{0, 0, (work.right - work.left) / 2, (work.bottom - work.top) / 2};
    HDC dc = GetDC(tip_);
    const bool found = RenderPrototype(dc, r, data_.c_str(), index_, regular_, bold_, false);
    ReleaseDC(tip_, dc);
    if (!found) {
        Close();
        return;
    }
    RECT outer{}, client{};
    GetWindowRect(tip_, &outer);
    GetClientRect(tip_, &client);
    // The measured size is that of the client area, so room for the border is added. This makes
    // r.left and r.top negative, which the offset below allows for.
    InflateRect(&r, (outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom);
    POINT caret{x_, y_};
    ClientToScreen(owner_, &caret);
    OffsetRect(&r, caret.x - r.left, caret.y + lineHeight_ - r.top);
    // No room below the line: the tip's bottom edge goes to the top of the line. With the caret at
    // 1000, a line height of 16, a tip 40 high and a work area ending at 1040, the tip would span
    // 1016 to 1056 and moves to 960 to 1000.
    if (r.bottom > work.bottom) OffsetRect(&r, 0, caret.y - r.bottom);
    if (r.left < work.left)
        OffsetRect(&r, work.left - r.left, 0);
    else if (r.right > work.right)
        OffsetRect(&r, work.right - r.right, 0);
    // A new index can change the bold text without changing the box, so a repaint is requested
    // even when the window does not move.
    InvalidateRect(tip_, nullptr, TRUE);
    if (!EqualRect(&r, &outer) || !IsWindowVisible(tip_)) {
        MoveWindow(tip_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        ShowWindow(tip_, SW_SHOWNA);
    }
}

void AutoParm::Close()
{
    // A null owner_ means already closed; closing_ stops a handler that calls Hide from starting a
    // second round.
    if (!owner_ || closing_) return;
    closing_ = true;
    // A handler may drop the last outside reference. This one keeps the object alive until the
    // final Release, after which no member may be touched.
    AddRef();
    SendMessageW(owner_, closedMessage_, 0, 0);
    sinks_.FireClosed(nullptr, 0);
    DestroyTip();
    owner_ = nullptr;
    closing_ = false;
    Release();
}

void AutoParm::DestroyTip()
{
    for (HFONT* font : {&regular_, &bold_}) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
    if (tip_) {
        const HWND tip = tip_;
        // Cleared first, so messages sent during destruction no longer match tip_ and get default
        // handling.
        tip_ = nullptr;
        DestroyWindow(tip);
    }
}

void AutoParm::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(tip_, &paint);
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_INFOBK));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    SetBkColor(dc, GetSysColor(COLOR_INFOBK));
    RECT client{};
    GetClientRect(tip_, &client);
    RenderPrototype(dc, client, data_.c_str(), index_, regular_, bold_, true);
    EndPaint(tip_, &paint);
}

LRESULT CALLBACK AutoParm::TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_NCCREATE has stored the pointer.
    auto* self = reinterpret_cast<AutoParm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_CREATE: return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Paint fills the background itself, so erasing here as well would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
        if (self && self->tip_ == window) {
            Boundary([&] { self->Paint(); });
            return 0;
        }
        break;
    case WM_NCDESTROY: SetWindowLongPtrW(window, GWLP_USERDATA, 0); break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool StartsWithNoCase(const wchar_t* text, const wchar_t* head)
{
    // CharUpperW converts a single character when the pointer's high part is zero, hence the casts
    // through WORD. Text shorter than head fails at its terminator.
    const int length = lstrlenW(head);
    for (int i = 0; i < length; ++i)
        if (!text[i] || CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(text[i])))) !=
                            CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(head[i])))))
            return false;
    return true;
}

} // namespace

bool RenderPrototype(HDC dc, RECT& rect, const wchar_t* text, long index, HFONT regular, HFONT bold, bool draw)
{
    if (!text || !*text) return false;
    const int wrap = rect.right;
    const wchar_t* s = text;
    const wchar_t* q = text;
    while (*q && *q != L'(' && *q != L' ') ++q;
    int x = 2, y = 1, furthestX = 0, furthestY = 0;
    int depth = 1;
    long k = 0;
    bool paramArray = false;
    // With a negative index the name is drawn bold; the first separator then switches back to
    // regular.
    const HGDIOBJ previous = SelectObject(dc, index < 0 ? bold : regular);
    const auto select = [&](HFONT font) { SelectObject(dc, font); };
    SIZE blank{};
    GetTextExtentPoint32W(dc, L" ", 1, &blank);
    const int sp = blank.cx;
    bool found = index < 0;
    bool atSeparator, closed;
    if (*q == L'(') {
        atSeparator = true;
        closed = false;
    } else {
        // A Sub's arguments follow its name after a blank: they are counted as a parenthesised list's would be
        // whichever of them is current, and also when none is (after a named argument).
        closed = false;
        atSeparator = true;
    }
    bool argumentStart = atSeparator;
    // Each turn emits the run s..q in the font chosen on the turn before, then finds the next run
    // and picks its font. "Foo(a, b)" gives the runs Foo, (, a, comma with blank, b and ). With
    // index 1, b is bold; with index 2 no argument matches and the result is false.
    for (int guard = 0; guard < 100000; ++guard) {
        // Emit s..q.
        SIZE extent{};
        GetTextExtentPoint32W(dc, s, static_cast<int>(q - s), &extent);
        int w = extent.cx;
        if (*q) {
            // These blanks are gaps in the layout, not characters: in "Foo(a, b)" one follows the
            // opening parenthesis and two come before the closing one.
            const bool grow = (k == 0 && (!atSeparator || closed)) ||
                              (k > 0 && argumentStart && (!closed || atSeparator)) ||
                              (k > 0 && !argumentStart && atSeparator && closed);
            if (grow) w += closed ? 2 * sp : sp;
        }
        // A run too wide for a whole line stays at the line's start, since wrapping it again would
        // gain nothing.
        if (x + w > wrap && x > 2) {
            x = 2;
            y += extent.cy;
        }
        if (draw) TextOutW(dc, x, y, s, static_cast<int>(q - s));
        x += w;
        furthestX = std::max(furthestX, x);
        furthestY = std::max<int>(furthestY, y + extent.cy);
        if (!*q) break;
        s = q;
        // Separators form runs of their own, together with the blanks after them, so a comma or
        // parenthesis is not drawn in the bold of the argument before it.
        if (!paramArray && atSeparator) {
            atSeparator = false;
            ++q;
            while (*q == L' ') ++q;
            if (closed)
                select(regular);
            else if (*q == L')' && depth - 1 == 0) {
                atSeparator = closed = true;
                argumentStart = k == 0 && index == 0;
                select(regular);
            } else if (k == 0)
                select(regular);
            else if (k == index + 1)
                select(regular);
            continue;
        }
        bool quoting = *s == L'"';
        while (*q) {
            ++q;
            if (!*q) break;
            if (*q == L'"') {
                quoting = !quoting;
                continue;
            }
            if (quoting) continue;
            // Commas and blanks split only outside nested parentheses and quotes. In "Foo(a(), b)"
            // the depth goes to 2 and back to 1 within a, so the next comma still ends that
            // argument.
            if (depth <= 1 && (*q == L',' || *q == L' ')) break;
            if (!closed) {
                if (*q == L'(')
                    ++depth;
                else if (*q == L')' && --depth == 0) {
                    atSeparator = closed = true;
                    break;
                }
            }
        }
        if (paramArray) {
            closed = atSeparator = false;
            select(regular);
        } else if (argumentStart) {
            argumentStart = false;
            if (k == index) {
                select(bold);
                // k counts the arguments begun so far, so at this point it is the number of the
                // one starting at s.
                found = true;
            } else if (k < index && (StartsWithNoCase(s, L"ParamArray ") || *s == L'.')) {
                paramArray = true;
                found = true;
                select(bold);
            } else if (k == 0) {
                select(regular);
            }
            ++k;
        } else if (closed && k == 0) {
            select(regular);
        }
        // The blank stays with the word before it, so "a As Long" becomes three runs and lines can
        // wrap between words.
        if (*q == L' ') {
            ++q;
        } else if (!paramArray) {
            argumentStart = true;
            if (!closed) atSeparator = true;
        }
    }
    if (!draw) {
        rect.right = furthestX + 2;
        rect.bottom = furthestY + 1;
    }
    // The caller's font goes back into the DC, so ours are no longer selected when DestroyTip
    // deletes them.
    SelectObject(dc, previous);
    return found;
}

IDispatch* CreateAutoParm() noexcept
{
    return Boundary(static_cast<IDispatch*>(nullptr), [] {
        ComPtr<AutoParm> parm = MakeCom<AutoParm>();
        // Detach passes the object's reference to the caller, who must release it.
        return static_cast<IDispatch*>(static_cast<_IAutoParm*>(parm.Detach()));
    });
}

} // namespace kvb::ide
