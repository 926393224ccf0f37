// The pane operations that read text, and the answers a subclassed EDIT pane gives to the text area's private
// messages, so that the Stack and Loaded panes take the same requests as a code text area.
#include <windows.h>

#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/text/line_kind.h"
#include "ide/frame/window/edit_pane.h"

#include <algorithm>
#include <vector>

namespace kvb::ide {
namespace {

namespace vm = view_message;

// Counts wide characters. EM_GETLINE takes the buffer size from a 16-bit word, so this must stay
// within a WORD; a longer line comes back cut to 3999 characters.
constexpr int kLineBuffer = 4000;
// Used just for the caret line's display text; vm::kSetTabWidth changes the EDIT control's tab
// stops and leaves this alone.
constexpr int kEmulatedTabWidth = 4;
// Not -1, because EM_SETSEL takes a start of -1 as a request to drop the selection, and this value
// is also passed as the anchor.
constexpr LPARAM kToEnd = -2; // as a selection end: the end of the text

// A null window answers 0, which lets the one-line setters below call this without a check of
// their own.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return window ? SendMessageW(window, message, wParam, lParam) : 0;
}

/// Copies like the text area does: with a buffer, at most size - 1 units and a terminator; without, the length.
LRESULT CopyOut(const std::wstring& text, WPARAM size, LPARAM buffer)
{
    if (!size || !buffer) return static_cast<LRESULT>(text.size());
    // One unit is kept for the terminator: ten units of text with a size of 5 copy 4 and return 4,
    // and a size of 1 writes the terminator alone.
    const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
    wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(copied), out);
    out[copied] = 0;
    return static_cast<LRESULT>(copied);
}

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    // Built up to the first NUL, so the result can be shorter than the length asked for. Callers
    // that index it with selection offsets clamp them first.
    return std::wstring(text.data());
}

// The index counts from 0. The request goes straight to the given EDIT procedure and so doesn't
// pass through the pane's subclass again.
std::wstring EditLine(HWND window, WNDPROC edit, int index)
{
    wchar_t buffer[kLineBuffer] = {};
    *reinterpret_cast<WORD*>(buffer) = kLineBuffer - 1;
    const LRESULT copied =
        CallWindowProcW(edit, window, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    // EM_GETLINE writes no terminator of its own, so the returned count sets the length; the clamp
    // keeps it inside the buffer.
    return std::wstring(buffer, static_cast<size_t>(std::clamp<LRESULT>(copied, 0, kLineBuffer - 1)));
}

// The width must be at least 1, as it is used as a divisor.
std::wstring ExpandTabs(const std::wstring& line, int width)
{
    std::wstring out;
    for (wchar_t c : line) {
        if (c != L'\t') {
            out += c;
            continue;
        }
        // Adds at least one space and goes on to the next multiple of the width: with width 4, a
        // tab after "ab" gives two spaces, and one after "abcd" gives four.
        do out += L' ';
        while (out.size() % static_cast<size_t>(width) != 0);
    }
    return out;
}

} // namespace

// ---- Reading ----

WString EditPane::GetText() const
{
    if (!window_) return WString();
    if (!UsesPrivateMessages()) return WString(WindowText(window_).c_str());
    // Asked twice: without a buffer for the length, then with a buffer one unit larger for the
    // terminator. A negative answer counts as an empty text.
    const int length = static_cast<int>(Send(window_, vm::kGetText));
    std::vector<wchar_t> text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied =
        static_cast<int>(Send(window_, vm::kGetText, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return WString(text.data(), std::clamp(copied, 0, length));
}

WString EditPane::GetSelText() const
{
    if (!window_) return WString();
    if (UsesPrivateMessages()) {
        // The emulation below answers this with the selection's length plus one, so three selected
        // characters give 4 here. The length of the result therefore comes from the second call's
        // count, not from this one.
        const int length = static_cast<int>(Send(window_, vm::kGetSelectedText));
        if (length <= 0) return WString();
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
        const int copied =
            static_cast<int>(Send(window_, vm::kGetSelectedText, text.size(), reinterpret_cast<LPARAM>(text.data())));
        return WString(text.data(), std::clamp(copied, 0, length));
    }
    int start = 0, end = 0;
    GetSel(start, end);
    const std::wstring text = WindowText(window_);
    const int size = static_cast<int>(text.size());
    // The two ends are put in order and held within the text, which WindowText may have ended
    // early at a NUL.
    const int low = std::clamp(std::min(start, end), 0, size), high = std::clamp(std::max(start, end), 0, size);
    return WString(text.c_str() + low, high - low);
}

WString EditPane::GetCaretLineDisplayText() const
{
    if (!window_) return WString();
    const int length = static_cast<int>(Send(window_, vm::kGetCaretLine));
    std::vector<wchar_t> text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied =
        static_cast<int>(Send(window_, vm::kGetCaretLine, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return WString(text.data(), std::clamp(copied, 0, length));
}

// A selection wins over the word at the caret, whatever the mode. Without one, mode 0 gives the
// expression around the caret and any other mode the plain word, with a dot in front of it kept.
WString EditPane::GetWordAtCaret(int mode) const
{
    if (!window_) return WString();
    if (HasSelection()) {
        WString text = GetSelText();
        text.CutComment();
        text.Trim();
        return text;
    }
    int start = 0, end = 0;
    GetSel(start, end);
    const int line = GetCaretLine();
    const WString text = GetLine(line);
    // Turns the selection's end, an offset in the whole text, into a column of the caret's line;
    // the clamp covers an end that lies outside that line.
    const int column = std::clamp(end - LineIndex(line), 0, text.Length());
    if (mode == 0) return text.ExpressionAt(column, nullptr, nullptr);
    int before = 0;
    WString word = text.WordAt(column, &before);
    const int wordStart = column - before;
    // The dot keeps a member reference recognizable. In "a.Name" with the caret at column 4 and
    // two characters of the word before it, the word starts at 2, column 1 holds the dot, and the
    // result is ".Name".
    if (!word.IsEmpty() && wordStart > 0 && text.CharAt(wordStart - 1) == L'.') word.Insert(L".", 0);
    return word;
}

// An emulated EDIT pane answers 0, so the result is false there and the rectangle stays as the
// caller left it.
bool EditPane::GetSelectionRowsRect(RECT& rect) const
{
    return window_ && Send(window_, vm::kGetSelectionRect, 0, reinterpret_cast<LPARAM>(&rect)) != 0;
}

// ---- Highlights and view ----

void EditPane::ScrollCaret(int mode) const { Send(window_, vm::kScrollCaret, mode); }
// Lines count from 1 here and from 0 in the message. An emulated EDIT pane ignores this request.
void EditPane::SetExecutionLine(int line) const { Send(window_, vm::kSetExecutionLine, 0, line - 1); }
void EditPane::SetStackLine(int line) const { Send(window_, vm::kSetStackLine, 0, line - 1); }
bool EditPane::SetFocusLook(bool on) const { return Send(window_, vm::kSetFocusLook, on) != 0; }

// ---- The EDIT pane's emulation ----

bool EditPane::WalkEditLines(LineWalk& walk, int start, WNDPROC edit) const
{
    // Line by line over the pane's text (with a final CR LF when it lacks one); no logical lines are formed.
    std::vector<std::wstring> lines;
    // The added line end lets the loop below find the last line like any other; an empty pane
    // gives one empty line.
    const std::wstring text = WindowText(window_) + L"\r\n";
    for (size_t from = 0, at; (at = text.find(L"\r\n", from)) != std::wstring::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    // A text that already ended in CR LF now ends in two, which would count an empty line too
    // many: "a" CR LF yields "a" and "", and the "" is dropped.
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, L"\r\n\r\n") == 0) lines.pop_back();
    const int count = static_cast<int>(lines.size());
    // EM_LINEFROMCHAR with -1 finds the current line counted from 0, while the walk counts from 1.
    walk.caretLine = static_cast<int>(CallWindowProcW(edit, window_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1;
    const auto visit = [&](int line, bool forward) {
        const std::wstring& content = lines[static_cast<size_t>(line - 1)];
        const LineKind kind = ClassifyLine(content.c_str());
        // A line must have every bit of the mask to reach the callback; others are passed over and
        // the walk goes on.
        if ((kind & walk.mask) != walk.mask) return true;
        walk.firstLine = walk.lastLine = line;
        // Points into this call's own list of lines, so a callback must copy whatever it wants to
        // keep after the walk.
        walk.text = content.c_str();
        walk.length = static_cast<int>(content.size());
        walk.forward = forward;
        walk.kind = kind;
        return !walk.callback || walk.callback(walk);
    };
    // A positive start walks upward from the caret's line to that line: caret 8 and start 3 visit
    // 8 down to 3. The caret can stand on the empty line after a final CR LF, which isn't in the
    // list, hence the minimum.
    if (start > 0) {
        for (int line = std::min(walk.caretLine, count); line >= start; --line)
            if (!visit(line, false)) return false;
        return true;
    }
    const int last = start == 0 ? count : std::min(count, -start);
    for (int line = 1; line <= last; ++line)
        if (!visit(line, true)) return false;
    return true;
}

// Translates each private message into standard EDIT messages. These go to the saved EDIT
// procedure, not to the window, so the subclass isn't entered again.
LRESULT EditPane::EmulateTextAreaMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    const WNDPROC edit = SavedEditProcedure(IsWindowUnicode(window_));
    if (!edit) return DefWindowProcW(window_, message, wParam, lParam);
    const auto call = [&](UINT m, WPARAM w = 0, LPARAM l = 0) { return CallWindowProcW(edit, window_, m, w, l); };
    // Passes pointers because the return value of EM_GETSEL holds just 16 bits for each end.
    const auto selection = [&](DWORD& start, DWORD& end) {
        call(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start > end) std::swap(start, end);
    };
    // EM_SETSEL takes its first value as the fixed end and its second as the caret's end, so the
    // first may be the larger one.
    const auto setSel = [&](LPARAM anchor, LPARAM caret, int scroll) {
        call(EM_SETSEL, static_cast<WPARAM>(anchor), caret);
        if (scroll) call(EM_SCROLLCARET);
    };
    // Takes a line counted from 0 and returns 0 when there is no such line. A column from 0 up
    // places a bare caret, -1 selects the line without its line end, and any other negative column
    // includes the line end.
    const auto setCaret = [&](int line, int column, int scroll) -> LRESULT {
        const LRESULT start = call(EM_LINEINDEX, static_cast<WPARAM>(line));
        if (start < 0) return 0;
        if (column >= 0) {
            setSel(start + column, start + column, scroll);
            return 1;
        }
        const LRESULT next = call(EM_LINEINDEX, static_cast<WPARAM>(line + 1));
        // With the line starting at 10 and the next at 17, column -1 selects from 15 back to 10,
        // leaving the caret at the line's start; the other case selects 10 to 17. The last line
        // has no next one and runs to the end of the text.
        if (column == -1)
            setSel(next < 0 ? kToEnd : next - 2, start, scroll);
        else
            setSel(start, next < 0 ? kToEnd : next, scroll);
        return 1;
    };

    switch (message) {
    case vm::kSetExecutionLine:
    case vm::kCanRedo:
    case vm::kRedo:
    case vm::kGetSelectionRect:
    case vm::kHasPopup:
    case vm::kShowPopup:
    case vm::kSetTooltip:
    case vm::kSetHoverEvaluation: return 0;
    case vm::kSetStackLine:
        // An EDIT control has no line mark, so the selection stands in for it; removing the mark
        // collapses the selection to its start.
        if (lParam == -1) {
            DWORD start = 0, end = 0;
            selection(start, end);
            setSel(start, start, 0);
            return 0;
        }
        return setCaret(static_cast<int>(lParam), -1, 0);
    case vm::kGetSelection: return call(EM_GETSEL, wParam, lParam);
    case vm::kHasSelection: {
        DWORD start = 0, end = 0;
        selection(start, end);
        return start != end;
    }
    case vm::kSetCaret:
        // Both halves of wParam are read as signed, so that a column of -1 survives the packing.
        return setCaret(static_cast<int>(lParam), static_cast<short>(LOWORD(wParam)),
                        static_cast<short>(HIWORD(wParam)));
    case vm::kGetSelectedLines: {
        DWORD start = 0, end = 0;
        selection(start, end);
        const LRESULT first = call(EM_LINEFROMCHAR, start);
        LRESULT last = call(EM_LINEFROMCHAR, end);
        if (end != start && static_cast<LRESULT>(end) == call(EM_LINEINDEX, static_cast<WPARAM>(last))) --last;
        if (lParam) *reinterpret_cast<LONG*>(lParam) = static_cast<LONG>(last);
        return first;
    }
    case vm::kSetSelection: return call(EM_SETSEL, wParam, lParam);
    case vm::kSelectLines: {
        const LRESULT start = call(EM_LINEINDEX, wParam);
        // Ends where the line after the last one begins, so the last line's break is selected too.
        const LRESULT end = call(EM_LINEINDEX, static_cast<WPARAM>(lParam + 1));
        setSel(start, end < 0 ? kToEnd : end, 0);
        return 0;
    }
    case vm::kGetSelectedText: {
        DWORD start = 0, end = 0;
        selection(start, end);
        if (!wParam || !lParam) return static_cast<LRESULT>(end - start) + 1;
        const std::wstring text = WindowText(window_);
        const size_t low = std::min<size_t>(start, text.size()), high = std::min<size_t>(end, text.size());
        return CopyOut(text.substr(low, high - low), wParam, lParam);
    }
    case vm::kSetTabWidth: {
        if (wParam || lParam < 1 || lParam > 8) return 1;
        // Tab stops are set in dialog units, a quarter of an average character each: a width of 8
        // gives 32.
        INT stop = static_cast<INT>(lParam * 4);
        call(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        return 0;
    }
    case vm::kWalkLines:
        // wParam carries the signed start, so the cast to int brings a negative one back.
        return lParam ? WalkEditLines(*reinterpret_cast<LineWalk*>(lParam), static_cast<int>(wParam), edit) : 0;
    case vm::kGetText:
        if (wParam && lParam)
            return GetWindowTextW(window_, reinterpret_cast<wchar_t*>(lParam), static_cast<int>(wParam));
        return GetWindowTextLengthW(window_);
    case vm::kScrollCaret: {
        DWORD start = 0, end = 0;
        call(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Setting the same selection again changes nothing but lets the EDIT control scroll to the
        // caret.
        setSel(start, end, 1);
        return 0;
    }
    case vm::kSetFocusLook: return 1;
    case vm::kGetCaretLine: {
        const int caretLine = static_cast<int>(call(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)));
        return CopyOut(ExpandTabs(EditLine(window_, edit, caretLine), kEmulatedTabWidth), wParam, lParam);
    }
    case vm::kLineFromOffset: return call(EM_LINEFROMCHAR, wParam);
    case vm::kLineIndex: return call(EM_LINEINDEX, wParam);
    case vm::kGetLineCount: return call(EM_GETLINECOUNT);
    // This message counts lines from 1, EM_GETLINE from 0. The caller must have put the buffer's
    // size in its first word, as EditLine does.
    case vm::kGetLine: return call(EM_GETLINE, wParam - 1, lParam);
    // The flag is reversed: EM_REPLACESEL takes TRUE for a change that can be undone, so a wParam
    // of 0 here gives an undoable one.
    case vm::kReplaceSelection: return call(EM_REPLACESEL, !wParam, lParam);
    default: return call(message, wParam, lParam);
    }
}

} // namespace kvb::ide
