// The keyboard and the clipboard in a text area: moving the caret, typing, Tab and Shift+Tab, Backspace and Delete,
// Enter with indentation and automatic block ends, cut, copy, paste and undo. Every change goes through the view's
// one editing primitive, so undo and the frame's notifications follow from there.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/text/char_class.h"
#include "ide/editor/textarea/block_ends.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/window/pending_update.h"

#include <algorithm>

namespace kvb::ide {

namespace {

/// The display width of a text's leading blanks.
int LeadingWidth(const WString& text, int tab) { return text.DisplayWidth(tab, text.FindNonBlankOrEnd()); }

// A line of nothing but blanks comes back whole.
WString LeadingBlanks(const WString& text) { return text.Left(text.FindNonBlankOrEnd()); }

/// Tabs become spaces up to the next stop, as the view's tab setting asks.
WString SpacesForTabs(WString text, bool asSpaces, int tab)
{
    if (asSpaces) text.ExpandTabs(tab, text.Length());
    return text;
}

} // namespace

// True means that the caller must stop: the text is read-only and the user has heard the beep.
// Call it before the first edit, and only for a real attempt to change something, since asking is
// audible.
bool TextArea::RefuseChange()
{
    if (!IsReadOnly()) return false;
    MessageBeep(MB_ICONHAND);
    return true;
}

// True means the key is used up; false leaves it to the caller. An open completion window gets
// each key first and may keep it. Changes are refused per key, so moving and copying still work in
// read-only text.
bool TextArea::OnKeyDown(UINT key)
{
    if (!view_) return false;
    if (completionWindow_ && HandleCompletionKey(key)) return true;
    const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    EditView& view = *view_;
    switch (key) {
    case VK_RETURN:
        if (RefuseChange()) return true;
        NewLine(ctrl);
        return true;
    case VK_PRIOR:
    case VK_NEXT: {
        if (ctrl) return false;
        // This has to run before the caret moves: AlignTypedBlockLine works only while the caret
        // is still on the edited line. It may also delete the line below, so the move then counts
        // lines in the corrected text.
        LeaveTypedLine();
        // One row of the old page stays in sight: with 30 visible rows the step is 29 lines. A
        // very low window still moves by one.
        const int page = std::max(1, VisibleRows() - 1);
        const int lines = key == VK_PRIOR ? -page : page;
        ScrollBy(lines, 0);
        view.MoveCaretLines(lines, shift);
        return true;
    }
    case VK_END: {
        if (ctrl) {
            LeaveTypedLine();
            view.MoveCaret(view.LineCount() + 1, 0, shift, false, 1);
            return true;
        }
        const SelRange range = view.GetSelectionRange();
        int line = range.lastLine;
        if (range.IsNonEmpty() && range.lastColumn == 0 && range.lastLine > range.firstLine) --line;
        view.MoveCaret(line, LineDisplayWidth(view, line), shift, false, 1);
        return true;
    }
    case VK_HOME: {
        if (ctrl) {
            LeaveTypedLine();
            view.MoveCaret(1, 0, shift, false, 1);
            return true;
        }
        const SelRange range = view.GetSelectionRange();
        const WString text = LineTextOf(view, range.firstLine);
        const int firstText = LeadingWidth(text, view.TabWidth());
        // Home alternates between the first text and column 0. On a line indented by 4, it goes
        // from column 9 to 4, then to 0, then to 4 again.
        view.MoveCaret(range.firstLine, range.firstColumn == firstText ? 0 : firstText, shift, false, 1);
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT: view.MoveCaretChars(key == VK_LEFT ? -1 : 1, shift, ctrl, 1); return true;
    case VK_UP:
    case VK_DOWN:
        if (ctrl) {
            ScrollBy(key == VK_UP ? -1 : 1, 0);
        } else {
            LeaveTypedLine();
            view.MoveCaretLines(key == VK_UP ? -1 : 1, shift);
        }
        return true;
    case VK_INSERT:
        if (ctrl)
            SendMessageW(hwnd_, WM_COPY, 0, 0);
        else if (shift)
            SendMessageW(hwnd_, WM_PASTE, 0, 0);
        else {
            // TypeChar reads this flag to choose between inserting and overwriting; an existing
            // caret is created anew after the switch.
            insertMode_ = !insertMode_;
            if (caretCreated_) CreateCaret(false);
        }
        return true;
    case VK_DELETE:
        if (ctrl)
            SendMessageW(hwnd_, WM_CLEAR, 0, 0);
        else if (shift)
            SendMessageW(hwnd_, WM_CUT, 0, 0);
        else
            DeleteChar(false, false);
        return true;
    case VK_BACK: DeleteChar(true, ctrl); return true;
    default: return false;
    }
}

void TextArea::DeleteChar(bool backspace, bool byWord)
{
    if (RefuseChange()) return;
    EditView& view = *view_;
    // Ctrl+Backspace selects back over a word first. If that selects nothing, the single-character
    // path below still runs.
    if (byWord) view.MoveCaretChars(-1, true, true, 0);
    if (!view.HasSelection()) {
        const int column = view.CaretColumn();
        const int line = view.CaretLine();
        const int tab = view.TabWidth();
        const WString text = LineTextOf(view, line);
        // Within the indentation, Backspace goes back to the previous tab stop. With tabs of 4,
        // column 7 gives 7 - (6 % 4 + 1) = 4, and column 8 also gives 4. The caret must stand
        // exactly at the end of the leading blanks; elsewhere one character goes.
        if (backspace && column > 0 && column == LeadingWidth(text, tab))
            view.MoveCaret(line, column - ((column - 1) % tab + 1), true, false, 0);
        else
            view.MoveCaretChars(backspace ? -1 : 1, true, false, 0);
    }
    if (view.HasSelection()) view.ReplaceSelection(nullptr, false, false, 1);
    FollowTyping();
}

// The order matters: bytes are joined into a character before anything tests it, and a pre-typed
// word gives way before the new character changes the line. A character that AcceptCompletionFor
// takes is not typed again.
void TextArea::OnChar(wchar_t character)
{
    if (!view_) return;
    if (!IsWindowUnicode(hwnd_) && !JoinDoubleByte(character)) return;
    // Enter and Backspace also arrive here as control characters after OnKeyDown has acted on
    // them, and Ctrl+Backspace arrives as 127. Only Tab goes through as text.
    if ((character < L' ' && character != L'\t') || character == 127) return;
    if (RefuseChange()) return;
    GiveWayToTypedWord(character);
    if (AcceptCompletionFor(character)) return;
    TypeChar(character);
    OfferCompletionAfter(character);
}

bool TextArea::JoinDoubleByte(wchar_t& character) const
{
    // A window that is not Unicode gets ANSI bytes: a lead byte comes in the high byte, or with its trail byte in
    // the next WM_CHAR.
    char bytes[2] = {static_cast<char>(LOBYTE(character)), 0};
    int count = 1;
    if (HIBYTE(character) && IsDBCSLeadByte(HIBYTE(character))) {
        bytes[0] = static_cast<char>(HIBYTE(character));
        bytes[1] = static_cast<char>(LOBYTE(character));
        count = 2;
    } else if (IsDBCSLeadByte(LOBYTE(character))) {
        MSG trail;
        // The trail byte is taken out of the queue here, or it would come back as a character of
        // its own. If none is waiting, the lead byte is dropped.
        if (!PeekMessageW(&trail, hwnd_, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD)) return false;
        bytes[1] = static_cast<char>(LOBYTE(trail.wParam));
        count = 2;
    }
    wchar_t converted = 0;
    // Exactly one UTF-16 unit must result, since the caller types a single wchar_t.
    if (MultiByteToWideChar(CP_ACP, 0, bytes, count, &converted, 1) != 1) return false;
    character = converted;
    return true;
}

void TextArea::TypeChar(wchar_t character)
{
    EditView& view = *view_;
    const int tab = view.TabWidth();
    const int column = view.CaretColumn();
    const int line = view.CaretLine();
    // Overwriting selects the next character, so that the replacement below takes its place. At
    // the line's end there is nothing to overwrite, and selecting on would take in the line break.
    // An existing selection is replaced as it is.
    if (!insertMode_ && character != L'\t' && !view.HasSelection() && column < LineDisplayWidth(view, line))
        view.MoveCaretChars(1, true, false, 0);
    if (character == L'\t' && KeyDown(VK_SHIFT)) {
        if (column == 0) return;
        const WString text = LineTextOf(view, line);
        const int before = text.IndexOfColumn(tab, column);
        const int textEnd = text.DisplayWidth(tab, text.EndWithoutTrailingBlanks(before));
        // Shift+Tab goes back to the previous stop but removes blanks only. With tabs of 4, column
        // 10 aims at 10 - 1 - 1 = 8; if text ends at column 9, it stops at 9. With text right up
        // to the caret, target equals column and nothing happens.
        const int target = std::max(column - ((column - 1) % tab) - 1, textEnd);
        if (target >= column) return;
        view.MoveCaret(line, target, false, false, 0);
        view.MoveCaret(line, column, true, false, 0);
        view.ReplaceSelection(nullptr, false, false, 1);
        return;
    }
    if (character == L'\t' && view.TabAsSpaces()) {
        WString spaces;
        // Fills up to the next stop: with tabs of 4, column 6 gets 2 spaces and column 8 gets 4.
        spaces.Fill(L' ', tab - column % tab);
        view.ReplaceSelection(spaces.Text(), false, false, 1);
        return;
    }
    const wchar_t text[2] = {character, 0};
    view.ReplaceSelection(text, false, false, 1);
}

// ---- Enter ----

int TextArea::IndentForNewLine(WString& indent, bool& continues) const
{
    // Walks upward from the caret's line to the line that sets the indentation and returns its
    // number, or 0 when none does. The caller's indent and continues are reset first, so they are
    // valid on every return.
    EditView& view = *view_;
    const int first = view.GetSelectionRange().firstLine;
    continues = false;
    indent = WString();
    for (int line = first; line >= 1; --line) {
        const WString text = LineTextOf(view, line);
        const LineKind kind = KindOf(view, line);
        // Both tests require bit 0x400 to be clear, so a line that opens and also closes adds no
        // level.
        const bool opensOrClause = (kind & 0x1C00) == 0x800 || (kind & 0x1C00) == 0x1000;
        const bool continuesAbove = line > 1 && EndsWithContinuation(view, line - 1);
        const bool hasText = text.FindNonBlank() >= 0;
        if (hasText && line > 1 && !continuesAbove) {
            // For a line above the caret's the whole line counts; on the caret's own line the text
            // is split at the caret, and both halves matter.
            if (line != first) {
                indent = LeadingBlanks(text);
                if (opensOrClause) indent.Append(L"\t");
                return line;
            }
            const int caretIndex = text.IndexOfColumn(view.TabWidth(), view.CaretColumn());
            WString before = text.Left(caretIndex);
            before.Trim();
            // Enter in front of a procedure header pushes the header down, and it gets no
            // indentation.
            if (before.IsEmpty() && line_kind::IsProcedureHeader(ClassifyLine(text.Text()))) return line;
            const int length = before.Length();
            // A continuation needs a blank before the underscore, so a name ending in one does not
            // count. NewLine then adds no block end, because the statement is not finished.
            if (length >= 2 && before.CharAt(length - 2) == L' ' && before.CharAt(length - 1) == L'_') {
                continues = true;
                continue;
            }
            WString after = text.Mid(caretIndex);
            after.Trim();
            indent = LeadingBlanks(text);
            // The extra level is only for an empty new line. Text carried down from behind the
            // caret keeps the indentation of the line it came from.
            if (after.IsEmpty() && opensOrClause) indent.Append(L"\t");
            return line;
        }
        if (kind & 0x1C00) {
            if (opensOrClause) indent.Assign(L"\t");
            return line;
        }
    }
    return 0;
}

// In an area without a margin, plain Enter runs the line and Ctrl+Enter breaks it. With smart
// editing, the typed line is put right first, then the break and indentation go in, then the block
// end.
void TextArea::NewLine(bool ctrl)
{
    EditView& view = *view_;
    if (noMargin_ && !ctrl) {
        RunPaneLine();
        return;
    }
    if (!SmartEditingOn() || noMargin_) {
        view.ReplaceSelection(L"\r\n", true, false, 1);
        return;
    }
    GiveWayToTypedWord(L'\r');
    const bool aligned = AlignTypedBlockLine();
    // Read after the two corrections above, since both can move the caret.
    const int columnBefore = view.CaretColumn();
    const int lineBefore = view.CaretLine();
    WString indent;
    bool continues = false;
    IndentForNewLine(indent, continues);
    const int tab = view.TabWidth();
    const bool asSpaces = view.TabAsSpaces();
    WString text(L"\r\n");
    text.Append(SpacesForTabs(indent, asSpaces, tab));
    view.ReplaceSelection(text.Text(), true, aligned, 1);

    // At column 0, Enter only pushes the whole line down, so no block was begun. The line
    // comparison makes sure that the break really went in.
    if (!continues && columnBefore != 0 && view.CaretLine() > lineBefore) AddBlockEnd();

    // Blanks that followed the caret would stand between the indentation and the text.
    const int line = view.CaretLine();
    const WString rest = LineTextOf(view, line);
    const int caretIndex = rest.IndexOfColumn(tab, view.CaretColumn());
    // This also clears the indentation that Enter put in when AddBlockEnd has written its own
    // first line at column 0 in front of it.
    int end = caretIndex;
    while (end < rest.Length() && IsBlankChar(rest.CharAt(end))) ++end;
    if (end > caretIndex) {
        view.MoveCaret(line, rest.ColumnOfIndex(tab, end), true, false, 0);
        view.ReplaceSelection(nullptr, true, true, 1);
    }
}

// A closing or middle line typed by hand (Next, Loop, End If, Case, Else...) stands where its block's first line
// stands, as the ones that smart Enter puts in do. When the closer that Enter had already put in stands right below
// it, that one goes: a block is closed once. True when the text changed (an undo step that the Enter joins).
bool TextArea::AlignTypedBlockLine()
{
    EditView& view = *view_;
    const int line = view.CaretLine();
    // Only the line being edited is touched, so merely walking over existing code never reformats
    // it.
    if (view.EditedLine() != line || view.HasSelection() || line > view.LineCount()) return false;
    if (line > 1 && EndsWithContinuation(view, line - 1)) return false;
    const LineKind kind = KindOf(view, line);
    const LineKind role = kind & (line_kind::kOpensBlock | line_kind::kClosesBlock | line_kind::kClause);
    // Exactly one of the roles must be set; a line that closes one block and opens another stays
    // where it is.
    if (role != line_kind::kClosesBlock && role != line_kind::kClause) return false;
    WString indent;
    if (!view.FindBlockIndent(line, kind, indent)) return false;

    const int tab = view.TabWidth();
    const WString text = LineTextOf(view, line);
    const int blanks = text.FindNonBlankOrEnd();
    const int caretIndex = text.IndexOfColumn(tab, view.CaretColumn());
    bool changed = false;
    // Widths are compared, not characters, so a tab and the spaces it equals count as the same
    // indentation.
    if (LeadingWidth(text, tab) != LeadingWidth(indent, tab)) {
        view.MoveCaret(line, 0, false, false, 0);
        view.MoveCaret(line, text.ColumnOfIndex(tab, blanks), true, false, 0);
        view.ReplaceSelection(indent.IsEmpty() ? nullptr : indent.Text(), true, false, 0);
        changed = true;
    }
    if (role == line_kind::kClosesBlock && IsAutomaticCloser(line + 1, kind, indent)) {
        // Selecting from the end of this line to the end of the next takes the line break along
        // with the closer, so no empty line remains.
        view.MoveCaret(line, LineDisplayWidth(view, line), false, false, 0);
        view.MoveCaret(line + 1, LineDisplayWidth(view, line + 1), true, false, 0);
        // Passing changed joins this deletion to the undo step of the indentation change, if there
        // was one.
        view.ReplaceSelection(nullptr, true, changed, 0);
        changed = true;
    }
    if (!changed) return false;
    const WString now = LineTextOf(view, line);
    // Keeps the caret at the same place in the text. With 4 old blanks, 2 new ones and the caret
    // at index 6, it goes to 6 - 4 + 2 = 4. A caret inside the old blanks goes to the end of the
    // new ones.
    const int index = std::max(caretIndex - blanks, 0) + indent.Length();
    view.MoveCaret(line, now.ColumnOfIndex(tab, std::min(index, now.Length())), false, false, 1);
    return true;
}

// The caret is about to leave the line typed into for another one: a closer typed there takes the place of the one
// that Enter put in below it, as when the line is left with Enter. True when the text changed.
bool TextArea::LeaveTypedLine()
{
    if (IsReadOnly() || noMargin_ || !SmartEditingOn()) return false;
    return AlignTypedBlockLine();
}

// A line that holds, at a block's indentation, just the closing statement that smart Enter writes for the block kind.
bool TextArea::IsAutomaticCloser(int line, LineKind kind, const WString& indent) const
{
    EditView& view = *view_;
    if (line > view.LineCount() || KindOf(view, line) != kind) return false;
    const int tab = view.TabWidth();
    WString text = LineTextOf(view, line);
    if (LeadingWidth(text, tab) != LeadingWidth(indent, tab)) return false;
    const bool net = sheet_->GetLanguage() == static_cast<int>(Dialect::kNet);
    WString closer = BlockEndFor(kind & line_kind::kStatementMask & 127, net, WString()).closer;
    if (const int end = closer.FindChar(L'\r'); end >= 0) closer.Truncate(end); // module-level closers end in CR LF
    text.Trim();
    // The whole trimmed line must match, so a closer followed by a comment or anything else the
    // user added is kept.
    return EqualsNoCase(text.Text(), closer.Text());
}

// Expects the caret on the line that Enter has just made, below the block's first line. It writes
// the closer beneath, then returns to the body and fills in its first line, leaving the caret
// there.
void TextArea::AddBlockEnd()
{
    EditView& view = *view_;
    const int caretLine = view.CaretLine();
    // A first line spread over continuation lines is found by its beginning, which carries the
    // line kind and the indentation.
    const int header = LogicalFirstLine(view, caretLine - 1);
    const LineKind kind = KindOf(view, header);
    if ((kind & 0xC00) != 0x800) return;
    const int k = kind & 0x7FF;
    const int tab = view.TabWidth();
    const WString headerText = LineTextOf(view, header);
    const WString blanks = LeadingBlanks(headerText);
    if (!IsBlockOpen(caretLine, LeadingWidth(headerText, tab), k)) return;

    const bool net = sheet_->GetLanguage() == static_cast<int>(Dialect::kNet);
    const WString afterCaret =
        LineTextOf(view, caretLine).Mid(LineTextOf(view, caretLine).IndexOfColumn(tab, view.CaretColumn()));
    const BlockEnd end = BlockEndFor(k, net, view.LogicalLineText(header));
    WString block(end.extra.Text());
    block.Append(L"\r\n!");
    block.Append(end.closer.Text());
    // Text that stood behind the caret moves to a line of its own below the closer, instead of
    // being joined to it.
    if (afterCaret.FindNonBlank() >= 0) block.Append(L"\r\n!");
    // Each "!" marks where the indentation of the block's first line belongs. With 4 blanks there,
    // "\r\n!" becomes a line break and 4 blanks.
    block.Replace(L"!", blanks.Text());
    view.ReplaceSelection(SpacesForTabs(block, view.TabAsSpaces(), tab).Text(), true, true, 1);

    view.MoveCaret(caretLine + end.caretLinesDown, 0, false, false, 1);
    WString first = blanks;
    first.Append(end.firstLine.Text());
    const WString indented = SpacesForTabs(first, view.TabAsSpaces(), tab);
    view.ReplaceSelection(indented.Text(), true, true, 1);
    WString word = end.firstLine;
    word.Trim();
    // Remembers where the ready-made word stands, for GiveWayToTypedWord. A first line of blanks
    // only leaves nothing to remember.
    if (!word.IsEmpty()) preTyped_ = {view.CaretLine(), indented.Length() - end.firstLine.Length(), end.firstLine};
}

// "Case " stands ready after Enter on a Select Case line; a user who types "Case" there anyway gets it once. The
// typed word is the one kept, as typed, so that one undo takes back only what the user typed.
void TextArea::GiveWayToTypedWord(wchar_t character)
{
    if (!preTyped_.line) return;
    EditView& view = *view_;
    const int line = view.CaretLine();
    const WString text = LineTextOf(view, line);
    const int typedFrom = preTyped_.index + preTyped_.word.Length();
    const int caretIndex = text.IndexOfColumn(view.TabWidth(), view.CaretColumn());
    // The record holds only while the caret stays behind the untouched word on the same line;
    // otherwise it is forgotten, so that later typing cannot delete unrelated text.
    if (line != preTyped_.line || view.HasSelection() || caretIndex < typedFrom ||
        !text.Mid(preTyped_.index, preTyped_.word.Length()).Equals(preTyped_.word.Text())) {
        preTyped_ = {};
        return;
    }
    WString word = preTyped_.word;
    word.Trim();
    const WString typed = text.Mid(typedFrom, caretIndex - typedFrom);
    // Called before the character goes in, so typed lacks it. After "Case" a further letter keeps
    // the record for now; at the next call typed is longer than the word and the record is
    // dropped.
    if (typed.Length() < word.Length() || IdentCharClass::IsIdentifierChar(character)) {
        // Still typing: the typed text may yet become the word, or has already become something else.
        if (typed.Length() > word.Length() || typed.ComparePrefixNoCase(word.Text()) != 0) preTyped_ = {};
        return;
    }
    const bool same = EqualsNoCase(typed.Text(), word.Text());
    // Copied out because the reset on the next line wipes it.
    const int index = preTyped_.index;
    preTyped_ = {};
    if (!same) return;
    const int tab = view.TabWidth();
    // With "Case " ready at index 4, typedFrom is 9; after the user types "Case" the caret is at
    // 13. Indexes 4 to 9 are deleted, the typed word moves to 4, and the caret goes to 13 - 5 = 8.
    view.MoveCaret(line, text.ColumnOfIndex(tab, index), false, false, 0);
    view.MoveCaret(line, text.ColumnOfIndex(tab, typedFrom), true, false, 0);
    view.ReplaceSelection(nullptr, false, false, 1);
    const WString now = LineTextOf(view, line);
    view.MoveCaret(line, now.ColumnOfIndex(tab, caretIndex - (typedFrom - index)), false, false, 1);
}

// Tells whether a block begun above line still lacks its end, by matching openers and closers from
// line downward. Here width is the indentation of the block's first line and k its kind without
// bit 0x800.
bool TextArea::IsBlockOpen(int line, int width, int k) const
{
    EditView& view = *view_;
    const int low = k & 0xFF;
    if (low >= 22 && low <= 26) return false;
    const int lineCount = view.LineCount();
    // For a procedure, the next procedure-level line decides: another header, or none at all,
    // means that the end is missing.
    if (k & line_kind::kProcedureLevel) {
        for (int at = line; at <= lineCount; ++at) {
            const LineKind kind = KindOf(view, at);
            if (kind == 0 || !(kind & line_kind::kProcedureLevel)) continue;
            return line_kind::IsProcedureHeader(kind);
        }
        return true;
    }
    constexpr int kDepth = 20;
    // Holds the openers still waiting for a closer, ours at the bottom. Depth is at least 1 at the
    // start of each pass, because reaching 0 returns, so the pop below cannot underflow.
    int stack[kDepth] = {k & 0x37FF};
    int depth = 1;
    for (int at = line; at <= lineCount; ++at) {
        const LineKind kind = KindOf(view, at);
        const int blockBits = kind & 0xC00;
        if (blockBits == 0x800) {
            // A procedure that starts before our closer shows that the closer is missing. A full
            // stack also counts as open, before anything is written past its end.
            if ((kind & line_kind::kProcedureLevel) || depth == kDepth) return true;
            stack[depth++] = kind & 0x37FF;
        } else if (blockBits == 0x400) {
            const int popped = stack[--depth];
            // The mask drops 0x800 and 0x400, the bits that tell an opener from its closer. A
            // closer of another kind means that some block in between is not closed.
            if ((kind & 0x33FF) != (popped & 0x33FF)) return true;
            // A matching closer at another indentation is taken to belong to an outer block. For a
            // new block at width 4, a closer at width 0 leaves it open and one at width 4 closes
            // it.
            if (depth == 0) return LeadingWidth(LineTextOf(view, at), view.TabWidth()) != width;
        }
    }
    return true;
}

void TextArea::RunPaneLine()
{
    EditView& view = *view_;
    const SelRange range = view.GetSelectionRange();
    int line = view.CaretLine();
    if (range.lastLine > view.LineCount()) {
        // Enter on the empty last line: the line break that the text would otherwise lack comes first.
        view.MoveCaret(range.lastLine, 0, false, false, 0);
        view.ReplaceSelection(L"\r\n", true, false, 1);
    }
    line = std::min(line, std::max(1, view.LineCount()));
    view.MoveCaret(line, 0, false, false, 1);
    // Nothing is evaluated here: the request goes to the sheet's host, and without a sheet it has
    // no effect.
    RequestUpdate(GetDlgCtrlID(hwnd_) == kImmediatePaneId ? PendingUpdate::ImmediateLine : PendingUpdate::WatchPane);
}

// ---- Clipboard and undo ----

void TextArea::Copy(bool cut)
{
    // Without a selection the caret's line is copied, and a cut then deletes nothing. The deletion
    // comes only after the clipboard has taken the text, so a failure there loses nothing.
    if (!view_) return;
    EditView& view = *view_;
    const bool selection = view.HasSelection();
    const WString text = selection ? view.GetSelectedText() : view.CaretLineText();
    if (!WindowRef(hwnd_).SetClipboardText(text.Text(), text.Length())) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    if (!cut || !selection) return;
    // Asked only after copying, so a cut in read-only text still fills the clipboard and then
    // beeps.
    if (RefuseChange()) return;
    view.ReplaceSelection(nullptr, true, false, 1);
}

void TextArea::Paste()
{
    if (!view_ || RefuseChange()) return;
    WString text;
    // An empty or unreadable clipboard leaves the selection alone, instead of replacing it with
    // nothing.
    if (!WindowRef(hwnd_).GetClipboardText(text) || text.IsEmpty()) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    view_->ReplaceSelection(text.Text(), true, false, 3);
}

void TextArea::Clear()
{
    if (!view_ || RefuseChange()) return;
    // Unlike the plain Delete key, this removes no character when nothing is selected.
    if (view_->HasSelection()) view_->ReplaceSelection(nullptr, true, false, 1);
}

} // namespace kvb::ide
