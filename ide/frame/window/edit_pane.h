// One pane window of an editor frame: the code pane, a debug pane that is a code text area, or a plain EDIT pane.
// The operations speak the text area's private messages to a window that understands them and the standard EDIT
// messages to any other, so that the frame need not know which kind of window a pane is.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

struct LineWalk;

class EditPane {
public:
    constexpr EditPane() = default;
    constexpr explicit EditPane(HWND window) : window_(window) {}

    HWND Window() const { return window_; }
    explicit operator bool() const { return window_ != nullptr; }

    /// Whether the window answers the text area's private messages (a text area, or an EDIT pane subclassed with
    /// `Subclass`, which emulates them).
    bool UsesPrivateMessages() const;
    /// Installs `procedure` as the window's procedure; the first call for a character set remembers the EDIT class's
    /// own procedure, to which the emulation hands the standard messages.
    void Subclass(WNDPROC procedure) const;
    /// The answer of a subclassed EDIT pane to a private message; other messages go to the saved EDIT procedure.
    LRESULT EmulateTextAreaMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    /// The EDIT class's procedure for Unicode or ANSI windows, once a pane of that set was subclassed; else null.
    static WNDPROC SavedEditProcedure(bool unicode);

    // ---- State ----
    bool IsReadOnly() const;
    /// Sent only when the style differs from `readOnly`.
    void SetReadOnly(bool readOnly) const;
    bool CanUndo() const;
    bool HasSelection() const;
    /// The ends of the selection as the window gives them, and the derived length and lower end.
    void GetSel(int& start, int& end) const;
    int GetSelLength() const;
    int GetSelStart() const;

    // ---- Lines (1-based) ----
    int GetCaretLine() const;
    int GetFirstVisibleLine() const;
    int GetLineCount() const;
    int LineOfOffset(int offset) const;
    int LineIndex(int line) const;
    /// At most 3999 characters of a line.
    WString GetLine(int line) const;
    /// The caret line with its tabs expanded.
    WString GetCaretLineDisplayText() const;

    // ---- Text ----
    WString GetText() const;
    WString GetSelText() const;
    /// The selection without its comment and outer blanks; without one, on the caret's line, mode 0 the expression
    /// that ends at the caret and mode 1 the word at the caret (with a "." before it when one precedes it).
    WString GetWordAtCaret(int mode) const;
    /// The screen rectangle of the selected rows (the caret row without a selection); false when there is none.
    bool GetSelectionRowsRect(RECT& rect) const;

    // ---- Selection and caret ----
    /// Scroll mode 0 leaves the view, 1 brings the caret into view, others are the text area's modes.
    void SetSel(int anchor, int caret, int scroll) const;
    void SelectAll() const;
    void MoveCaretToEnd() const;
    void SelectChars(int count) const;
    void SelectLines(int first, int last) const;
    /// Column -1 selects the line's text with the caret at its start, -2 the line with its break.
    void SetCaret(int line, int column, int scroll) const;
    void ScrollCaret(int mode) const;
    void GetSelectedLines(int& first, int& last) const;
    void ReplaceSel(const wchar_t* text, bool undoable) const;

    // ---- Highlights and popups ----
    void SetExecutionLine(int line) const;
    void SetStackLine(int line) const;
    void SetTooltipWindow(HWND tooltip) const;
    void SetHoverEvaluation(bool on) const;
    /// Nonzero moves open completion popups to the caret; 0 hides them.
    void MovePopups(bool follow) const;
    bool HasPopupObject(int which) const;
    /// 0 the completion list, 1 parameter information, 2 a data tip; the area's answer.
    LRESULT RequestCompletion(int kind) const;
    /// True when the pane accepted the settings.
    bool SetTabWidth(bool asSpaces, int width) const;
    bool SetFocusLook(bool on) const;

private:
    bool WalkEditLines(LineWalk& walk, int start, WNDPROC edit) const;

    HWND window_ = nullptr;
};

} // namespace kvb::ide
