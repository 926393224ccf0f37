// Window operations, texts through messages and the caller's buffers, owners and centring.
#include "ide/editor/winutil/window_ref.h"

#include "ide/editor/text/wstring.h"
#include "ide/editor/winutil/caption_fit.h"

#include <commctrl.h>
#include <korvane/automation.h>

#include <iterator>
#include <memory>
#include <new>

namespace kvb::ide {
namespace {

// A null window answers false, so callers can pass the result of a search directly.
// IsWindowVisible also wants all parents to be visible.
bool IsEnabledAndVisible(HWND window) { return window && IsWindowEnabled(window) && IsWindowVisible(window); }

// Carries the question and its answer through the LPARAM of EnumWindows; `found` stays null when
// no window matches.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindFirstOwned(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<OwnedSearch*>(parameter);
    // TRUE goes on to the next window; the FALSE below ends the enumeration at the first match.
    if (GetWindow(window, GW_OWNER) != search.owner) return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

// Left and top are 0, so right and bottom are the width and height, which GetFrameSize relies on.
// A failed call gives an all-zero rectangle.
RECT WindowRef::GetClientRect() const
{
    RECT rect{};
    ::GetClientRect(window_, &rect);
    return rect;
}

RECT WindowRef::GetWindowRect() const
{
    RECT rect{};
    ::GetWindowRect(window_, &rect);
    return rect;
}

void WindowRef::MoveToRect(const RECT& rect, bool repaint) const
{
    MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

void WindowRef::SetPos(HWND insertAfter, const RECT& rect, UINT flags) const
{
    SetWindowPos(window_, insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

POINT WindowRef::ClientToScreenPoint(POINT point) const
{
    ClientToScreen(window_, &point);
    return point;
}

RECT WindowRef::ClientToScreenRect(RECT rect) const
{
    // Passing both corners in one call lets the system treat them as a rectangle and keep left
    // below right in a mirrored window, which mapping them one by one would not.
    MapWindowPoints(window_, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT WindowRef::ScreenToClientPoint(POINT point) const
{
    ScreenToClient(window_, &point);
    return point;
}

RECT WindowRef::ScreenToClientRect(RECT rect) const
{
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT WindowRef::MapPointTo(HWND other, POINT point) const
{
    MapWindowPoints(window_, other, &point, 1);
    return point;
}

LRESULT WindowRef::SendMessageText(UINT message, WPARAM wParam, const wchar_t* text) const
{
    return ::SendMessageW(window_, message, wParam, reinterpret_cast<LPARAM>(OrEmpty(text)));
}

// Picks the entry point alone and converts nothing: a text behind lParam must already be UTF-16
// for a Unicode window and ANSI for another.
LRESULT WindowRef::SendMessageCharsetAware(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (IsWindowUnicode(window_)) return ::SendMessageW(window_, message, wParam, lParam);
    return ::SendMessageA(window_, message, wParam, lParam);
}

LRESULT WindowRef::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    HWND item = ::GetDlgItem(window_, id);
    // A missing control answers 0, which callers cannot tell from a control that answered 0
    // itself.
    return item ? ::SendMessageW(item, message, wParam, lParam) : 0;
}

LRESULT WindowRef::SendDlgItemMessageText(int id, UINT message, WPARAM wParam, const wchar_t* text) const
{
    return SendDlgItemMessage(id, message, wParam, reinterpret_cast<LPARAM>(OrEmpty(text)));
}

void WindowRef::SetDlgItemText(int id, const wchar_t* text) const
{
    if (HWND item = ::GetDlgItem(window_, id)) SetWindowTextW(item, OrEmpty(text));
}

WString WindowRef::GetDlgItemText(int id) const
{
    HWND item = ::GetDlgItem(window_, id);
    return item ? WindowRef(item).GetText() : WString();
}

// Takes the form of a control's own notification: identifier in the low word, code in the high
// word, window in lParam. The parent has handled it when this returns.
void WindowRef::SendCommandToParent(int code) const
{
    if (HWND parent = ::GetParent(window_))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetId(), code), reinterpret_cast<LPARAM>(window_));
}

// Same message as SendCommandToParent, but queued: it returns before the parent acts, so the
// window may still finish its own work first.
void WindowRef::PostCommandToParent(int code) const
{
    if (HWND parent = ::GetParent(window_))
        ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetId(), code), reinterpret_cast<LPARAM>(window_));
}

WString WindowRef::GetText() const { return GetTextByMessages(WM_GETTEXTLENGTH, WM_GETTEXT); }

void WindowRef::SetText(const wchar_t* text) const { SetWindowTextW(window_, OrEmpty(text)); }

// Reads a text pointer received with a message, whose encoding follows the window: UTF-16 for a
// Unicode window, ANSI otherwise. Null gives an empty text.
WString WindowRef::TextFromMessage(const void* text) const
{
    WString result;
    if (!text) return result;
    if (IsWindowUnicode(window_))
        result.Assign(static_cast<const wchar_t*>(text));
    else
        result.AssignAnsi(static_cast<const char*>(text));
    return result;
}

WString WindowRef::GetTextByMessages(UINT lengthMessage, UINT textMessage) const
{
    const LRESULT length = ::SendMessageW(window_, lengthMessage, 0, 0);
    WString text;
    // Negative answers are errors, and the upper limit keeps the cast to int and the size
    // calculation in range.
    if (length < 0 || length >= 0x7FFFFFF) return text;
    wchar_t* buffer = WString::AllocateBuffer(static_cast<int>(length));
    if (!buffer) return text;
    buffer[0] = 0;
    ::SendMessageW(window_, textMessage, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer));
    // Ends the text at the allocated length whatever the control wrote; the zero set at the start
    // covers a message that writes nothing.
    buffer[length] = 0;
    text.Attach(buffer);
    return text;
}

// For messages such as LB_GETTEXT, where wParam names the item and no buffer size can be passed.
// The length therefore has to be right before the text is fetched. Without a length message the
// buffer holds 32767 characters, and the text message must not write more.
WString WindowRef::GetTextByItemMessages(UINT lengthMessage, UINT textMessage, WPARAM item) const
{
    WString text;
    LRESULT length = 32767;
    if (lengthMessage) {
        length = ::SendMessageW(window_, lengthMessage, item, 0);
        // Below 1 covers both an empty item and the -1 by which list controls report an error.
        if (length < 1 || length >= 0x7FFFFFF) return text;
    }
    wchar_t* buffer = WString::AllocateBuffer(static_cast<int>(length));
    if (!buffer) return text;
    buffer[0] = 0;
    ::SendMessageW(window_, textMessage, item, reinterpret_cast<LPARAM>(buffer));
    buffer[length] = 0;
    text.Attach(buffer);
    return text;
}

HFONT WindowRef::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0));
    // A control answers null when it uses the system font, so that font stands in for it. The font
    // remains the control's or the system's; the caller must not delete it.
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

SIZE WindowRef::MeasureText(const wchar_t* text) const { return MeasureTextInFont(GetFont(), text); }

SIZE WindowRef::MeasureTextInFont(HFONT font, const wchar_t* text) const
{
    SIZE size{};
    if (!text || !*text) return size;
    HDC dc = GetDC(window_);
    if (!dc) return size;
    size = MeasureTextOnDC(dc, font, text);
    ReleaseDC(window_, dc);
    return size;
}

WindowRef WindowRef::GetTopLevel() const
{
    HWND window = window_;
    // The style is tested before each step because GetParent answers the owner for a popup window.
    // Without the test the walk would leave a dialog and end at the window that owns it.
    while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(window);
        if (!parent) break;
        window = parent;
    }
    return window;
}

WindowRef WindowRef::FindOwnedWindow() const
{
    OwnedSearch search{window_, nullptr};
    // Unowned windows have a null owner, so searching for a null window would match the first of
    // them; the guard prevents that.
    if (window_) EnumWindows(FindFirstOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks for a window that can own a dialog now: first the top-level window, then the windows owned
// by it in turn, last its most recently active popup. A window disabled by a modal dialog is thus
// passed over in favour of that dialog. The result is null when none is both enabled and visible.
WindowRef WindowRef::GetActiveOwner() const
{
    if (!window_) return {};
    const WindowRef top = GetTopLevel();
    if (IsEnabledAndVisible(top)) return top;
    // A bounded walk: an ownership chain cannot be longer than the number of windows, but guard against a cycle.
    WindowRef owned = top.FindOwnedWindow();
    for (int steps = 0; owned && steps < 1000; ++steps) {
        if (IsEnabledAndVisible(owned)) return owned;
        owned = owned.FindOwnedWindow();
    }
    // GetLastActivePopup answers the window itself when it has no popup; that one already failed
    // the test above, so the result is then null.
    HWND popup = GetLastActivePopup(top);
    return IsEnabledAndVisible(popup) ? popup : nullptr;
}

SIZE WindowRef::GetFrameSize() const
{
    const RECT outer = GetWindowRect();
    const RECT inner = GetClientRect();
    // For example, a window of 200 x 100 with a client area of 184 x 61 has a frame of 16 x 39.
    return {(outer.right - outer.left) - inner.right, (outer.bottom - outer.top) - inner.bottom};
}

void WindowRef::CenterOnDesktop() const
{
    RECT work{};
    OA_GetDesktopRect(&work, window_);
    const RECT rect = GetWindowRect();
    // Half of the spare room goes on each side: a window 400 wide in an area from 0 to 1920 starts
    // at 760. These are screen coordinates, so the window must be top-level; a child would be
    // placed relative to its parent.
    const int x = work.left + ((work.right - work.left) - (rect.right - rect.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool WindowRef::Destroy()
{
    // The handle is cleared only on success. DestroyWindow fails for a window of another thread,
    // and the reference then still names it.
    if (!window_ || !DestroyWindow(window_)) return false;
    window_ = nullptr;
    return true;
}

int WindowRef::MessageBox(const wchar_t* text, const wchar_t* caption, UINT style) const
{
    // While dialogs are suppressed nothing is shown and the answer is IDOK whatever the style, so
    // a caller offering Yes and No must expect it too.
    if (OA_IgnoreDialogsGet()) return IDOK;
    // Declared outside the branch because `caption` may point into it until the box closes.
    WString ownText;
    if (!caption) {
        ownText = GetText();
        caption = ownText.Text();
    }
    // Must be alive during the call below: its constructor sets the hook that widens the box and
    // its destructor removes it.
    const CaptionFit fit(caption);
    return MessageBoxExW(window_, OrEmpty(text), caption, style, OA_NlsGetLangID());
}

int WindowRef::MessageBoxResource(int stringId, const wchar_t* caption, UINT style) const
{
    // Tested here as well as in MessageBox, so that the string is not loaded for a box that will
    // not appear.
    if (OA_IgnoreDialogsGet()) return IDOK;
    WString text;
    text.LoadResource(static_cast<UINT>(stringId));
    return MessageBox(text.Text(), caption, style);
}

int WindowRef::CopyTextToCallerBuffer(const wchar_t* text, int size, void* buffer) const
{
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return ide::CopyTextToCallerBuffer(IsWindowUnicode(window_) != FALSE, text, size, buffer);
}

// Without a buffer or room it answers the full length, excluding the zero, so callers can ask for
// the size first. Otherwise it cuts the text, ends it with a zero and answers what was copied: 10
// characters into a size of 5 give 4 and the zero. A null text counts as empty.
int CopyWStringToBuffer(const wchar_t* text, int length, int size, wchar_t* buffer)
{
    if (!text) length = 0;
    if (!buffer || size <= 0) return length;
    const int copied = length < size - 1 ? length : size - 1;
    if (copied > 0) CopyMemory(buffer, text, copied * sizeof(wchar_t));
    buffer[copied] = 0;
    return copied;
}

int CopyWStringToBuffer(const WString& text, int size, wchar_t* buffer)
{
    return CopyWStringToBuffer(text.Get(), text.Length(), size, buffer);
}

// Sizes and answers count characters for Unicode and bytes for ANSI, always without the zero. The
// ANSI length is known only after conversion, so the text is converted even when just its size is
// asked for.
int CopyTextToCallerBuffer(bool unicode, const wchar_t* text, int size, void* buffer)
{
    const int length = text ? lstrlenW(text) : 0;
    if (unicode) return CopyWStringToBuffer(text, length, size, static_cast<wchar_t*>(buffer));
    int ansiLength = 0;
    std::unique_ptr<char[]> ansi = ToAnsiText(text, length, &ansiLength);
    if (!buffer || size <= 0) return ansiLength;
    auto* bytes = static_cast<char*>(buffer);
    // Out of memory leaves the caller an empty text instead of an unset buffer.
    if (!ansi) {
        bytes[0] = 0;
        return 0;
    }
    const int copied = ansiLength < size - 1 ? ansiLength : size - 1;
    CopyMemory(bytes, ansi.get(), copied);
    bytes[copied] = 0;
    return copied;
}

// Double clicks, the wheel and messages from outside the client area answer false.
bool IsPlainMouseMessage(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return true;
    default: return false;
    }
}

bool IsToolTipTextRequest(const NMHDR* header)
{
    // Both codes are checked because a tooltip asks in the form its owner reported through
    // WM_NOTIFYFORMAT.
    return header && (header->code == TTN_NEEDTEXTW || header->code == TTN_NEEDTEXTA);
}

// The request's code decides which structure surrounds the header, so it is tested before either
// cast. The text goes into the structure's own array and is cut to fit it; other codes are left
// untouched.
void AnswerToolTipText(NMHDR* request, const wchar_t* text)
{
    if (!request) return;
    text = OrEmpty(text);
    if (request->code == TTN_NEEDTEXTW) {
        auto& info = *reinterpret_cast<NMTTDISPINFOW*>(request);
        CopyWStringToBuffer(text, lstrlenW(text), static_cast<int>(std::size(info.szText)), info.szText);
    } else if (request->code == TTN_NEEDTEXTA) {
        auto& info = *reinterpret_cast<NMTTDISPINFOA*>(request);
        CopyTextToCallerBuffer(false, text, static_cast<int>(std::size(info.szText)), info.szText);
    }
}

HWND CreateWindowWrapper(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, const RECT& rect,
                         HWND parent, HMENU menuOrId, HINSTANCE instance, void* parameter)
{
    // The rectangle holds edges while the system wants a width and height: left 10 and right 110
    // make a window 100 wide. For a child window the position is relative to the parent's client
    // area.
    return CreateWindowExW(exStyle, className, OrEmpty(title), style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, menuOrId, instance, parameter);
}

// Returns at once, and `parameter` reaches the procedure with WM_INITDIALOG. Keyboard navigation
// works only if the message loop passes messages to IsDialogMessage.
HWND CreateModelessDialog(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
}

// Returns when the procedure calls EndDialog, with the value given there; -1 means that the dialog
// could not be created.
INT_PTR RunModalDialog(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
}

// Registering a name again for the same module fails, so false can also mean that the class
// already exists.
bool RegisterWindowClass(const WNDCLASSW& windowClass) { return RegisterClassW(&windowClass) != 0; }

// The system refuses while a window of the class exists, and that answer is dropped, so destroy
// the windows first.
void UnregisterWindowClass(const wchar_t* className, HINSTANCE instance) { UnregisterClassW(className, instance); }

} // namespace kvb::ide
