// The text model of one sheet: its lines, caret and selection, the debugger's line highlights, breakpoint marks and
// the private copy of the line being typed. It knows no window: the window that shows it (if any) is told of changes
// through ViewWindow, and the frame is asked through SheetHost.
//
// Line numbers start at 1, and one empty line always follows the last, so that the caret can stand below the text.
// A column is where a character shows, with tabs expanded. An offset counts two units for every line break; the view
// counts offsets from 1, its messages from 0.
#pragma once

#include "base/platform.h"
#include "ide/editor/model/sel_range.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/text/line_kind.h"
#include "ide/editor/text/line_scanner.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"

#include <cstdint>
#include <string>

namespace kvb::ide {

class EditView;
class Sheet;
class SheetHost;
class ViewWindow;
struct UndoRecord;

/// One line of a view. A line that is not private is a span of the view's text; the line being typed, and every
/// line an edit has touched, holds a private copy.
class LineEntry {
public:
    /// The line's characters without its break; `count` receives their number.
    const wchar_t* GetText(int* count) const;
    int Length() const;
    int LengthWithBreak() const { return Length() + 2; }
    WString GetTextWithBreak() const;
    /// Copies the line and CR LF into a buffer; answers the end of what was written.
    wchar_t* CopyWithBreak(wchar_t* buffer) const;
    /// Ends with a blank and an underscore, so that the next line continues it.
    bool EndsWithContinuation() const;

    int DisplayWidth() const;
    /// The characters before a display column, and between two columns.
    WString LeftColumns(int column) const;
    WString MidColumns(int from, int to) const;
    int IndexOfColumn(int column) const;
    /// -1 gives the width.
    int ColumnOfIndex(int index) const;
    /// The text as shown: re-cased first, then tabs expanded.
    WString GetDisplayText();
    /// The text, re-cased first when asked.
    WString GetTextPretty(bool recase);

    /// Gives the line a copy of its text of its own.
    bool MakePrivate();
    bool SetText(const wchar_t* text) { return SetTextN(text, TextLength(text)); }
    /// Replaces the text (it may hold NULs); reports the kind change.
    bool SetTextN(const wchar_t* text, int count);
    bool Append(const wchar_t* text, int count);

    /// The cached kind as the sheet's dialect reads it; kUnclassified until it is computed.
    LineKind GetKind() const;
    /// The kind, classifying the line first when needed. With the mask of procedure ends only a line that starts
    /// with End is classified; any other answers 0.
    LineKind GetKindFor(LineKind mask);

    /// Word boundaries on the line's display text, in display columns.
    int WordStart(int column);
    int WordEnd(int column);
    int NextWordStart(int column);
    int PrevWordEnd(int column);

    /// Re-cases the identifiers from the frame's keyword tables and the sheet's declared names into the line's
    /// text. With `commit`, the line's spelling is tidied as well ("endif", leading tabs, trailing blanks). For
    /// lines that are being edited or put in: showing or reading a line re-cases a copy, so that the module's text
    /// does not change behind its modified flag.
    void PrettyList(bool commit);

    bool IsPrivate() const { return isPrivate_; }
    bool HasBreakpoint() const { return breakpoint_; }

private:
    /// The line as pretty-listing spells it; false when nothing applies (the text is then left unset).
    bool PrettyListed(bool commit, std::wstring& result);
    friend class EditView;

    const LineEntry* Next() const { return this + 1; }
    /// The line's text in display form (tabs expanded).
    WString ExpandedText() const;

    EditView* owner_ = nullptr;
    WString privateText_;
    /// Units of privateText_ (it may hold NULs).
    int privateLength_ = 0;
    /// The line's first character inside the view's text; kept by a private line so that the line before it still
    /// finds its end.
    const wchar_t* start_ = nullptr;
    bool isPrivate_ = false;
    bool breakpoint_ = false;
    LineKind kind_ = line_kind::kUnclassified;
};

/// A walk over the logical lines of a view whose kind matches a mask (message 0x48C). The callback answers false to
/// stop the walk.
struct LineWalk {
    using Callback = bool (*)(LineWalk& walk);

    void Init(void* walkContext, Callback walkCallback, LineKind walkMask)
    {
        context = walkContext;
        callback = walkCallback;
        mask = walkMask;
        scanner.Clear();
    }

    void* context = nullptr;
    Callback callback = nullptr;
    /// 0 passes every logical line.
    LineKind mask = 0;
    bool forward = true;
    /// The OR of the kinds of the logical line's lines.
    LineKind kind = 0;
    int caretLine = 0;
    int firstLine = 0;
    int lastLine = 0;
    const wchar_t* text = nullptr;
    int length = 0;
    LineScanner scanner;
    /// The joined text of a logical line whose lines are not one span of the view's text.
    WStringBuilder joined;
};

class EditView {
public:
    EditView(SheetHost& host, Sheet& sheet);
    EditView(const EditView&) = delete;
    EditView& operator=(const EditView&) = delete;
    ~EditView();

    SheetHost& Host() const { return host_; }
    Sheet& OwnerSheet() const { return sheet_; }

    // ---- Text ----

    /// Replaces the whole text (`count` -1: up to its terminator; the text may hold NULs when counted). A text that
    /// does not end with CR LF gets one.
    void SetText(const wchar_t* text, int count = kNone);
    /// The whole text; `count` receives its length (it may hold NULs).
    WString GetText(int* count = nullptr) const;
    /// The whole text without the CR LF that SetText added, so that an unedited text goes back as it came.
    WString GetTextAsLoaded(int* count = nullptr) const;
    int TextLength() const { return textLength_; }
    int LineCount() const { return lineCount_; }
    /// Builds the entries up to a line; false when memory runs out.
    bool IndexLinesTo(int line);
    /// The entry of line 1..LineCount() + 1, built as needed; null for any other line.
    LineEntry* LineAt(int line);

    // ---- Positions (1-based offsets) ----

    int LineStartOffset(int line);
    /// The line of an offset; `index` receives the index inside it. Offsets past the text give the empty last line.
    int LineFromOffset(int offset, int* index);
    /// -1 when the line does not exist.
    int OffsetOf(int line, int column);
    int ColumnOfOffset(int offset);
    int CaretOffset();
    int AnchorOffset();
    /// 0-based anchor and caret offsets, not ordered.
    void GetSel(int* anchor, int* caret);
    /// Characters of lines first..last with their breaks.
    int CountChars(int first, int last);
    /// The first and last line of the logical line around a line.
    void LogicalLineRange(int line, int* first, int* last);
    int LogicalLineStartOffset(int line);
    /// The logical line's lines joined with CR LF.
    WString LogicalLineText(int line);

    // ---- Queries ----

    /// Lines first..last, each with CR LF; `count` receives the length (the lines may hold NULs).
    WString GetLinesText(int first, int last, int* count = nullptr);
    WString GetSelectedText();
    int GetSelectionLength();
    SelRange GetSelectionRange() const;
    bool HasSelection() const { return anchorLine_ != caretLine_ || anchorColumn_ != caretColumn_; }
    WString CaretLineText();
    WString CaretLineDisplayText();
    int CaretLineWidth();

    // ---- Edits ----

    bool InsertLines(int first, int last);
    bool DeleteLines(int first, int last);
    /// Lines first..last become the lines of a text (CR LF between them; a final CR LF ends the last one).
    void ReplaceLines(const wchar_t* text, int first, int last);
    /// Replaces the selection by a text that may hold CR LF; null deletes. `newStep` starts a new undo step, `join`
    /// makes it undo together with the step before.
    void ReplaceSelection(const wchar_t* text, bool newStep, bool join, int scrollMode);
    /// Restores the lines of an undo record and pushes the inverse record, with `join`, onto `otherChain`.
    void ApplyUndoRecord(const UndoRecord& record, bool join, UndoRecord*& otherChain);
    void CommitEditedLine();
    /// The leading blanks of the line that opens the block that a closing or middle line of `kind` at `line`
    /// belongs to (the blocks that open and close in between are passed over); false when another kind of block,
    /// or a procedure, comes first.
    bool FindBlockIndent(int line, LineKind kind, WString& indent);
    /// Moves the '#Reference lines out of the code: each stands once at the end of the result, which starts as
    /// `text`.
    WString ExtractReferenceLines(const wchar_t* text);

    // ---- Markers ----

    void SetExecutionLine(int line);
    void ClearExecutionLine() { SetExecutionLine(0); }
    /// Removes an execution highlight that overlaps lines first..last.
    void ClearExecutionLineIn(int first, int last);
    void SetStackLine(int line);
    void ClearStackLine() { SetStackLine(0); }
    /// State > 0 sets, < 0 clears, 0 toggles the mark of a line.
    void SetBreakpointMark(int line, int state);
    void ClearBreakpointMarks();
    bool HasBreakpoint(int line);
    /// Writes the marked lines as 16-bit (VT_I2), 32-bit (VT_I4) or VARIANT (VT_VARIANT) elements.
    void CopyBreakpointLines(SAFEARRAY* array, VARTYPE elementType);
    /// Has the engine set a breakpoint for every mark; a mark the engine refuses is dropped. False when one was.
    bool RevalidateBreakpoints();
    void SetDropMarker(int line, int column);
    /// The last line of the module header, for the separator under it; 0 when there is none.
    int GetHeaderEndLine();
    void ResetHeaderEnd();
    /// The help topic of a VB_HelpId attribute among the lines from `line` to the end of its procedure.
    bool FindHelpId(int line, long* id);

    // ---- Settings and walking ----

    void SetTabWidth(bool asSpaces, int width);
    /// start 0: forward over every line; start < 0: forward over -start lines; start > 0: backward from the caret
    /// line until the first line is below `start`. True when the walk ran to its end.
    bool WalkLines(LineWalk& walk, int start);
    /// Shows the visible lines again after the frame's tables changed, re-cased by the new ones.
    void PrettyListVisibleLines();
    /// Reads the module's declarations now, so that lines put in re-case from the names declared anywhere in it.
    void PrepareModuleNames();
    /// The text messages of the view; `handled` says whether it knew the message.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // ---- Selection and caret ----

    void SetSelection(const SelRange& old, int anchorLine, int anchorColumn, int caretLine, int caretColumn);
    void MoveCaret(int line, int column, bool extend, bool byWord, int scrollMode);
    void MoveCaretBy(int lines, int columns, bool extend);
    void MoveCaretToLine(int line, bool extend);
    void MoveCaretLines(int count, bool extend);
    void MoveCaretToColumn(int column, bool extend);
    void MoveCaretChars(int count, bool extend, bool byWord, int scrollMode);
    /// index -2: the whole line with its break; -1: the line's text with the caret at its start.
    void SetCaret(int line, int index, int scrollMode);
    /// 0-based offsets; -1, and any offset past the text, mean the end.
    void SetSelectionOffsets(int anchor, int caret, int scrollMode);
    void SelectLines(int first, int last);
    void SelectLineSpan(int a, int b);
    void SelectWordAt(int column);
    void SelectProcedure();

    // ---- State the text area reads and sets ----

    ViewWindow* Window() const;
    int CaretLine() const { return caretLine_; }
    int CaretColumn() const { return caretColumn_; }
    int AnchorLine() const { return anchorLine_; }
    int AnchorColumn() const { return anchorColumn_; }
    int TopLine() const { return topLine_; }
    void SetTopLine(int line) { topLine_ = line; }
    int LeftColumn() const { return leftColumn_; }
    void SetLeftColumn(int column) { leftColumn_ = column; }
    int EditedLine() const { return editedLine_; }
    int DropLine() const { return dropLine_; }
    int DropColumn() const { return dropColumn_; }
    int ExecFirst() const { return execFirst_; }
    int ExecLast() const { return execLast_; }
    int StackFirst() const { return stackFirst_; }
    int StackLast() const { return stackLast_; }
    /// A parenthesis highlight (slot 0..3); line 0 when the slot is unused.
    int BraceLine(int slot) const { return braceLines_[slot]; }
    int BraceColumn(int slot) const { return braceColumns_[slot]; }
    int BreakpointCount() const { return breakpointCount_; }
    int TabWidth() const { return tabWidth_; }
    bool TabAsSpaces() const { return tabAsSpaces_; }
    int CharLimit() const { return charLimit_; }
    void SetCharLimit(int limit) { charLimit_ = limit; }
    bool HasPrivateLines() const { return hasPrivateLines_; }
    int IndexedCount() const { return indexedCount_; }
    bool IsCodeSheet() const;

    /// The frame's update bits of one edit are collected and sent once at its end.
    void BeginUpdate() { ++updateDepth_; }
    void EndUpdate();
    void NotifyKindChange(LineEntry& entry, LineKind oldKind);

private:
    void AlignBlockLine(int line);
    friend class LineEntry;

    static constexpr int kIndexStep = 32;
    static constexpr int kBraceSlots = 4;

    bool GrowLines(int line);
    void FreeEntries();
    void ResetEntry(LineEntry& entry);
    void MakeEmptyPrivate(LineEntry& entry, const wchar_t* start);
    /// The sheet's language; held for the length of a walk, so that every line does not ask the code unit.
    int Language() const;
    void HoldLanguage(bool hold);
    /// The built entry of a line, without building anything.
    LineEntry& Entry(int line) { return lines_[line]; }
    void AddUpdate(std::uint32_t bits);
    void RepaintLines(int first, int last);
    void TrimToCharLimit();
    void UpdateBraces();
    void PostCaretUpdate(int scrollMode);
    void ClearHighlight(int& first, int& last);
    bool PassLogicalLine(LineWalk& walk, int first, int last);

    SheetHost& host_;
    Sheet& sheet_;

    LineEntry* lines_ = nullptr;
    bool hasPrivateLines_ = false;
    int textLength_ = 0;
    int lineCount_ = 0;
    int indexedCount_ = 0;
    int capacity_ = 0;
    int textLineCount_ = 0;
    /// The text as SetText took it, ending with CR LF when not empty; textChars_ units long.
    WString text_;
    int textChars_ = 0;
    /// SetText added the final CR LF.
    bool addedFinalBreak_ = false;

    int caretLine_ = 1;
    int caretColumn_ = 0;
    int caretOffset_ = 0;
    int anchorLine_ = 1;
    int anchorColumn_ = 0;
    int anchorOffset_ = 0;
    int dropLine_ = 0;
    int dropColumn_ = 0;
    int topLine_ = 1;
    int leftColumn_ = 0;
    int editedLine_ = 0;
    LineKind editedKind_ = line_kind::kUnclassified;
    int braceLines_[kBraceSlots] = {};
    int braceColumns_[kBraceSlots] = {};
    int execFirst_ = 0;
    int execLast_ = 0;
    int stackFirst_ = 0;
    int stackLast_ = 0;
    /// kHeaderUnknown, kHeaderComputing, or the line at which the last computation stopped.
    int headerState_ = -1;
    int breakpointCount_ = 0;
    int tabWidth_ = 4;
    bool tabAsSpaces_ = false;
    int charLimit_ = 0;
    int updateDepth_ = 0;
    std::uint32_t pendingUpdate_ = 0;
    int heldLanguage_ = -2;
};

/// The exit targets of the procedure at the caret, for completion after "Exit": "All", then the keyword of each
/// block still open at the caret. `procedureLine` is the procedure's first line; 0 when the caret is in none.
void AppendExitTargets(WStringBuilder& out, EditView& view, int procedureLine);

} // namespace kvb::ide
