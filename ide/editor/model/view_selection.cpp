// Positions, queries, the selection and caret movement of a view, and the parenthesis pairs around the caret. Every
// move ends in SetSelection, which commits the typed line when the caret leaves it and tells the window.
#include "ide/editor/model/edit_view.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_window.h"

#include <algorithm>
#include <string>

namespace kvb::ide {

// ---- Positions ----

int EditView::LineStartOffset(int line)
{
    if (line < 1 || line > lineCount_ + 1 || !IndexLinesTo(line)) return kNone;
    if (!hasPrivateLines_ && lines_[line].start_) return static_cast<int>(lines_[line].start_ - text_.Get()) + 1;
    int offset = 1;
    for (int n = 1; n < line; ++n) offset += lines_[n].LengthWithBreak();
    return offset;
}

int EditView::LineFromOffset(int offset, int* index)
{
    *index = 0;
    if (offset < 1 || offset > textLength_) return lineCount_ + 1;
    int start = 1;
    for (int line = 1; line <= lineCount_; ++line) {
        LineEntry* entry = LineAt(line);
        if (!entry) break;
        int next = start + entry->LengthWithBreak();
        if (offset < next) {
            *index = std::min(offset - start, entry->Length());
            return line;
        }
        start = next;
    }
    return lineCount_ + 1;
}

int EditView::OffsetOf(int line, int column)
{
    LineEntry* entry = LineAt(line);
    if (!entry) return kNone;
    return LineStartOffset(line) + entry->IndexOfColumn(column);
}

int EditView::ColumnOfOffset(int offset)
{
    int index = 0;
    int line = LineFromOffset(offset, &index);
    LineEntry* entry = LineAt(line);
    return entry ? entry->ColumnOfIndex(index) : 0;
}

int EditView::CaretOffset()
{
    if (!caretOffset_) caretOffset_ = OffsetOf(caretLine_, caretColumn_);
    return caretOffset_;
}

int EditView::AnchorOffset()
{
    if (!anchorOffset_) anchorOffset_ = OffsetOf(anchorLine_, anchorColumn_);
    return anchorOffset_;
}

void EditView::GetSel(int* anchor, int* caret)
{
    if (anchor) *anchor = std::max(AnchorOffset() - 1, 0);
    if (caret) *caret = std::max(CaretOffset() - 1, 0);
}

int EditView::CountChars(int first, int last)
{
    int count = 0;
    for (int line = std::max(first, 1); line <= std::min(last, lineCount_); ++line)
        if (LineEntry* entry = LineAt(line)) count += entry->LengthWithBreak();
    return count;
}

void EditView::LogicalLineRange(int line, int* first, int* last)
{
    int from = line, to = line;
    while (from > 1) {
        LineEntry* above = LineAt(from - 1);
        if (!above || !above->EndsWithContinuation()) break;
        --from;
    }
    while (to < lineCount_) {
        LineEntry* entry = LineAt(to);
        if (!entry || !entry->EndsWithContinuation()) break;
        ++to;
    }
    *first = from;
    *last = to;
}

int EditView::LogicalLineStartOffset(int line)
{
    int first = 0, last = 0;
    LogicalLineRange(line, &first, &last);
    return LineStartOffset(first);
}

WString EditView::LogicalLineText(int line)
{
    int first = 0, last = 0;
    LogicalLineRange(line, &first, &last);
    std::wstring text;
    for (int n = first; n <= last; ++n) {
        LineEntry* entry = LineAt(n);
        if (!entry) break;
        int count = 0;
        const wchar_t* chars = entry->GetText(&count);
        if (n > first) text.append(L"\r\n");
        text.append(chars, count);
    }
    return line_text::MakeString(text);
}

// ---- Queries ----

WString EditView::GetLinesText(int first, int last, int* total)
{
    std::wstring text;
    for (int line = std::max(first, 1); line <= std::min(last, lineCount_); ++line) {
        LineEntry* entry = LineAt(line);
        if (!entry) break;
        int count = 0;
        const wchar_t* chars = entry->GetText(&count);
        text.append(chars, count);
        text.append(L"\r\n");
    }
    if (total) *total = static_cast<int>(text.size());
    return line_text::MakeString(text);
}

SelRange EditView::GetSelectionRange() const
{
    bool anchorFirst = anchorLine_ < caretLine_ || (anchorLine_ == caretLine_ && anchorColumn_ <= caretColumn_);
    if (anchorFirst) return {anchorLine_, anchorColumn_, caretLine_, caretColumn_};
    return {caretLine_, caretColumn_, anchorLine_, anchorColumn_};
}

WString EditView::GetSelectedText()
{
    SelRange range = GetSelectionRange();
    std::wstring text;
    for (int line = range.firstLine; line <= range.lastLine; ++line) {
        LineEntry* entry = LineAt(line);
        if (!entry) break;
        int count = 0;
        const wchar_t* chars = entry->GetText(&count);
        int from = line == range.firstLine ? entry->IndexOfColumn(range.firstColumn) : 0;
        int to = line == range.lastLine ? entry->IndexOfColumn(range.lastColumn) : count;
        if (to > from) text.append(chars + from, to - from);
        if (line < range.lastLine) text.append(L"\r\n");
    }
    return line_text::MakeString(text);
}

int EditView::GetSelectionLength()
{
    SelRange range = GetSelectionRange();
    int first = OffsetOf(range.firstLine, range.firstColumn);
    int last = OffsetOf(range.lastLine, range.lastColumn);
    return first < 0 || last < 0 ? 0 : last - first;
}

WString EditView::CaretLineText()
{
    LineEntry* entry = LineAt(caretLine_);
    return entry ? entry->GetTextWithBreak() : WString();
}

WString EditView::CaretLineDisplayText()
{
    LineEntry* entry = LineAt(caretLine_);
    return entry ? entry->GetDisplayText() : WString();
}

int EditView::CaretLineWidth()
{
    LineEntry* entry = LineAt(caretLine_);
    return entry ? entry->DisplayWidth() : 0;
}

// ---- The selection ----

void EditView::SetSelection(const SelRange& old, int anchorLine, int anchorColumn, int caretLine, int caretColumn)
{
    if (editedLine_ && caretLine != editedLine_) CommitEditedLine();
    anchorLine_ = anchorLine;
    anchorColumn_ = anchorColumn;
    caretLine_ = caretLine;
    caretColumn_ = caretColumn;
    caretOffset_ = anchorOffset_ = 0;
    if (ViewWindow* window = Window()) window->OnSelectionChange(old);
    UpdateBraces();
}

namespace {

struct BracePositions {
    int index[4] = {-1, -1, -1, -1};
};

/// Whether position `k` of a logical line lies inside a string literal or a comment.
bool InLiteralOrComment(const std::wstring& text, int k)
{
    bool inString = false;
    for (int i = 0; i < k; ++i) {
        if (text[i] == L'"')
            inString = !inString;
        else if (text[i] == L'\'' && !inString)
            return true;
    }
    return inString;
}

BracePositions MatchBraces(const std::wstring& text, int k)
{
    BracePositions found;
    int length = static_cast<int>(text.size());
    if (length == 0 || k < 0 || k > length || InLiteralOrComment(text, k)) return found;
    if (k > 0 && text[k - 1] == L')') {
        bool inString = false;
        int depth = 0;
        for (int i = k - 1; i >= 0; --i) {
            wchar_t unit = text[i];
            if (unit == L'"') inString = !inString;
            if (inString) continue;
            if (unit == L')') {
                ++depth;
            } else if (unit == L'(') {
                if (depth == 1) {
                    found.index[0] = i;
                    found.index[1] = k - 1;
                    break;
                }
                --depth;
            } else if (unit == L':' && (i + 1 >= length || text[i + 1] != L'=')) {
                break;
            }
        }
    }
    if (k < length && text[k] == L'(') {
        bool inString = false;
        int depth = 1;
        for (int i = k + 1; i < length; ++i) {
            wchar_t unit = text[i];
            if (unit == L'"') inString = !inString;
            if (inString) continue;
            if (unit == L'\'') break;
            if (unit == L'(') {
                ++depth;
            } else if (unit == L')') {
                if (--depth == 0) {
                    found.index[2] = k;
                    found.index[3] = i;
                    break;
                }
            } else if (unit == L':') {
                if (i + 1 < length && text[i + 1] == L'=') continue;
                break;
            }
        }
    }
    return found;
}

} // namespace

void EditView::UpdateBraces()
{
    SelRange selection = GetSelectionRange();
    int newLines[kBraceSlots] = {};
    int newColumns[kBraceSlots] = {};
    LineEntry* caret = LineAt(caretLine_);
    if (caret && caretLine_ <= lineCount_) {
        int first = 0, last = 0;
        LogicalLineRange(caretLine_, &first, &last);
        std::wstring text;
        std::vector<int> starts;
        int k = 0;
        for (int line = first; line <= last; ++line) {
            LineEntry* entry = LineAt(line);
            if (!entry) break;
            if (line > first) text.append(L"\r\n");
            starts.push_back(static_cast<int>(text.size()));
            if (line == caretLine_) k = static_cast<int>(text.size()) + entry->IndexOfColumn(caretColumn_);
            int count = 0;
            const wchar_t* chars = entry->GetText(&count);
            text.append(chars, count);
        }
        BracePositions found = MatchBraces(text, k);
        for (int slot = 0; slot < kBraceSlots; ++slot) {
            int at = found.index[slot];
            if (at < 0) continue;
            int n = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
            LineEntry* entry = LineAt(first + n);
            newLines[slot] = first + n;
            newColumns[slot] = entry ? entry->ColumnOfIndex(at - starts[n]) : 0;
        }
    }
    for (int slot = 0; slot < kBraceSlots; ++slot) {
        if (braceLines_[slot]) RepaintLines(braceLines_[slot], braceLines_[slot]);
        braceLines_[slot] = braceColumns_[slot] = 0;
        if (!newLines[slot] || selection.Contains(newLines[slot], newColumns[slot])) continue;
        braceLines_[slot] = newLines[slot];
        braceColumns_[slot] = newColumns[slot];
        RepaintLines(newLines[slot], newLines[slot]);
    }
}

// ---- Caret movement ----

void EditView::MoveCaret(int line, int column, bool extend, bool byWord, int scrollMode)
{
    if (ViewWindow* window = Window()) window->CancelComposition();
    if (line < 1)
        line = 1, column = 0;
    else if (line > lineCount_)
        line = lineCount_ + 1, column = 0;
    LineEntry* entry = LineAt(line);
    if (!entry) return;
    int width = entry->DisplayWidth();
    column = std::clamp(column, 0, width);

    if (!byWord && column > 0 && column < width) {
        int count = 0;
        const wchar_t* chars = entry->GetText(&count);
        int index = entry->IndexOfColumn(column);
        if (index > 0 && index < count && IsLowSurrogate(chars[index]) && IsHighSurrogate(chars[index - 1])) --index;
        column = entry->ColumnOfIndex(index);
    }

    if (byWord) {
        bool forward = line > caretLine_ || (line == caretLine_ && column >= caretColumn_);
        if (!forward && line == caretLine_ && caretColumn_ == 0 && line > 1) {
            --line;
            entry = LineAt(line);
            column = entry ? entry->DisplayWidth() : 0;
        } else if (line == caretLine_) {
            if (forward) {
                column = entry->NextWordStart(entry->WordEnd(caretColumn_));
                if (column == caretColumn_ && caretColumn_ == width && line <= lineCount_) ++line, column = 0;
            } else {
                column = entry->WordStart(caretColumn_);
                if (column == caretColumn_) column = entry->WordStart(entry->PrevWordEnd(caretColumn_));
            }
        }
    }

    SelRange old = GetSelectionRange();
    int anchorLine = extend ? anchorLine_ : line;
    int anchorColumn = extend ? anchorColumn_ : column;
    SetSelection(old, anchorLine, anchorColumn, line, column);
    PostCaretUpdate(scrollMode);
}

void EditView::MoveCaretBy(int lines, int columns, bool extend)
{
    MoveCaret(caretLine_ + lines, caretColumn_ + columns, extend, false, static_cast<int>(ScrollMode::kNone));
}

void EditView::MoveCaretToLine(int line, bool extend)
{
    MoveCaret(line, caretColumn_, extend, false, static_cast<int>(ScrollMode::kNearest));
}

void EditView::MoveCaretLines(int count, bool extend)
{
    MoveCaret(caretLine_ + count, caretColumn_, extend, false, static_cast<int>(ScrollMode::kNearest));
}

void EditView::MoveCaretToColumn(int column, bool extend)
{
    MoveCaret(caretLine_, column, extend, false, static_cast<int>(ScrollMode::kNearest));
}

void EditView::MoveCaretChars(int count, bool extend, bool byWord, int scrollMode)
{
    LineEntry* entry = LineAt(caretLine_);
    if (!entry) return;
    int line = caretLine_;
    int target = caretColumn_ + count;
    int width = entry->DisplayWidth();
    if (target > width) {
        ++line;
        target = 0;
    } else if (target >= 0 && count >= -1) {
        int chars = 0;
        const wchar_t* text = entry->GetText(&chars);
        int index = entry->IndexOfColumn(caretColumn_);
        if (count < 1) {
            index = std::max(index - 1, 0);
            if (index > 0 && IsLowSurrogate(text[index]) && IsHighSurrogate(text[index - 1])) --index;
        } else if (index < chars) {
            index += index + 1 < chars && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]) ? 2 : 1;
        }
        target = entry->ColumnOfIndex(index);
    }
    if (target < 0) {
        if (line > 1) {
            --line;
            LineEntry* above = LineAt(line);
            target = above ? above->DisplayWidth() : 0;
        } else {
            target = 0;
            byWord = false;
        }
    }
    MoveCaret(line, target, extend, byWord, scrollMode);
}

void EditView::SetCaret(int line, int index, int scrollMode)
{
    line = std::clamp(line, 1, lineCount_ + 1);
    LineEntry* entry = LineAt(line);
    if (!entry) return;
    SelRange old = GetSelectionRange();
    int anchorLine = line, anchorColumn = 0, caretLine = line, caretColumn = 0;
    if (line <= lineCount_) {
        if (index == -2) {
            caretLine = line + 1;
        } else if (index == -1) {
            anchorColumn = entry->DisplayWidth();
        } else {
            anchorColumn = caretColumn = entry->ColumnOfIndex(std::clamp(index, 0, entry->Length()));
        }
    }
    SetSelection(old, anchorLine, anchorColumn, caretLine, caretColumn);
    PostCaretUpdate(scrollMode);
}

void EditView::SetSelectionOffsets(int anchor, int caret, int scrollMode)
{
    auto position = [this](int offset, int* line, int* column) {
        int index = 0;
        *line = LineFromOffset(offset < 0 ? textLength_ + 1 : offset + 1, &index);
        LineEntry* entry = LineAt(*line);
        *column = entry ? entry->ColumnOfIndex(index) : 0;
    };
    int anchorLine = 1, anchorColumn = 0, caretLine = 1, caretColumn = 0;
    position(anchor, &anchorLine, &anchorColumn);
    position(caret, &caretLine, &caretColumn);
    SelRange old = GetSelectionRange();
    SetSelection(old, anchorLine, anchorColumn, caretLine, caretColumn);
    PostCaretUpdate(scrollMode);
}

void EditView::SelectLines(int first, int last)
{
    last = std::min(last, lineCount_);
    first = std::max(first, 1);
    if (first > last || !LineAt(last + 1)) return;
    SelRange old = GetSelectionRange();
    SetSelection(old, first, 0, last + 1, 0);
    PostCaretUpdate(static_cast<int>(ScrollMode::kNone));
}

void EditView::SelectLineSpan(int a, int b)
{
    if (a < 1 || b < 1) return;
    (a > b ? a : b) += 1;
    a = std::min(a, lineCount_ + 1);
    b = std::min(b, lineCount_ + 1);
    if (!LineAt(std::max(a, b))) return;
    SelRange old = GetSelectionRange();
    SetSelection(old, a, 0, b, 0);
    PostCaretUpdate(static_cast<int>(ScrollMode::kNone));
}

void EditView::SelectWordAt(int column)
{
    LineEntry* entry = LineAt(caretLine_);
    if (!entry) return;
    int start = entry->WordStart(column);
    int end = entry->WordEnd(column);
    MoveCaret(caretLine_, start, false, false, static_cast<int>(ScrollMode::kNearest));
    MoveCaret(caretLine_, end, true, false, static_cast<int>(ScrollMode::kNearest));
}

void EditView::SelectProcedure()
{
    int header = GetHeaderEndLine();
    if (anchorLine_ <= header) {
        SelectLines(1, header);
        return;
    }
    auto isEnd = [this](int line) {
        LineEntry* entry = LineAt(line);
        return entry && line_kind::IsProcedureEnd(entry->GetKindFor(0));
    };
    int start = header;
    for (int line = anchorLine_ - 1; line > header; --line)
        if (isEnd(line)) {
            start = line;
            break;
        }
    int end = lineCount_;
    for (int line = anchorLine_; line < lineCount_; ++line)
        if (isEnd(line)) {
            end = line;
            break;
        }
    SelectLines(start + 1, end);
}

} // namespace kvb::ide
