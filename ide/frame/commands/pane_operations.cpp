// The pane operations that the commands and the host messages use: selection, caret, lines, undo, popups and tab
// settings, spoken as the text area's private messages to a code text area and as EDIT messages to an EDIT pane.
#include <windows.h>

#include "ide/editor/model/view_messages.h"
#include "ide/frame/window/edit_pane.h"

#include <climits>

namespace kvb::ide {
namespace {

namespace vm = view_message;

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return window ? SendMessageW(window, message, wParam, lParam) : 0;
}

} // namespace

bool EditPane::CanUndo() const { return Send(window_, EM_CANUNDO) != 0; }

void EditPane::GetSel(int& start, int& end) const
{
    DWORD from = 0, to = 0;
    Send(window_, UsesPrivateMessages() ? vm::kGetSelection : EM_GETSEL, reinterpret_cast<WPARAM>(&from),
         reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

int EditPane::GetSelLength() const
{
    int start = 0, end = 0;
    GetSel(start, end);
    return end > start ? end - start : start - end;
}

int EditPane::GetSelStart() const
{
    int start = 0, end = 0;
    GetSel(start, end);
    return start < end ? start : end;
}

int EditPane::LineOfOffset(int offset) const
{
    return window_ ? static_cast<int>(Send(window_, vm::kEditLineFromChar, offset)) + 1 : 0;
}

int EditPane::LineIndex(int line) const { return static_cast<int>(Send(window_, EM_LINEINDEX, line - 1)); }

void EditPane::SetSel(int anchor, int caret, int scroll) const
{
    if (!window_) return;
    if (UsesPrivateMessages()) {
        Send(window_, vm::kSetSelection, anchor, caret);
        if (scroll) Send(window_, vm::kScrollCaret, scroll);
        return;
    }
    Send(window_, EM_SETSEL, anchor, caret);
    if (scroll) Send(window_, EM_SCROLLCARET);
}

void EditPane::SelectAll() const { SetSel(0, -1, 0); }

void EditPane::MoveCaretToEnd() const
{
    // A text area takes -1 as the end of its text; an EDIT control takes it as "keep the caret where it is".
    if (UsesPrivateMessages()) return SetSel(-1, -1, 1);
    const int end = GetWindowTextLengthW(window_);
    SetSel(end, end, 1);
}

void EditPane::SelectChars(int count) const
{
    const int start = GetSelStart();
    const int end = count <= 0 ? start : count > INT_MAX - start ? INT_MAX : start + count;
    SetSel(start, end, 1);
}

void EditPane::SelectLines(int first, int last) const
{
    if (UsesPrivateMessages()) {
        Send(window_, vm::kSelectLines, first - 1, last - 1);
        return;
    }
    const int start = static_cast<int>(Send(window_, EM_LINEINDEX, first - 1));
    int end = static_cast<int>(Send(window_, EM_LINEINDEX, last));
    if (end < 0) end = GetWindowTextLengthW(window_);
    SetSel(start, end, 0);
}

void EditPane::SetCaret(int line, int column, int scroll) const
{
    if (UsesPrivateMessages()) {
        Send(window_, vm::kSetCaret, MAKEWPARAM(static_cast<WORD>(column), static_cast<WORD>(scroll)), line - 1);
        return;
    }
    const int start = static_cast<int>(Send(window_, EM_LINEINDEX, line - 1));
    if (column == -2)
        SelectLines(line, line);
    else
        SetSel(start, start + (column < 0 ? 0 : column), scroll);
}

void EditPane::GetSelectedLines(int& first, int& last) const
{
    if (UsesPrivateMessages()) {
        LONG lastLine = 0;
        first = static_cast<int>(Send(window_, vm::kGetSelectedLines, 0, reinterpret_cast<LPARAM>(&lastLine))) + 1;
        last = static_cast<int>(lastLine) + 1;
        return;
    }
    int start = 0, end = 0;
    GetSel(start, end);
    first = LineOfOffset(start < end ? start : end);
    last = LineOfOffset(start < end ? end : start);
}

void EditPane::ReplaceSel(const wchar_t* text, bool undoable) const
{
    if (UsesPrivateMessages() && undoable)
        Send(window_, vm::kReplaceSelection, 1, reinterpret_cast<LPARAM>(text ? text : L""));
    else
        Send(window_, EM_REPLACESEL, undoable, reinterpret_cast<LPARAM>(text ? text : L""));
}

void EditPane::SetHoverEvaluation(bool on) const
{
    if (UsesPrivateMessages()) Send(window_, vm::kSetHoverEvaluation, 0, on); // the switch travels in lParam
}

bool EditPane::HasPopupObject(int which) const
{
    return UsesPrivateMessages() && Send(window_, vm::kHasPopup, which) != 0;
}

LRESULT EditPane::RequestCompletion(int kind) const
{
    return UsesPrivateMessages() ? Send(window_, vm::kShowPopup, kind) : 0;
}

bool EditPane::SetTabWidth(bool asSpaces, int width) const
{
    if (!window_) return false;
    if (!UsesPrivateMessages()) return true;
    return Send(window_, vm::kSetTabWidth, asSpaces, width) == 0; // the view answers 1 for a width it refuses
}

} // namespace kvb::ide
