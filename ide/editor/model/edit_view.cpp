// The view's text storage: one string as loaded, a lazily built line index over it, private copies of edited lines,
// and the two structural edits that keep every line-numbered state in step.
#include "ide/editor/model/edit_view.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/model/view_window.h"
#include "ide/frame/window/pending_update.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <new>
#include <string>
#include <utility>

namespace kvb::ide {

namespace {

// headerState_ holds one of these two values or else the number of the first procedure's line. The
// edits therefore test for >= 0 before they compare line numbers with it.
constexpr int kHeaderUnknown = -1;
// Set while GetHeaderEndLine runs, so that a nested call returns the stored line instead of
// starting the scan again.
constexpr int kHeaderComputing = -2;
/// The view's language is not being held for a walk.
constexpr int kNoHeldLanguage = -2;

constexpr std::uint32_t Bits(PendingUpdate update) { return static_cast<std::uint32_t>(update); }

} // namespace

EditView::EditView(SheetHost& host, Sheet& sheet) : host_(host), sheet_(sheet)
{
    // The width must be set before SetText, which already places the caret.
    tabWidth_ = std::clamp(host.TabWidth(), 1, 8);
    tabAsSpaces_ = host.TabAsSpaces();
    SetText(nullptr);
}

EditView::~EditView() { FreeEntries(); }

ViewWindow* EditView::Window() const { return sheet_.Window(); }

bool EditView::IsCodeSheet() const { return sheet_.IsCodeSheet(); }

// The line counts keep their old values, so the caller has to set them before the index is used
// again.
void EditView::FreeEntries()
{
    delete[] lines_;
    lines_ = nullptr;
    capacity_ = 0;
}

void EditView::ResetEntry(LineEntry& entry)
{
    // The entry is left without a start and without its own text; a caller that goes on using it
    // must supply one of them.
    entry.owner_ = this;
    entry.privateText_.Free();
    entry.privateLength_ = 0;
    entry.start_ = nullptr;
    entry.isPrivate_ = false;
    entry.breakpoint_ = false;
    entry.kind_ = line_kind::kUnclassified;
}

void EditView::MakeEmptyPrivate(LineEntry& entry, const wchar_t* start)
{
    ResetEntry(entry);
    // The place in the loaded text is kept although the line has a text of its own, because the
    // index still reads the start of the entry behind the last built line.
    entry.start_ = start;
    entry.isPrivate_ = true;
    // Zero means classified as nothing special, which differs from not yet classified.
    entry.kind_ = 0;
    hasPrivateLines_ = true;
}

void EditView::SetText(const wchar_t* text, int count)
{
    // A running composition refers to the old lines, so it is cancelled before they are freed.
    if (ViewWindow* window = Window()) window->CancelComposition();
    sheet_.DropWithEvents();
    sheet_.SetHeaderEndLine(0);

    FreeEntries();
    // Index 0 is not used for a line, and one entry beyond the capacity is needed for the line
    // that follows the last built one. GrowLines keeps the same layout.
    lines_ = new (std::nothrow) LineEntry[kIndexStep + 1];
    // When there is no memory lines_ stays null, which IndexLinesTo and ReplaceSelection test for.
    capacity_ = lines_ ? kIndexStep - 1 : 0;
    hasPrivateLines_ = false;
    textLength_ = lineCount_ = indexedCount_ = textLineCount_ = 0;
    caretLine_ = anchorLine_ = 1;
    caretColumn_ = anchorColumn_ = caretOffset_ = anchorOffset_ = 0;
    topLine_ = 1;
    leftColumn_ = 0;
    editedLine_ = 0;
    editedKind_ = line_kind::kUnclassified;
    execFirst_ = execLast_ = stackFirst_ = stackLast_ = 0;
    std::fill(std::begin(braceLines_), std::end(braceLines_), 0);
    headerState_ = kHeaderUnknown;
    breakpointCount_ = 0;

    if (count < 0) count = ide::TextLength(text);
    bool endsWithBreak = count >= 2 && text[count - 2] == L'\r' && text[count - 1] == L'\n';
    // A stored text that is not empty ends in CR LF, so counting breaks counts lines. "a", CR, LF,
    // "b" has 4 units and is stored with 6, as two lines; the flag lets GetTextAsLoaded take the
    // added break off again.
    addedFinalBreak_ = count > 0 && !endsWithBreak;
    int stored = count + (addedFinalBreak_ ? 2 : 0);
    text_.Free();
    textChars_ = 0;
    if (stored > 0) {
        // A failed allocation leaves textChars_ at 0, and the view continues with an empty text.
        if (wchar_t* buffer = WString::AllocateBuffer(stored)) {
            std::copy(text, text + count, buffer);
            if (addedFinalBreak_) buffer[count] = L'\r', buffer[count + 1] = L'\n';
            buffer[stored] = 0;
            text_.Attach(buffer);
            textChars_ = stored;
        }
    }
    if (!textChars_) addedFinalBreak_ = false;
    textLineCount_ = line_text::CountBreaks(text_.Get(), textChars_);
    textLength_ = textChars_;
    lineCount_ = textLineCount_;
    // Just the first entry is prepared, and indexedCount_ remains 0. The rule IndexLinesTo builds
    // on holds from here: the entry at indexedCount_ + 1 already knows its start.
    if (lines_) {
        if (lineCount_ > 0) {
            ResetEntry(lines_[1]);
            lines_[1].start_ = text_.Get();
        } else {
            MakeEmptyPrivate(lines_[1], nullptr);
        }
    }

    // Replacing the text makes the undo records useless, except when the replacement is itself
    // part of an undo.
    if (!sheet_.IsUndoing()) sheet_.ClearUndo();
    if (IsCodeSheet()) {
        sheet_.DropDeclarations();
        sheet_.DropDirectives();
    }
    if (ViewWindow* window = Window()) window->InvalidateAll();
    MoveCaret(1, 0, false, false, static_cast<int>(ScrollMode::kNearest));
    if (ViewWindow* window = Window()) window->UpdateScrollRanges(true);
}

WString EditView::GetText(int* count) const
{
    // As long as no line has a text of its own, the loaded string is still the whole text.
    if (!hasPrivateLines_) {
        if (count) *count = textChars_;
        return line_text::MakeString(text_.Get(), textChars_);
    }
    std::wstring whole;
    whole.reserve(textLength_);
    for (int line = 1; line <= std::min(indexedCount_, lineCount_); ++line) {
        int length = 0;
        const wchar_t* chars = lines_[line].GetText(&length);
        whole.append(chars, length);
        whole.append(L"\r\n");
    }
    // The unbuilt rest of the text string follows the built lines unchanged.
    if (indexedCount_ < lineCount_ && lines_[indexedCount_ + 1].start_) {
        // The first entry behind the built lines knows where the rest begins, so the lines need
        // not be indexed just to be read.
        const wchar_t* rest = lines_[indexedCount_ + 1].start_;
        whole.append(rest, text_.Get() + textChars_ - rest);
    }
    if (count) *count = static_cast<int>(whole.size());
    return line_text::MakeString(whole);
}

WString EditView::GetTextAsLoaded(int* count) const
{
    int length = 0;
    WString text = GetText(&length);
    // The break is taken off only if the text still ends in one; edits may have removed it since
    // loading.
    if (addedFinalBreak_ && length >= 2 && text.Get()[length - 2] == L'\r' && text.Get()[length - 1] == L'\n') {
        length -= 2;
        text = line_text::MakeString(text.Get(), length);
    }
    if (count) *count = length;
    return text;
}

bool EditView::GrowLines(int line)
{
    int capacity = std::max(capacity_, 1);
    // Doubling from 31 keeps every run of built lines ending one below a multiple of 32.
    while (capacity <= line) capacity = capacity * 2 + 1;
    // Two more than the capacity: one for the unused index 0 and one for the entry behind the last
    // line. On failure the old array stays in use; on success, pointers obtained earlier from
    // LineAt are no longer valid.
    LineEntry* grown = new (std::nothrow) LineEntry[capacity + 2];
    if (!grown) return false;
    // The entry at indexedCount_ + 1 must come along, since it holds the start from which indexing
    // goes on.
    for (int i = 0; i <= indexedCount_ + 1 && i <= capacity_ + 1; ++i) grown[i] = std::move(lines_[i]);
    delete[] lines_;
    lines_ = grown;
    capacity_ = capacity;
    return true;
}

bool EditView::IndexLinesTo(int line)
{
    if (!lines_) return false;
    if (line > capacity_ && !GrowLines(line)) return false;
    // Nothing to do for a built line, nor once the loaded text is used up: lines inserted later
    // are built entries from the start.
    if (line <= indexedCount_ || indexedCount_ >= textLineCount_) return true;

    int end = std::min({line | (kIndexStep - 1), capacity_, textLineCount_});
    const wchar_t* textEnd = text_.Get() + textChars_;
    for (int n = indexedCount_ + 1; n <= end; ++n) {
        const wchar_t* lineBreak = line_text::FindBreak(lines_[n].start_, textEnd);
        LineEntry& next = lines_[n + 1];
        ResetEntry(next);
        // The two units of the break are skipped; behind the last line the start is the end of the
        // text.
        next.start_ = lineBreak < textEnd ? lineBreak + 2 : textEnd;
    }
    indexedCount_ = end;
    // When the whole text is indexed, the entry behind it becomes the empty last line on which the
    // caret can stand. Its start is read before the call resets the entry.
    if (indexedCount_ == textLineCount_) MakeEmptyPrivate(lines_[end + 1], lines_[end + 1].start_);
    return true;
}

LineEntry* EditView::LineAt(int line)
{
    // lineCount_ + 1 is allowed because it is the empty line behind the text. The pointer is good
    // until lines are next inserted, deleted or moved to a larger array.
    if (line < 1 || line > lineCount_ + 1 || !IndexLinesTo(line)) return nullptr;
    return &lines_[line];
}

// ---- Structural edits ----

namespace {

/// A line number at or after `first` moves down by `count`.
void ShiftDown(int& line, int first, int count)
{
    // A value of 0 means that nothing is marked. It is not moved, because InsertLines demands a
    // `first` of at least 1.
    if (line >= first) line += count;
}

/// A line number inside first..last becomes 0; after it, it moves up.
void ShiftUp(int& line, int first, int last)
{
    if (line >= first && line <= last)
        line = 0;
    else if (line > last)
        line -= last - first + 1;
}

} // namespace

bool EditView::InsertLines(int first, int last)
{
    if (first > last || first < 1 || !IndexLinesTo(first - 1)) return false;
    int count = last - first + 1;
    // The array grows before any number is shifted, so a failure leaves the view as it was.
    if (indexedCount_ + count > capacity_ && !GrowLines(indexedCount_ + count)) return false;

    ShiftDown(editedLine_, first, count);
    ShiftDown(execFirst_, first, count);
    ShiftDown(execLast_, first, count);
    ShiftDown(stackFirst_, first, count);
    ShiftDown(stackLast_, first, count);
    // The count of loaded lines moves like a line number: with 10 of them, two lines inserted at 4
    // make it 12, while two inserted at 11 leave it at 10.
    ShiftDown(textLineCount_, first, count);
    ShiftDown(anchorLine_, first, count);
    ShiftDown(caretLine_, first, count);
    // Offsets counted in the old text no longer hold; line and column are what carry the positions
    // over the edit.
    caretOffset_ = anchorOffset_ = 0;

    // The range includes the entry behind the last built line. It is moved from the back because
    // source and target overlap.
    std::move_backward(lines_ + first, lines_ + indexedCount_ + 2, lines_ + indexedCount_ + 2 + count);
    const wchar_t* following = lines_[first + count].start_;
    for (int n = first; n < first + count; ++n) MakeEmptyPrivate(lines_[n], following);
    indexedCount_ += count;
    lineCount_ += count;
    // An empty line adds nothing but its CR LF.
    textLength_ += 2 * count;

    if (ViewWindow* window = Window()) window->ScrollRowsFrom(first, count);
    return true;
}

bool EditView::DeleteLines(int first, int last)
{
    // The empty line behind the text cannot be deleted. Indexing up to `last` first means that
    // real entries are moved below.
    if (first > last || first < 1 || last > lineCount_ || !IndexLinesTo(last)) return false;
    int count = last - first + 1;
    // The line above gets its own copy of its text while the entry behind it is still the old one.
    if (first > 1) lines_[first - 1].MakePrivate();
    // Without this GetText would go on returning the loaded string, deleted lines included.
    hasPrivateLines_ = true;
    // Commit and highlight removal work with the old numbers and must come before the shifts
    // below.
    if (editedLine_ >= first && editedLine_ <= last) CommitEditedLine();
    ClearExecutionLineIn(first, last);

    ShiftUp(editedLine_, first, last);
    ShiftUp(execFirst_, first, last);
    ShiftUp(execLast_, first, last);
    ShiftUp(stackFirst_, first, last);
    ShiftUp(stackLast_, first, last);
    // A stack mark that lost either end is dropped as a whole.
    if (!stackFirst_ || !stackLast_) stackFirst_ = stackLast_ = 0;
    // If the last loaded line is among those deleted, the count becomes 0. That stops further
    // indexing, which is right, because every loaded line up to `last` has been built by then.
    ShiftUp(textLineCount_, first, last);
    for (int* line : {&anchorLine_, &caretLine_}) {
        int* column = line == &anchorLine_ ? &anchorColumn_ : &caretColumn_;
        // Unlike the marks, caret and anchor need a real line: inside the deleted range they go to
        // the start of its first line.
        if (*line == 0 || (*line >= first && *line <= last))
            *line = first, *column = 0;
        else if (*line > last)
            *line -= count;
    }
    caretOffset_ = anchorOffset_ = 0;

    // Length, breakpoint and kind are read off the entries before the move overwrites them.
    for (int n = first; n <= last; ++n) {
        LineEntry& entry = lines_[n];
        NotifyKindChange(entry, entry.kind_);
        textLength_ -= entry.LengthWithBreak();
        if (entry.breakpoint_) --breakpointCount_;
    }
    std::move(lines_ + last + 1, lines_ + indexedCount_ + 2, lines_ + first);
    // The slots left over at the end still hold moved-from entries and are reset for later use.
    for (int n = indexedCount_ + 2 - count; n <= indexedCount_ + 1; ++n) ResetEntry(lines_[n]);
    lineCount_ -= count;
    indexedCount_ -= count;

    if (ViewWindow* window = Window()) window->ScrollRowsFrom(first, -count);
    return true;
}

// ---- The editing primitive ----

namespace {

// Points into the text that was split and owns nothing, so that text must outlive the parts.
struct LinePart {
    const wchar_t* text;
    int length;
};

/// The parts of a text between its CR LF pairs.
std::vector<LinePart> SplitAtBreaks(const wchar_t* text, int length)
{
    std::vector<LinePart> parts;
    const wchar_t* end = text + length;
    const wchar_t* from = text;
    for (;;) {
        const wchar_t* lineBreak = line_text::FindBreak(from, end);
        // There is at least one part, even for an empty text, and a text that ends in a break
        // gives an empty last part. The number of breaks is thus the number of parts less one.
        parts.push_back({from, static_cast<int>(lineBreak - from)});
        if (lineBreak == end) break;
        from = lineBreak + 2;
    }
    return parts;
}

/// A CR without its LF or an LF without its CR, which would stay inside a line and come back as another line break
/// once the text is saved and read again.
bool HasLoneBreak(const wchar_t* text)
{
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r' && p[1] != L'\n') return true;
        if (*p == L'\n' && (p == text || p[-1] != L'\r')) return true;
    }
    return false;
}

} // namespace

void EditView::ReplaceSelection(const wchar_t* text, bool newStep, bool join, int scrollMode)
{
    if (!lines_) return;
    // Every break that enters the text is CR LF, whoever brings it: a host's lone LF or CR becomes one, as in a paste.
    WString normalized;
    if (text && HasLoneBreak(text)) {
        normalized.Assign(text);
        normalized.NormalizeLineBreaks();
        text = normalized.Text();
    }
    // Updates asked for from here on are collected. Each way out below has to call EndUpdate, or
    // they would stay held back.
    BeginUpdate();
    SelRange range = GetSelectionRange();
    if (range.lastLine > lineCount_ && range.firstLine <= lineCount_) {
        // A selection that runs onto the empty last line ends with the last line's break, which the text keeps.
        range.lastLine = lineCount_;
        range.lastColumn = LineAt(lineCount_) ? LineAt(lineCount_)->DisplayWidth() : 0;
    }
    int l1 = range.firstLine, l2 = range.lastLine;
    int textLength = ide::TextLength(text);
    std::vector<LinePart> parts = SplitAtBreaks(text ? text : L"", textLength);
    int breaks = static_cast<int>(parts.size()) - 1;
    int onLastLine = l1 > lineCount_ ? 1 : 0;
    int delta = breaks + (l1 - l2) + onLastLine;

    // The record needs the old lines and the old count, so it is taken before the first change and
    // dropped again if the edit cannot be made.
    sheet_.RecordUndo(l1, l2 - onLastLine, lineCount_, newStep, join);

    LineEntry* firstEntry = LineAt(l1);
    LineEntry* lastEntry = LineAt(l2);
    if (!firstEntry || !lastEntry) {
        sheet_.DropLastUndo();
        EndUpdate();
        return;
    }
    // The text before and after the selection is copied out, because the structural edit may move
    // the entries and replace the array; the two entry pointers are not used after it.
    std::wstring head, tail;
    {
        int length = 0;
        const wchar_t* chars = firstEntry->GetText(&length);
        // Selection ends are display columns, and a tab covers several, so they are turned into
        // indexes first.
        head.assign(chars, line_text::IndexOfColumn(chars, length, tabWidth_, range.firstColumn));
        chars = lastEntry->GetText(&length);
        int from = line_text::IndexOfColumn(chars, length, tabWidth_, range.lastColumn);
        tail.assign(chars + from, length - from);
    }

    bool structured = delta > 0 ? InsertLines(l2 + 1, l2 + delta) : delta < 0 ? DeleteLines(l2 + delta, l2 - 1) : true;
    if (!structured) {
        sheet_.DropLastUndo();
        MessageBeep(MB_ICONHAND);
        EndUpdate();
        return;
    }
    // A changed number of lines at or above the first procedure moves the end of the header, so it
    // has to be found again.
    if (delta - onLastLine != 0 && headerState_ >= 0 && l1 <= headerState_) ResetHeaderEnd();
    int last = l1 + breaks;

    std::wstring firstText = head;
    firstText.append(parts.front().text, parts.front().length);
    if (breaks == 0) {
        // One line: the caret stands after the inserted text.
        LineAt(l1)->SetTextN(firstText.data(), static_cast<int>(firstText.size()));
    } else {
        LineAt(l1)->SetTextN(firstText.data(), static_cast<int>(firstText.size()));
        for (int i = 1; i < breaks; ++i) LineAt(l1 + i)->SetTextN(parts[i].text, parts[i].length);
        LineAt(last)->SetTextN(parts.back().text, parts.back().length);
    }
    LineEntry* lastLine = LineAt(last);
    // The column is measured before the tail is appended, which puts the caret between the new
    // text and what followed the selection.
    int caretColumn = lastLine->DisplayWidth();
    if (!tail.empty()) lastLine->Append(tail.data(), static_cast<int>(tail.size()));

    if (caretColumn != 0 && last > lineCount_)
        InsertLines(last + 1, last + 1);
    else if (caretColumn == 0 && last == lineCount_ && tail.empty())
        DeleteLines(last, last);

    // Lines the caret has left are tidied at once. In a code sheet the last one waits as the
    // edited line until CommitEditedLine.
    for (int line = l1; line < last; ++line)
        if (LineEntry* entry = LineAt(line)) entry->PrettyList(true);
    RepaintLines(l1, last);
    if (IsCodeSheet()) {
        // There is one edited line at a time, so an earlier one is settled before the number is
        // overwritten.
        if (editedLine_ && editedLine_ != last) CommitEditedLine();
        if (editedLine_ != last) editedKind_ = line_kind::kUnclassified;
        editedLine_ = last;
    }

    MoveCaret(last, caretColumn, false, false, scrollMode);
    ClearExecutionLineIn(l1, last);
    // This may delete lines from the top, and so comes after the caret is placed: DeleteLines then
    // carries the caret along.
    TrimToCharLimit();

    if (ViewWindow* window = Window()) {
        window->UpdateScrollRanges(false);
        window->AfterReplace();
    }
    sheet_.SetModified(true);
    EndUpdate();
}

void EditView::TrimToCharLimit()
{
    if (charLimit_ <= 0 || IsCodeSheet() || textLength_ <= charLimit_) return;
    int dropped = 0, removed = 0;
    // Whole lines are counted from the top until the rest fits. With a limit of 100, a length of
    // 120 and first lines of 12 and 15, two lines go and 93 remain. textLength_ itself is changed
    // by DeleteLines.
    while (textLength_ - removed > charLimit_ && dropped < lineCount_) {
        LineEntry* entry = LineAt(dropped + 1);
        if (!entry) break;
        removed += entry->LengthWithBreak();
        ++dropped;
    }
    if (dropped > 0 && DeleteLines(1, dropped)) {
        // Undo records name lines by number; after the top lines went, they would restore the wrong ones.
        sheet_.ClearUndo();
    }
}

void EditView::ReplaceLines(const wchar_t* text, int first, int last)
{
    int length = ide::TextLength(text);
    // A final break would otherwise count as one more, empty line.
    if (length >= 2 && text[length - 2] == L'\r' && text[length - 1] == L'\n') length -= 2;
    std::vector<LinePart> parts = SplitAtBreaks(text ? text : L"", length);
    int wanted = static_cast<int>(parts.size());
    int present = last - first + 1;
    // Five lines for the range 4 to 6 insert 7 and 8 before the texts are set; fewer lines than
    // the range has delete the surplus at its end. No undo step is recorded here.
    if (wanted > present)
        InsertLines(last + 1, last + wanted - present);
    else if (wanted < present)
        DeleteLines(first + wanted, last);
    for (int i = 0; i < wanted; ++i)
        if (LineEntry* entry = LineAt(first + i)) entry->SetTextN(parts[i].text, parts[i].length);
    if (first <= headerState_) ResetHeaderEnd();
    RepaintLines(first, first + wanted - 1);
}

void EditView::ApplyUndoRecord(const UndoRecord& record, bool join, UndoRecord*& otherChain)
{
    int delta = record.lineCount - lineCount_;
    int first = record.firstLine;
    int currentLast = record.lastLine - delta;
    // The lines get back the text they had, not typing to be tidied when the caret leaves them.
    if (editedLine_ >= first && editedLine_ <= std::max(currentLast, record.lastLine)) {
        editedLine_ = 0;
        editedKind_ = line_kind::kUnclassified;
    }
    int inverseLength = 0;
    // The present text goes onto the other chain before anything changes, together with caret,
    // line count and modified state. That is what lets the step be reversed.
    WString inverse = GetLinesText(first, currentLast, &inverseLength);
    UndoRecord::Push(otherChain, std::move(inverse), inverseLength, first, currentLast, lineCount_, caretLine_,
                     caretColumn_, sheet_.IsModified(), join);
    if (delta >= 1)
        InsertLines(currentLast + 1, record.lastLine);
    else if (delta < 0)
        DeleteLines(record.lastLine + 1, currentLast);

    int length = record.textLength;
    if (length >= 2) length -= 2; // the break after the last line
    int last = std::min(record.lastLine, lineCount_);
    if (first <= last) {
        std::vector<LinePart> parts = SplitAtBreaks(record.text.Text(), length);
        for (int line = first, i = 0; line <= last; ++line, ++i) {
            LineEntry* entry = LineAt(line);
            if (!entry) break;
            // A record with fewer parts than lines leaves the remaining lines empty.
            if (i < static_cast<int>(parts.size()))
                entry->SetTextN(parts[i].text, parts[i].length);
            else
                entry->SetTextN(L"", 0);
        }
        if (headerState_ >= 0 && first <= headerState_) ResetHeaderEnd();
        RepaintLines(first, last);
    }
    sheet_.SetModifiedFlag(record.modifiedAfter);
    MoveCaret(record.caretLine, record.caretColumn, false, false, static_cast<int>(ScrollMode::kNearest));
    if (ViewWindow* window = Window()) {
        window->EnsureCaretVisible(static_cast<int>(ScrollMode::kNearest));
        window->UpdateScrollRanges(false);
    }
}

// A closing or middle line (Next, Loop, End If, Case, Else...) typed by hand and left stands where its block's
// first line stands, as the ones that smart Enter puts in do. As with re-casing, the undo records keep the line as
// it was typed.
void EditView::AlignBlockLine(int line)
{
    if (!IsCodeSheet() || !host_.IsPrettyListing() || host_.IsRemote() || host_.IsReadOnly()) return;
    // A continuation line is part of the statement above it and has no block role of its own.
    if (line > 1 && lines_[line - 1].EndsWithContinuation()) return;
    LineEntry& entry = lines_[line];
    const LineKind kind = entry.GetKindFor(0);
    const LineKind role = kind & (line_kind::kOpensBlock | line_kind::kClosesBlock | line_kind::kClause);
    // The role must be exactly one of the two; a line that carries the opening bit as well stays
    // where it is.
    if (role != line_kind::kClosesBlock && role != line_kind::kClause) return;
    WString indent;
    if (!FindBlockIndent(line, kind, indent)) return;
    int length = 0;
    const wchar_t* chars = entry.GetText(&length);
    const WString text(chars, length);
    const int blanks = text.FindNonBlankOrEnd();
    // Widths are compared, not units, so a tab and the blanks it is equal to count as the same
    // indent and the line is left unchanged.
    if (text.DisplayWidth(tabWidth_, blanks) == indent.DisplayWidth(tabWidth_, indent.Length())) return;
    indent.Append(text.Text() + blanks);
    entry.SetText(indent.Text());
}

bool EditView::FindBlockIndent(int line, LineKind kind, WString& indent)
{
    int opener = kind & line_kind::kStatementMask;
    if (kind & line_kind::kClause) {
        // A clause is lined up with the statement that owns it, so Else looks for If and Catch for
        // Try.
        switch (opener) {
        case line_kind::kCase: opener = line_kind::kSelect; break;
        case line_kind::kElse:
        case line_kind::kElseIf: opener = line_kind::kIf; break;
        case line_kind::kCatch:
        case line_kind::kFinally: opener = line_kind::kTry; break;
        default: return false;
        }
    }
    const bool procedureLevel = (kind & line_kind::kProcedureLevel) != 0;
    // Counts the closed blocks passed on the way up. From an Else above which stand If, For and
    // Next, the Next makes it 1, the For takes it back to 0, and the If is then the match.
    int depth = 0;
    for (int at = line - 1; at >= 1; --at) {
        LineEntry* entry = LineAt(at);
        if (!entry) return false;
        // Only the first physical line of a statement tells its kind and has the indent that
        // counts.
        if (at > 1 && LineAt(at - 1) && LineAt(at - 1)->EndsWithContinuation()) continue;
        const LineKind above = entry->GetKindFor(0);
        const LineKind role = above & (line_kind::kOpensBlock | line_kind::kClosesBlock);
        if (role == line_kind::kClosesBlock) {
            ++depth;
        } else if (role == line_kind::kOpensBlock) {
            // The search for an inner block's start does not leave the procedure.
            if (!procedureLevel && (above & line_kind::kProcedureLevel)) return false;
            if (depth > 0) {
                --depth;
                continue;
            }
            // The innermost open block is of another sort, so the nesting does not fit and the
            // line keeps its indent.
            if ((above & line_kind::kStatementMask) != opener) return false;
            int length = 0;
            const wchar_t* chars = entry->GetText(&length);
            const WString text(chars, length);
            // The opener's own blanks are taken as they are, tabs included.
            indent = text.Left(text.FindNonBlankOrEnd());
            return true;
        }
    }
    return false;
}

void EditView::CommitEditedLine()
{
    if (!editedLine_) return;
    int line = editedLine_;
    if (headerState_ >= 0 && line <= headerState_) ResetHeaderEnd();
    LineKind kind = editedKind_;
    // Cleared before NotifyKindChange, which would otherwise merely store the kind again for the
    // edited line and report nothing. The number and kind are saved in locals for that reason.
    editedLine_ = 0;
    editedKind_ = line_kind::kUnclassified;
    if (line <= indexedCount_ + 1 && lines_) {
        LineEntry& entry = lines_[line];
        NotifyKindChange(entry, kind);
        entry.PrettyList(true);
        AlignBlockLine(line);
        RepaintLines(line, line);
        PostCaretUpdate(static_cast<int>(ScrollMode::kNone));
    }
    // The declarations are scanned once the line has its final text.
    sheet_.ScanDeclarations();
    if (sheet_.IsCurrent()) host_.RebuildDeclaredNames();
}

namespace {

/// The directive kind is also given to indented lines and to "'# Reference": those stay in the code as comments.
bool LeavesCode(LineEntry* entry)
{
    if (!entry || entry->GetKindFor(0) != line_kind::kReferenceDirective) return false;
    int length = 0;
    const wchar_t* chars = entry->GetText(&length);
    return Sheet::IsReferenceBlockLine(chars, length);
}

} // namespace

WString EditView::ExtractReferenceLines(const wchar_t* text)
{
    std::wstring result = text ? text : L"";
    for (int line = 1; line <= lineCount_; ++line) {
        LineEntry* entry = LineAt(line);
        if (!LeavesCode(entry)) continue;
        WString withBreak = entry->GetTextWithBreak();
        std::wstring referenceLine = withBreak.Text();
        // Earlier copies of the line are removed before it is appended, so the result has it once,
        // in the order of the sheet.
        for (size_t at; (at = result.find(referenceLine)) != std::wstring::npos;)
            result.erase(at, referenceLine.size());
        result += referenceLine;
    }
    // Goes from the bottom up, so a deletion does not shift the lines still to be looked at.
    for (int line = lineCount_; line >= 1; --line) {
        if (LeavesCode(LineAt(line))) {
            DeleteLines(line, line);
            RepaintLines(line, line);
        }
    }
    CommitEditedLine();
    return line_text::MakeString(result);
}

// ---- Notifications ----

void EditView::EndUpdate()
{
    if (--updateDepth_ > 0) return;
    // Keeps an extra call from leaving the depth negative, which would upset the next pair.
    updateDepth_ = 0;
    if (pendingUpdate_) {
        // The collected bits are cleared before the host is called, so updates added during that
        // call are not lost or sent twice.
        std::uint32_t bits = std::exchange(pendingUpdate_, 0);
        host_.RequestUpdate(bits);
    }
}

void EditView::AddUpdate(std::uint32_t bits)
{
    // Inside a BeginUpdate and EndUpdate pair the bits are merged into one later request.
    if (updateDepth_ > 0)
        pendingUpdate_ |= bits;
    else
        host_.RequestUpdate(bits);
}

void EditView::NotifyKindChange(LineEntry& entry, LineKind kind)
{
    if (!IsCodeSheet() || kind == line_kind::kUnclassified) return;
    // While a line is being edited its kind is just remembered; CommitEditedLine reports it when
    // the caret has left.
    if (editedLine_ && &entry == &lines_[editedLine_]) {
        editedKind_ = kind;
        return;
    }
    // These kinds can change what the sheet declares, so the scanned declarations are discarded
    // even when the sheet is not the current one.
    if (kind & (line_kind::kTyped | line_kind::kClassBlock | line_kind::kRecordBlock | line_kind::kProcedureLevel))
        sheet_.DropDeclarations();
    std::uint32_t bits = 0;
    if (kind == line_kind::kReferenceDirective) {
        bits = Bits(PendingUpdate::ReferenceLines);
    } else if (kind == line_kind::kHeaderDirective) {
        bits = Bits(PendingUpdate::RescanDeclarations);
        sheet_.DropDirectives();
    } else if (kind == line_kind::kImports) {
        bits = Bits(PendingUpdate::ImportsLines) | Bits(PendingUpdate::WithEvents);
    } else if (kind & line_kind::kTyped) {
        bits = Bits(PendingUpdate::DeclarationTables) | Bits(PendingUpdate::RescanDeclarations);
    }
    if (sheet_.IsCurrent()) AddUpdate(bits);
}

void EditView::RepaintLines(int first, int last)
{
    if (ViewWindow* window = Window()) window->InvalidateLines(first, last);
}

void EditView::PostCaretUpdate(int scrollMode)
{
    if (ViewWindow* window = Window()) window->PostCaretUpdate(scrollMode);
}

int EditView::Language() const { return heldLanguage_ != kNoHeldLanguage ? heldLanguage_ : sheet_.GetLanguage(); }

// While held, the language read here once is what Language returns, whatever the sheet says
// meanwhile. Holds do not nest: the first release ends them.
void EditView::HoldLanguage(bool hold) { heldLanguage_ = hold ? sheet_.GetLanguage() : kNoHeldLanguage; }

// ---- Highlights and marks ----

void EditView::ClearHighlight(int& first, int& last)
{
    // The repaint needs the old numbers and therefore comes before they are cleared.
    if (first) RepaintLines(first, last);
    first = last = 0;
}

void EditView::ClearExecutionLineIn(int first, int last)
{
    if (execFirst_ && execFirst_ <= last && execLast_ >= first) ClearHighlight(execFirst_, execLast_);
}

void EditView::SetExecutionLine(int line)
{
    ClearHighlight(execFirst_, execLast_);
    CommitEditedLine();
    if (line >= 1 && line <= lineCount_) {
        // A statement continued over several lines is marked as a whole.
        LogicalLineRange(line, &execFirst_, &execLast_);
        RepaintLines(execFirst_, execLast_);
    }
}

void EditView::SetStackLine(int line)
{
    ClearHighlight(stackFirst_, stackLast_);
    if (line >= 1 && line <= lineCount_) {
        LogicalLineRange(line, &stackFirst_, &stackLast_);
        RepaintLines(stackFirst_, stackLast_);
        // Unlike the execution line, the stack line also takes the caret along.
        SetCaret(stackFirst_, 0, static_cast<int>(ScrollMode::kNearest));
    }
}

void EditView::SetBreakpointMark(int line, int state)
{
    LineEntry* entry = line >= 1 && line <= lineCount_ ? LineAt(line) : nullptr;
    if (!entry) return;
    // State 0 toggles, a positive one sets and a negative one clears. When the mark already is as
    // asked for, the call returns, so breakpointCount_ changes only with a real change.
    bool wanted = !entry->breakpoint_;
    if ((state > 0 && !wanted) || (state < 0 && wanted)) return;
    entry->breakpoint_ = wanted;
    breakpointCount_ += wanted ? 1 : -1;
    RepaintLines(line, line);
}

void EditView::ClearBreakpointMarks()
{
    // A line that has not been built cannot have a mark, since setting one goes through LineAt.
    for (int line = 1; line <= std::min(indexedCount_, lineCount_); ++line) {
        if (!lines_[line].breakpoint_) continue;
        lines_[line].breakpoint_ = false;
        RepaintLines(line, line);
    }
    breakpointCount_ = 0;
}

bool EditView::HasBreakpoint(int line)
{
    LineEntry* entry = line >= 1 && line <= lineCount_ ? LineAt(line) : nullptr;
    return entry && entry->breakpoint_;
}

void EditView::CopyBreakpointLines(SAFEARRAY* array, VARTYPE elementType)
{
    if (!array) return;
    LONG index = 0;
    // Ends as soon as all marks have been copied. The array must have one dimension that starts at
    // 0 and has room for breakpointCount_ elements.
    for (int line = 1; line <= lineCount_ && index < breakpointCount_; ++line) {
        if (!HasBreakpoint(line)) continue;
        if (elementType == VT_I2) {
            SHORT value = static_cast<SHORT>(line);
            SafeArrayPutElement(array, &index, &value);
        } else if (elementType == VT_I4) {
            LONG value = line;
            SafeArrayPutElement(array, &index, &value);
        } else if (elementType == VT_VARIANT) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = line;
            SafeArrayPutElement(array, &index, &value);
        }
        ++index;
    }
}

bool EditView::RevalidateBreakpoints()
{
    bool allKept = true;
    int found = 0;
    for (int line = 1; line <= lineCount_ && found < breakpointCount_; ++line) {
        if (!HasBreakpoint(line)) continue;
        ++found;
        // The host says whether the breakpoint can stand on this line; if not, the mark goes.
        if (host_.ToggleEngineBreakpoint(sheet_, line)) continue;
        lines_[line].breakpoint_ = false;
        // Both counters go down together to keep the loop's bound right: of three marks with the
        // second refused, found returns to 1 and the count drops to 2, so the third is still
        // reached.
        --breakpointCount_;
        --found;
        allKept = false;
        RepaintLines(line, line);
    }
    return allKept;
}

void EditView::SetDropMarker(int line, int column)
{
    if (dropLine_) RepaintLines(dropLine_, dropLine_);
    dropLine_ = line;
    dropColumn_ = column;
    if (dropLine_) RepaintLines(dropLine_, dropLine_);
}

int EditView::GetHeaderEndLine()
{
    if (headerState_ != kHeaderUnknown || lineCount_ == 0 || !IsCodeSheet()) return sheet_.HeaderEndLine();
    headerState_ = kHeaderComputing;
    // With no procedure in the sheet the header may reach to the last line.
    int procedure = lineCount_ + 1;
    for (int line = 1; line <= lineCount_; ++line) {
        LineEntry* entry = LineAt(line);
        if (entry && line_kind::IsProcedureHeader(entry->GetKindFor(0))) {
            procedure = line;
            break;
        }
    }
    if (procedure != 1) {
        for (int line = procedure - 1; line >= 1; --line) {
            LineEntry* entry = LineAt(line);
            if (!entry) break;
            if (entry->GetKindFor(0) == line_kind::kHeaderDirective) {
                sheet_.SetHeaderEndLine(line);
                RepaintLines(line, line);
                break;
            }
            WString text = entry->GetTextPretty(true);
            if (!IsBlankOrCommentLine(text.Text())) {
                sheet_.SetHeaderEndLine(line);
                RepaintLines(line, line);
                break;
            }
        }
    }
    sheet_.VerifyWithEvents();
    // Stored last, so that calls made during the scan still find it running. Later edits at or
    // above this line make the header be searched again.
    headerState_ = procedure;
    return sheet_.HeaderEndLine();
}

void EditView::ResetHeaderEnd()
{
    // The old end line is repainted while its number is still known.
    if (int line = sheet_.HeaderEndLine()) RepaintLines(line, line);
    headerState_ = kHeaderUnknown;
    sheet_.SetHeaderEndLine(0);
}

bool EditView::FindHelpId(int line, long* id)
{
    for (int n = std::max(line, 1); n < lineCount_; ++n) {
        LineEntry* entry = LineAt(n);
        if (!entry) return false;
        LineKind kind = entry->GetKindFor(0);
        if (kind == line_kind::kAttribute) {
            WString text = entry->ExpandedText();
            const wchar_t* chars = text.Text();
            const wchar_t* dot = wcschr(chars, L'.');
            constexpr int kNameLength = 9; // "VB_HelpId": only as many characters as the line still has are read
            if (dot && wcsnlen(dot + 1, kNameLength) == kNameLength &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, dot + 1, kNameLength, L"VB_HelpId", kNameLength) ==
                    CSTR_EQUAL) {
                // Ten units on from the dot: the dot itself and the nine of the name.
                const wchar_t* p = dot + 10;
                SkipBlanks(p);
                if (*p == L'=') {
                    ++p;
                    SkipBlanks(p);
                    if (*p == L'&') {
                        if (p[1] != L'H' && p[1] != L'h') return false;
                        p += 2;
                        // Only ASCII hexadecimal digits; a long run keeps its last eight, as a 32-bit value would.
                        auto hexValue = [](wchar_t c) {
                            return c >= L'0' && c <= L'9'   ? c - L'0'
                                   : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                   : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                            : -1;
                        };
                        // Unsigned, so a run of more than eight digits wraps in a defined way.
                        // "&H1A" gives 26 and "&HFFFFFFFF" gives -1 as a long.
                        uint32_t value = 0;
                        int digits = 0;
                        for (; hexValue(*p) >= 0; ++p, ++digits)
                            value = value * 16 + static_cast<uint32_t>(hexValue(*p));
                        // At least one digit is needed, and nothing but a blank or the end may
                        // follow it.
                        if (!digits || (*p && !IsBlankChar(*p))) return false;
                        *id = static_cast<long>(value);
                        return true;
                    }
                    if (*p == L'-' || (*p >= L'0' && *p <= L'9')) {
                        *id = wcstol(p, nullptr, 10);
                        return true;
                    }
                    return false;
                }
            }
        }
        // The procedure's end line stops the search, so the id of a later procedure is not taken
        // for this one.
        if ((kind & (line_kind::kClosesBlock | line_kind::kProcedureLevel)) ==
            (line_kind::kClosesBlock | line_kind::kProcedureLevel))
            return false;
    }
    return false;
}

void EditView::SetTabWidth(bool asSpaces, int width)
{
    width = std::clamp(width, 1, 8);
    LineEntry* caret = LineAt(caretLine_);
    int index = 0;
    if (caret) {
        int length = 0;
        const wchar_t* chars = caret->GetText(&length);
        // The caret's column depends on the tab width, so its index is taken with the old width
        // and turned back with the new one. Behind a single tab, column 4 at width 4 becomes
        // column 8 at width 8.
        index = line_text::IndexOfColumn(chars, length, tabWidth_, caretColumn_);
    }
    // Set before the early return, since it may change while the width stays the same.
    tabAsSpaces_ = asSpaces;
    if (width == tabWidth_) return;
    tabWidth_ = width;
    if (caret) {
        int length = 0;
        const wchar_t* chars = caret->GetText(&length);
        MoveCaret(caretLine_, line_text::ColumnOfIndex(chars, length, tabWidth_, index), false, false,
                  static_cast<int>(ScrollMode::kNearest));
    }
    if (ViewWindow* window = Window()) window->InvalidateAll();
}

void EditView::PrepareModuleNames()
{
    if (!IsCodeSheet()) return;
    sheet_.ResolveUses();
    sheet_.ScanDeclarations();
}

void EditView::PrettyListVisibleLines()
{
    // Changes no line itself; it only has the window draw them again.
    if (ViewWindow* window = Window()) window->InvalidateAll();
}

} // namespace kvb::ide
