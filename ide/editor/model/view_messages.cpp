// The message interface of a view: the EDIT messages it answers and its private text messages. Messages about the
// window itself (scrolling, popups, the caret, painting) belong to the text area.
#include "ide/editor/model/edit_view.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/model/view_window.h"

#include <algorithm>
#include <climits>

namespace kvb::ide {

namespace {

/// Copies at most size - 1 units and a terminator; answers the units copied, or the whole length without a buffer. A
/// size that is not a positive 32-bit count (0, negative, 0x80000000) writes nothing and answers the length too.
LRESULT CopyOut(const wchar_t* text, int length, WPARAM size, LPARAM buffer)
{
    const int room = static_cast<int>(size);
    if (room <= 0 || !buffer) return length;
    // One unit is kept for the terminator: 5 units into a buffer of 4 copy 3, end at out[3] and
    // answer 3.
    int copied = std::min(length, room - 1);
    wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
    std::copy(text, text + copied, out);
    out[copied] = 0;
    return copied;
}

/// As EM_GETLINE: the buffer's first 16-bit word holds its size; a terminator follows only when there is room.
LRESULT CopyLine(const WString& text, LPARAM buffer)
{
    if (!buffer) return 0;
    wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
    // The size must be read before the copy, which overwrites the same word. With size 4 a line of
    // 10 units fills all 4 and gets no terminator.
    int size = *reinterpret_cast<WORD*>(buffer);
    int length = text.Length();
    int copied = std::min(length, size);
    std::copy(text.Text(), text.Text() + copied, out);
    if (copied < size) out[copied] = 0;
    return copied;
}

/// A 0-based line or offset of a message made 1-based; the largest value stays the largest instead of wrapping, so that
/// it still means "past the end".
int OneBased(LPARAM value)
{
    const int zeroBased = static_cast<int>(value);
    return zeroBased == INT_MAX ? INT_MAX : zeroBased + 1;
}

} // namespace

// Translates between the 0-based lines and offsets of most messages and the view's 1-based ones:
// OneBased on the way in, minus one on the way out. Only the default branch clears handled, so a
// message that is listed but does nothing still counts as answered.
LRESULT EditView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    namespace vm = view_message;
    constexpr int kNoScroll = static_cast<int>(ScrollMode::kNone);
    handled = true;
    int line = static_cast<int>(wParam);
    switch (message) {
    case vm::kSetExecutionLine: SetExecutionLine(OneBased(lParam)); return 0;
    case vm::kSetStackLine: SetStackLine(OneBased(lParam)); return 0;
    case vm::kGetSelection:
    case EM_GETSEL: {
        int anchor = 0, caret = 0;
        GetSel(&anchor, &caret);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = anchor;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = caret;
        // The packed result keeps 16 bits of each offset, so a caret at 70000 comes back as 4464;
        // the two pointers receive the full values.
        return MAKELONG(anchor, caret);
    }
    case vm::kHasSelection: return HasSelection();
    // The cast to short keeps the sign of the low word: 0xFFFF arrives as -1, not 65535.
    case vm::kSetCaret: SetCaret(OneBased(lParam), static_cast<short>(LOWORD(wParam)), HIWORD(wParam)); return 0;
    case vm::kGetSelectedLines: {
        SelRange range = GetSelectionRange();
        int last = range.lastLine;
        if (range.lastColumn == 0 && last > range.firstLine) --last;
        if (lParam) *reinterpret_cast<LONG*>(lParam) = last - 1;
        return range.firstLine - 1;
    }
    case vm::kSetSelection:
    case EM_SETSEL: SetSelectionOffsets(static_cast<int>(wParam), static_cast<int>(lParam), kNoScroll); return 0;
    case vm::kSelectLines: SelectLines(OneBased(wParam), OneBased(lParam)); return 0;
    case vm::kGetSelectedText: {
        // A pure length query returns before the selected text is built.
        if (static_cast<int>(wParam) <= 0 || !lParam) return GetSelectionLength();
        WString text = GetSelectedText();
        return CopyOut(text.Text(), text.Length(), wParam, lParam);
    }
    case vm::kCanRedo: return sheet_.CanUndo(UndoChain::kRedo);
    case vm::kRedo: sheet_.Undo(UndoChain::kRedo); return 0;
    case vm::kSetTabWidth: {
        bool outside = lParam < 1 || lParam > 8;
        SetTabWidth(wParam == 1, static_cast<int>(lParam));
        // The width is handed on in either case; the result only reports whether it lay outside 1
        // to 8.
        return outside;
    }
    case vm::kWalkLines: return lParam ? WalkLines(*reinterpret_cast<LineWalk*>(lParam), static_cast<int>(wParam)) : 0;
    case vm::kGetText: {
        int length = 0;
        WString text = GetText(&length);
        return CopyOut(text.Text(), length, wParam, lParam);
    }
    case vm::kGetCaretLine: {
        WString text = CaretLineDisplayText();
        return CopyOut(text.Text(), text.Length(), wParam, lParam);
    }
    case vm::kLineFromOffset:
    case EM_LINEFROMCHAR: {
        int offset = static_cast<int>(wParam);
        // Tested before the conversion, because OneBased would turn -1 into 0 and lose its meaning
        // of the caret's line.
        if (offset == -1) return caretLine_ - 1;
        int index = 0;
        return LineFromOffset(OneBased(offset), &index) - 1;
    }
    case vm::kLineIndex:
    case EM_LINEINDEX: {
        int start = LineStartOffset(line == -1 ? caretLine_ : OneBased(line));
        return start < 0 ? -1 : start - 1;
    }
    case vm::kGetLineCount:
    case EM_GETLINECOUNT: return lineCount_;
    case vm::kGetLine: {
        // Unlike EM_GETLINE, this message counts lines from 1 and uses 0 for the caret's line: 3
        // here is the line that EM_GETLINE calls 2.
        LineEntry* entry = LineAt(line == 0 ? caretLine_ : line);
        return entry ? CopyLine(entry->GetTextPretty(true), lParam) : 0;
    }
    case EM_GETLINE: {
        LineEntry* entry = LineAt(line == -1 ? caretLine_ : OneBased(line));
        return entry ? CopyLine(entry->GetTextPretty(true), lParam) : 0;
    }
    case vm::kReplaceSelection:
        // The caller picks the scroll mode through wParam, whereas EM_REPLACESEL has a fixed one.
        ReplaceSelection(reinterpret_cast<const wchar_t*>(lParam), true, false, static_cast<int>(wParam));
        return 0;
    case EM_REPLACESEL:
        ReplaceSelection(reinterpret_cast<const wchar_t*>(lParam), true, false, static_cast<int>(ScrollMode::kNearest));
        return 0;
    case EM_LINESCROLL:
        // EM_LINESCROLL carries the line count in lParam and the character count in wParam, hence
        // the swapped order.
        if (ViewWindow* window = Window()) window->ScrollBy(static_cast<int>(lParam), static_cast<int>(wParam));
        return 1;
    case EM_SCROLLCARET:
        if (ViewWindow* window = Window()) window->EnsureCaretVisible(static_cast<int>(ScrollMode::kNearest));
        return 0;
    case EM_GETMODIFY: return sheet_.IsModified();
    case EM_SETMODIFY: sheet_.SetModified(wParam != 0); return 0;
    case EM_LINELENGTH: {
        if (line == -1) {
            SelRange range = GetSelectionRange();
            LineEntry* first = LineAt(range.firstLine);
            LineEntry* last = LineAt(range.lastLine);
            if (!first || !last) return 0;
            // Counts the unselected units on the selection's lines: those before its start plus
            // those after its end. A start at index 2 and an end at index 7 of a 10-unit line give
            // 2 + 10 - 7 = 5.
            return first->IndexOfColumn(range.firstColumn) + last->Length() - last->IndexOfColumn(range.lastColumn);
        }
        LineEntry* entry = line >= 0 && line < lineCount_ ? LineAt(line + 1) : nullptr;
        return entry ? entry->LengthWithBreak() : 0;
    }
    case EM_LIMITTEXT:
        // A code sheet ignores the limit but the message still counts as handled.
        if (!IsCodeSheet()) charLimit_ = static_cast<int>(wParam);
        return 0;
    case EM_CANUNDO: return sheet_.CanUndo(UndoChain::kUndo);
    case EM_UNDO:
    case WM_UNDO: sheet_.Undo(UndoChain::kUndo); return 1;
    case EM_EMPTYUNDOBUFFER: sheet_.ClearUndo(); return 0;
    case EM_GETFIRSTVISIBLELINE: return topLine_ - 1;
    // A stored 0 means that no limit was set.
    case EM_GETLIMITTEXT: return charLimit_ ? charLimit_ : vm::kNoTextLimit;
    case EM_GETRECT:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_SCROLL:
    case EM_SETHANDLE:
    case EM_GETHANDLE:
    case EM_GETTHUMB:
    case EM_FMTLINES:
    case EM_SETTABSTOPS:
    case EM_SETPASSWORDCHAR:
    case EM_SETWORDBREAKPROC:
    case EM_GETWORDBREAKPROC:
    case EM_GETPASSWORDCHAR:
    case EM_SETMARGINS:
    case EM_GETMARGINS:
    case EM_POSFROMCHAR:
    case EM_CHARFROMPOS: return 0;
    default: handled = false; return 0;
    }
}

// ---- Walking the logical lines ----

bool EditView::PassLogicalLine(LineWalk& walk, int first, int last)
{
    LineKind kind = 0;
    bool anyPrivate = false;
    for (int line = first; line <= last; ++line) {
        LineEntry* entry = LineAt(line);
        if (!entry) return false;
        // The kinds of all physical lines are merged, so a mask matches when any part of a
        // continued line has the wanted kind.
        kind |= entry->GetKindFor(walk.mask);
        anyPrivate |= entry->isPrivate_;
    }
    // A line that the mask filters out answers true, which keeps the walk going; false would end
    // it.
    if (walk.mask && !(kind & walk.mask)) return true;
    walk.kind = kind;
    walk.firstLine = first;
    walk.lastLine = last;
    // Without private lines the text is lent straight from the line storage as one span, so
    // nothing is copied. This relies on those lines lying in one buffer in order: if the last line
    // starts 40 units after the first and has 12, the length is 52, breaks between them included.
    if (first == last || !anyPrivate) {
        int count = 0;
        walk.text = lines_[first].GetText(&count);
        if (first != last) {
            int lastCount = 0;
            const wchar_t* lastChars = lines_[last].GetText(&lastCount);
            count = static_cast<int>(lastChars - walk.text) + lastCount;
        }
        walk.length = count;
    } else {
        // A private line among several breaks that single span, so the pieces are copied into
        // walk.joined with breaks between them. The text then lasts only until the builder is next
        // refilled, and a callback that keeps it must copy it.
        walk.joined.Free();
        for (int line = first; line <= last; ++line) {
            int count = 0;
            const wchar_t* chars = lines_[line].GetText(&count);
            if (line > first) walk.joined.Add(L"\r\n");
            walk.joined.AddText(chars, count);
        }
        walk.text = walk.joined.Text();
        walk.length = walk.joined.Length();
    }
    return walk.callback(walk);
}

// Passes logical lines, each with its continuation lines, to the callback. A start of 0 goes down
// through the whole view, -n goes down through the first n lines, and a positive start goes up
// from the caret's line to that line. Answers false when the callback stops the walk or a line
// cannot be had.
bool EditView::WalkLines(LineWalk& walk, int start)
{
    if (!walk.callback || !lines_) return false;
    walk.caretLine = caretLine_;
    walk.forward = start <= 0;
    // Paired with the release at the end, so the loops below leave by break; a return inside them
    // would skip it.
    HoldLanguage(true);
    bool finished = true;
    if (start <= 0) {
        int count = start == 0 ? lineCount_ : std::min(-start, lineCount_);
        for (int line = 1; line <= count;) {
            int last = line;
            for (LineEntry* entry; last < lineCount_ && (entry = LineAt(last)) && entry->EndsWithContinuation();)
                ++last;
            if (!LineAt(last) || !PassLogicalLine(walk, line, last)) {
                finished = false;
                break;
            }
            line = last + 1;
        }
    } else {
        int first = 0, last = 0;
        LogicalLineRange(std::min(caretLine_, lineCount_), &first, &last);
        // A logical line that begins above start is not passed, even if its later lines lie below
        // it.
        while (lineCount_ > 0 && first >= start) {
            if (!PassLogicalLine(walk, first, last)) {
                finished = false;
                break;
            }
            if (first <= 1) break;
            last = first - 1;
            first = last;
            while (first > 1) {
                LineEntry* above = LineAt(first - 1);
                if (!above || !above->EndsWithContinuation()) break;
                --first;
            }
        }
    }
    HoldLanguage(false);
    return finished;
}

// ---- Exit targets ----

namespace {

// The state of one upward walk; depth counts blocks whose end was met but whose opening line was
// not yet reached.
struct ExitWalk {
    WStringBuilder* out;
    int depth = 0;
};

// Null stands for a block that has no entry in the list of exit targets.
const wchar_t* ExitKeyword(LineKind statement)
{
    switch (statement) {
    case line_kind::kDoLoop: return L"Do G\r\n";
    case line_kind::kForNext: return L"For G\r\n";
    case line_kind::kWhile: return L"While G\r\n";
    case line_kind::kFunction: return L"Function G\r\n";
    case line_kind::kProperty: return L"Property G\r\n";
    case line_kind::kSub: return L"Sub G\r\n";
    default: return nullptr;
    }
}

// Finds the blocks still open around the caret by reading upwards. A closing line belongs to a
// block that ended before the caret, so its opener must not be listed: meeting Loop, Do and then
// For moves depth to 1 and back to 0, and adds only the For entry. Blocks are matched by count,
// not by kind.
bool OnExitLine(LineWalk& walk)
{
    ExitWalk& state = *static_cast<ExitWalk*>(walk.context);
    if (walk.kind & line_kind::kClosesBlock) {
        ++state.depth;
    } else if (walk.kind & line_kind::kOpensBlock) {
        if (state.depth > 0)
            --state.depth;
        else if (const wchar_t* keyword = ExitKeyword(line_kind::StatementOf(walk.kind)))
            state.out->Add(keyword);
    }
    return true;
}

} // namespace

void AppendExitTargets(WStringBuilder& out, EditView& view, int procedureLine)
{
    // A line of 0 or less must not reach WalkLines, which would take it as a request to walk
    // downwards.
    if (procedureLine <= 0) return;
    out.Add(L"All G\r\n");
    ExitWalk state{&out};
    LineWalk walk;
    walk.Init(&state, OnExitLine, 0);
    // The walk runs to its end within this call, so the state and the walk can live on the stack.
    // Targets are added from the innermost block outwards.
    view.WalkLines(walk, procedureLine);
}

} // namespace kvb::ide
