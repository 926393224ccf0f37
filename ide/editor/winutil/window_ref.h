// The IDE's thin layer over one window: messages, geometry, texts, clipboard, message boxes, help and the offering of
// a child's input to its parent.
#pragma once

#include "ide/editor/winutil/drawing.h"

namespace kvb::ide {

class WString;

/// A window handle with the window operations as members. It is a plain value and destroys nothing by going out of
/// scope. A null text argument counts as the empty text.
class WindowRef {
public:
    constexpr WindowRef() = default;
    constexpr WindowRef(HWND window) : window_(window) {}

    constexpr HWND Handle() const { return window_; }
    constexpr operator HWND() const { return window_; }
    explicit constexpr operator bool() const { return window_ != nullptr; }

    LONG GetLong(int index) const { return GetWindowLongW(window_, index); }
    LONG SetLong(int index, LONG value) const { return SetWindowLongW(window_, index, value); }
    int GetId() const { return GetWindowLongW(window_, GWL_ID); }
    WindowRef GetParent() const { return ::GetParent(window_); }

    RECT GetClientRect() const;
    RECT GetWindowRect() const;
    void MoveToRect(const RECT& rect, bool repaint) const;
    void SetPos(HWND insertAfter, const RECT& rect, UINT flags) const;
    POINT ClientToScreenPoint(POINT point) const;
    RECT ClientToScreenRect(RECT rect) const;
    POINT ScreenToClientPoint(POINT point) const;
    RECT ScreenToClientRect(RECT rect) const;
    /// A point of this window's client area in the client coordinates of `other`.
    POINT MapPointTo(HWND other, POINT point) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(window_, message, wParam, lParam);
    }
    LRESULT SendMessageText(UINT message, WPARAM wParam, const wchar_t* text) const;
    /// SendMessageW to a Unicode window, SendMessageA to an ANSI one.
    LRESULT SendMessageCharsetAware(UINT message, WPARAM wParam, LPARAM lParam) const;
    /// The shape of a window procedure, whose first argument is not needed because this names the window.
    LRESULT SendMessageIgnoringFirst(HWND, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return SendMessage(message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(window_, message, wParam, lParam);
    }
    LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return DefWindowProcW(window_, message, wParam, lParam);
    }
    LRESULT DefProcIgnoringFirst(HWND, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return DefProc(message, wParam, lParam);
    }
    LRESULT CallProc(WNDPROC procedure, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return CallWindowProcW(procedure, window_, message, wParam, lParam);
    }

    WindowRef GetDlgItem(int id) const { return ::GetDlgItem(window_, id); }
    /// These four give 0 or the empty text when there is no child with the id.
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT SendDlgItemMessageText(int id, UINT message, WPARAM wParam, const wchar_t* text) const;
    void SetDlgItemText(int id, const wchar_t* text) const;
    WString GetDlgItemText(int id) const;

    /// WM_COMMAND to the parent with (code << 16 | this window's id) and this window; nothing without a parent.
    void SendCommandToParent(int code) const;
    void PostCommandToParent(int code) const;

    WString GetText() const;
    void SetText(const wchar_t* text) const;
    bool HasText() const { return GetWindowTextLengthW(window_) > 0; }
    /// A text received in a message: UTF-16 for a Unicode window, converted from ANSI for an ANSI one.
    WString TextFromMessage(const void* text) const;
    /// Asks the length with the first message, then the text into a buffer one unit longer with the second; a
    /// negative length gives the empty text.
    WString GetTextByMessages(UINT lengthMessage, UINT textMessage) const;
    /// A text of an item (a list entry); a `lengthMessage` of 0 allows up to 32767 characters.
    WString GetTextByItemMessages(UINT lengthMessage, UINT textMessage, WPARAM item) const;

    /// WM_GETFONT, or the stock SYSTEM_FONT when the window has none.
    HFONT GetFont() const;
    SIZE MeasureText(const wchar_t* text) const;
    SIZE MeasureTextInFont(HFONT font, const wchar_t* text) const;

    /// The window itself or its nearest ancestor that is not a child window.
    WindowRef GetTopLevel() const;
    /// The first top-level window, in z-order, whose owner is this window.
    WindowRef FindOwnedWindow() const;
    /// The window to own a dialog: the top-level window, or the first enabled and visible window it owns.
    WindowRef GetActiveOwner() const;
    /// The window's size minus its client area's size.
    SIZE GetFrameSize() const;
    void CenterOnDesktop() const;

    /// DestroyWindow; the handle is cleared when it succeeds.
    bool Destroy();
    void Scroll(int dx, int dy) const { ScrollWindow(window_, dx, dy, nullptr, nullptr); }

    /// Silent (IDOK) while the host asks that no dialogs be shown; the caption defaults to the window's text.
    int MessageBox(const wchar_t* text, const wchar_t* caption, UINT style) const;
    int MessageBoxResource(int stringId, const wchar_t* caption, UINT style) const;
    /// WinHelp for ".hlp" files, HTML Help for all others; nothing while dialogs are ignored or without a file.
    LRESULT ShowHelp(const wchar_t* file, UINT command, ULONG_PTR data) const;

    /// 0 when the clipboard cannot be opened; else 1, with the text left as it was when there is none.
    int GetClipboardText(WString& text) const;
    /// 0 when the clipboard cannot be opened or nothing could be put on it, else 1.
    int SetClipboardText(const wchar_t* text, int length) const;

    /// As CopyTextToCallerBuffer, in the character set of this window.
    int CopyTextToCallerBuffer(const wchar_t* text, int size, void* buffer) const;

    /// Offers a key or mouse message to the parent first. True when the parent took it (its answer in `result`);
    /// false when the caller must handle the message itself: other messages, and any message while another
    /// offer is under way on this thread.
    bool ForwardInputToParent(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const;
    /// Marks this window as the one offering its input, and answers the mark it replaced.
    HWND EnterForwardGuard() const;
    static void RestoreForwardGuard(HWND previous);
    /// The window that is offering its input to its parent on this thread, or null.
    static HWND ReadForwardGuard();

private:
    HWND window_ = nullptr;
};

/// Copies at most size - 1 units and a zero; answers the copied length, or the text's length when the buffer is null
/// or the size 0.
int CopyWStringToBuffer(const wchar_t* text, int length, int size, wchar_t* buffer);
int CopyWStringToBuffer(const WString& text, int size, wchar_t* buffer);
/// As CopyWStringToBuffer for `unicode`; otherwise the text in ANSI, counted in bytes.
int CopyTextToCallerBuffer(bool unicode, const wchar_t* text, int size, void* buffer);

/// The mouse moves and button presses that controls offer to their parent and relay to their tooltips.
bool IsPlainMouseMessage(UINT message);

/// TTN_NEEDTEXTW or TTN_NEEDTEXTA.
bool IsToolTipTextRequest(const NMHDR* header);
/// Copies at most 79 characters and a zero into the request's own text buffer, in ANSI for TTN_NEEDTEXTA.
void AnswerToolTipText(NMHDR* request, const wchar_t* text);

HWND CreateWindowWrapper(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, const RECT& rect,
                         HWND parent, HMENU menuOrId, HINSTANCE instance, void* parameter);
HWND CreateModelessDialog(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter);
INT_PTR RunModalDialog(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter);
bool RegisterWindowClass(const WNDCLASSW& windowClass);
void UnregisterWindowClass(const wchar_t* className, HINSTANCE instance);
/// Fills a window's client area with a UI colour.
inline void FillRectByColorIndex(HWND window, HDC dc, UiColor color) { FillClientWithUiBrush(window, dc, color); }

/// The process-wide part of this layer, made when the library loads. WinLibInit fails only when no thread-local slot
/// can be had. At process exit (`processExiting`) the help library stays loaded: the loader lock is held then.
bool WinLibInit();
void WinLibShutdown(bool processExiting);

} // namespace kvb::ide
