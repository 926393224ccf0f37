// A sheet's life, its text, the modified flag and the undo and redo chains, and the breakpoint marks it forwards.
#include "ide/editor/model/sheet.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/model/view_window.h"
#include "ide/editor/text/ident_table.h"
#include "ide/frame/window/editor_frame.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace kvb::ide {

namespace {

// Holds a sheet's text in its view, or in savedText_ when there is none, and keeps names, history
// and host in step with it. Loading runs from LoadFileText through Reload, which sets the text,
// renames the sheet if asked and clears the history; MarkSaved goes straight to Rename, which also
// drops and rescans the declarations. RecordUndo stores snapshots of lines, and Undo replays them
// while handing the opposite chain to the view. While undoDepth_ is above zero, recording and
// clearing do nothing, so a replay cannot disturb the chains it walks.
constexpr UINT kChangedNotification = EN_CHANGE;
constexpr wchar_t kChangedCommand[] = L"!changed";
/// Debugger texts that concern every editor.
constexpr int kAllEditors = -1;

} // namespace

// ---- Undo records ----

void UndoRecord::Push(UndoRecord*& chain, WString text, int textLength, int first, int last, int lineCount,
                      int caretLine, int caretColumn, bool modified, bool joined)
{
    // The newest record is at the head, so a full chain gives up its tail, the oldest step.
    if (Count(chain) >= kChainLimit) {
        UndoRecord** link = &chain;
        while ((*link)->next) link = &(*link)->next;
        delete *link;
        *link = nullptr;
    }
    UndoRecord* record = new (std::nothrow) UndoRecord;
    if (!record) {
        // Without this record the older ones would be applied to text they were not taken from, so
        // the whole chain goes.
        FreeChain(chain);
        return;
    }
    record->text = std::move(text);
    record->textLength = textLength;
    record->firstLine = first;
    record->lastLine = last;
    record->lineCount = lineCount;
    record->caretLine = caretLine;
    record->caretColumn = caretColumn;
    record->modifiedAfter = modified;
    record->joined = joined;
    record->next = chain;
    chain = record;
}

void UndoRecord::FreeChain(UndoRecord*& chain)
{
    while (chain) delete std::exchange(chain, chain->next);
}

int UndoRecord::Count(const UndoRecord* chain)
{
    int count = 0;
    for (; chain; chain = chain->next) ++count;
    return count;
}

// ---- Life ----

Sheet::Sheet(SheetHost& host, SheetKind kind, Sheet** first, Sheet** last)
    : host_(host), listFirst_(first), listLast_(last), sheetKind_(kind)
{
    // The view may come out null when memory is short, which is why the methods below test it and
    // fall back on savedText_ or do nothing.
    view_.reset(new (std::nothrow) EditView(host, *this));
    // The frame behind the host answers the contexts' questions to the engine; a test's host has none.
    EditorFrame* frame = dynamic_cast<EditorFrame*>(&host);
    engineContext_ = std::make_unique<BrowseContext>(frame, this, nullptr);
    sourceContext_ = std::make_unique<BrowseContext>(frame, this, nullptr);
    sourceContext_->AddRootLibrary();
    // The sheet joins the list at its tail. Without both list ends it stays unlisted, and the
    // destructor tests the same pair.
    if (listFirst_ && listLast_) {
        prev_ = *listLast_;
        if (prev_)
            prev_->next_ = this;
        else
            *listFirst_ = this;
        *listLast_ = this;
    }
}

Sheet::~Sheet()
{
    DropUses();
    DropAllUsedSheetLists();
    DropDirectives();
    withEvents_.clear();
    macroKeywords_.reset();
    privateNames_.reset();
    publicNames_.reset();
    view_.reset();
    if (listFirst_ && listLast_) {
        if (prev_)
            prev_->next_ = next_;
        else if (*listFirst_ == this)
            *listFirst_ = next_;
        if (next_)
            next_->prev_ = prev_;
        else if (*listLast_ == this)
            *listLast_ = prev_;
    }
    // The host is told only after the neighbours and list ends have been relinked, so a walk of
    // the list no longer meets this sheet.
    if (IsCodeSheet()) host_.OnSheetUnlinked(*this);
    UndoRecord::FreeChain(undoChain_);
    UndoRecord::FreeChain(redoChain_);
}

bool Sheet::IsCurrent() const { return host_.CurrentSheet() == this; }

bool Sheet::HasHostName() const
{
    return !macroName_.IsEmpty() && macroName_.FirstChar() != L'*' && macroName_.FindChar(L'>') != kNone;
}

// Names compare without regard to case, and the sheet counts as using itself. The directives are
// read before uses_ is walked, and each entry is mapped relative to this sheet's own name.
bool Sheet::UsesModule(const wchar_t* name)
{
    if (!name) return false;
    if (lstrcmpiW(macroName_.Text(), name) == 0) return true;
    ReadDirectives();
    for (const UsesEntry& use : uses_) {
        WString mapped = host_.MapMacroName(use.moduleName.Get(), macroName_.Get());
        if (lstrcmpiW(mapped.Text(), name) == 0) return true;
    }
    return false;
}

WString Sheet::GetKindText(bool localized)
{
    if (moduleKind_ == ModuleKind::kObject) {
        if (localized && objectTypeName_.Equals(host_.ObjectKindName()))
            return host_.GetModuleKindText(static_cast<int>(ModuleKind::kObject), true);
        return objectTypeName_;
    }
    return host_.GetModuleKindText(static_cast<int>(moduleKind_), localized);
}

int Sheet::GetLanguage() const { return language_ != -1 ? language_ : host_.GetDefaultLanguage(); }

// ---- Text ----

WString Sheet::GetText(int* count) const
{
    if (view_) return view_->GetText(count);
    if (count) *count = savedText_.Length();
    return savedText_;
}

int Sheet::GetTextLength() const { return view_ ? view_->TextLength() : savedText_.Length(); }

void Sheet::SetText(const wchar_t* text, int count)
{
    if (view_)
        view_->SetText(text, count);
    else
        savedText_ = line_text::MakeString(text ? text : L"", count < 0 ? TextLength(text) : count);
    ReportChanged();
}

void Sheet::LoadFileText(const wchar_t* name, const wchar_t* text, int count)
{
    if (count < 0) count = TextLength(text);
    const wchar_t* code = ReadReferenceBlock(text, count);
    // The code is the tail of the same buffer: if it begins 40 characters into a text of 100, 60
    // are left. A null result means no code at all.
    int codeCount = code ? count - static_cast<int>(code - text) : 0;
    Reload(name != nullptr, name, code, codeCount);
}

WString Sheet::ComposeFileText(int* count) const
{
    std::wstring file = headerText_.Text();
    int codeCount = 0;
    WString code = view_ ? view_->GetTextAsLoaded(&codeCount) : savedText_;
    if (!view_) codeCount = code.Length();
    // A header cut short inside a line keeps that line its own: what follows it starts on the next one.
    if (!file.empty() && file.back() != L'\n' && (!referenceText_.IsEmpty() || codeCount > 0)) file += L"\r\n";
    file += referenceText_.Text();
    file.append(code.Text(), codeCount);
    // A sheet with no header, references or code still yields one line break, never an empty file.
    if (file.empty()) file = L"\r\n";
    if (count) *count = static_cast<int>(file.size());
    return line_text::MakeString(file);
}

void Sheet::MarkSaved(const wchar_t* name) { Rename(true, name, false); }

// The new text goes in before Rename, because Rename scans declarations and must see that text.
// While remote text is being read, the selection is carried over as offsets and the caret is not
// reset.
void Sheet::Reload(bool rename, const wchar_t* newName, const wchar_t* text, int count)
{
    bool keepSelection = host_.IsReadingRemoteText() && view_;
    int anchor = 0, caret = 0;
    if (keepSelection) view_->GetSel(&anchor, &caret);
    SetText(text, count);
    if (keepSelection) view_->SetSelectionOffsets(anchor, caret, static_cast<int>(ScrollMode::kNone));
    if (rename) Rename(false, newName, !keepSelection);
    macroLoaded_ = false;
    disposable_ = false;
    modified_ = false;
    // The old records describe lines of the replaced text.
    if (!undoDepth_) ClearUndo();
}

bool Sheet::Rename(bool notify, const wchar_t* newName, bool resetCaret)
{
    host_.DropEngineTables(*this);
    // Kept because the host needs both names after the new one has been assigned.
    WString oldName = macroName_;
    macroName_.Assign(newName);
    bool reset = false;
    if (resetCaret && lstrcmpiW(oldName.Text(), macroName_.Text()) != 0) {
        if (view_) view_->SetCaret(1, 0, static_cast<int>(ScrollMode::kNearest));
        reset = true;
    }
    // Saved as the flag's clearing does it: undoing past this point makes the sheet modified again.
    SetModified(false);
    // The old declarations and used sheet lists have to be gone before the scan below builds them
    // from the current text.
    DropDeclarations();
    DropAllUsedSheetLists();
    if (notify && !oldName.Equals(macroName_.Text())) host_.RenameMacro(oldName.Get(), macroName_.Get());
    ScanDeclarations();
    return reset;
}

void Sheet::GoToLine(int line, int column, int scrollMode)
{
    // Another sheet may be in front, so this one is activated before its caret moves, and it takes
    // the focus last.
    if (IsCodeSheet() && !IsCurrent()) host_.ActivateSheet(*this);
    if (view_) view_->MoveCaret(line, column, false, false, scrollMode);
    host_.FocusSheet(*this);
}

void Sheet::SetTabWidth(bool asSpaces, int width)
{
    if (view_) view_->SetTabWidth(asSpaces, width);
}

void Sheet::ClearExecutionLine()
{
    if (view_) view_->ClearExecutionLine();
}

void Sheet::ClearStackLine()
{
    if (view_) view_->ClearStackLine();
}

void Sheet::CommitEditedLine()
{
    if (view_) view_->CommitEditedLine();
}

// ---- Modified state ----

void Sheet::SetModified(bool modified)
{
    modified_ = modified;
    if (!modified) {
        if (view_) {
            view_->ClearExecutionLine();
            view_->CommitEditedLine();
        }
        // The present text is now the unmodified one, so each recorded state differs from it.
        // Stepping to one in either direction must therefore set the flag again.
        for (UndoRecord* chain : {undoChain_, redoChain_})
            for (UndoRecord* record = chain; record; record = record->next) record->modifiedAfter = true;
    } else {
        disposable_ = false;
    }
    PostChange();
    if (IsCodeSheet()) ReportChanged();
}

// Posted, not sent, so the parent handles it after the current change has finished. It has the
// form of an edit control's notification: control id in the low word, code in the high word,
// window handle in the other parameter.
void Sheet::PostChange()
{
    if (!window_) return;
    HWND window = window_->Window();
    if (HWND parent = window ? GetParent(window) : nullptr)
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), kChangedNotification),
                     reinterpret_cast<LPARAM>(window));
}

void Sheet::ReportChanged()
{
    // Text that arrives from the remote side is not announced back to it.
    if (!IsCodeSheet() || host_.IsRemote() || host_.IsReadingRemoteText() || !host_.IsSynchronized()) return;
    host_.SendDebugCommand(kChangedCommand, macroName_.Get(), kAllEditors, kNone, kNone);
}

// ---- Undo and redo ----

void Sheet::RecordUndo(int firstLine, int lastLine, int lineCount, bool newStep, bool join)
{
    if (undoDepth_ || !view_) return;
    // Any new edit ends the redo history, even one that is merged into the last record below.
    UndoRecord::FreeChain(redoChain_);
    // Repeated edits to the same lines share one record, which already holds the text from before
    // the first of them. Typing ten letters in one line can so be a single step, unless the caller
    // asks for a new step or a joined one.
    if (!newStep && !join && undoChain_ && undoChain_->firstLine == firstLine && undoChain_->lastLine == lastLine &&
        undoChain_->lineCount == lineCount)
        return;
    // Text, caret and modified flag are taken as they stand at this call, so it belongs before the
    // edit.
    int length = 0;
    WString text = view_->GetLinesText(firstLine, lastLine, &length);
    UndoRecord::Push(undoChain_, std::move(text), length, firstLine, lastLine, lineCount, view_->CaretLine(),
                     view_->CaretColumn(), modified_, join);
}

void Sheet::Undo(UndoChain which)
{
    UndoRecord*& chain = which == UndoChain::kUndo ? undoChain_ : redoChain_;
    UndoRecord*& other = which == UndoChain::kUndo ? redoChain_ : undoChain_;
    if (!view_ || !chain) return;
    ++undoDepth_;
    // A joined record goes with the one before it, and that one may be joined in turn: a smart Enter is the line
    // break, its block end and its first line's indentation, undone as one.
    bool joinedToPrevious = false;
    while (chain) {
        // The record leaves its chain before it is applied, and this loop owns it until the delete
        // below.
        UndoRecord* record = std::exchange(chain, chain->next);
        view_->ApplyUndoRecord(*record, joinedToPrevious, other);
        joinedToPrevious = true;
        const bool joined = record->joined;
        delete record;
        // With records C (joined), B (joined) and A (not joined) from the head, all three are
        // applied and the loop stops after A.
        if (!joined) break;
    }
    --undoDepth_;
    PostChange();
    if (host_.IsSynchronized()) host_.SendDebugCommand(kChangedCommand, macroName_.Get(), kAllEditors, kNone, kNone);
}

int Sheet::CountUndoSteps(UndoChain which) const
{
    int steps = 0;
    // A joined run ends in one record that is not joined, so counting only those gives the number
    // of Undo calls: C, B and A above count as one.
    for (const UndoRecord* record = Chain(which); record; record = record->next)
        if (!record->joined) ++steps;
    return steps;
}

void Sheet::ClearUndo()
{
    if (undoDepth_) return;
    UndoRecord::FreeChain(undoChain_);
    UndoRecord::FreeChain(redoChain_);
}

void Sheet::DropLastUndo()
{
    if (undoDepth_ || !undoChain_) return;
    delete std::exchange(undoChain_, undoChain_->next);
}

// ---- Breakpoints ----

void Sheet::SetBreakpointMark(int line, int state)
{
    // A remote host is not asked, and the flag keeps its last value.
    if (!host_.IsRemote()) macroLoaded_ = host_.IsMacroSheet(*this);
    if (!view_) return;
    if (line)
        view_->SetBreakpointMark(line, state);
    else
        view_->ClearBreakpointMarks();
}

void Sheet::RefreshMacroState()
{
    if (!host_.IsRemote()) macroLoaded_ = host_.IsMacroSheet(*this);
    if (view_) view_->ClearBreakpointMarks();
}

bool Sheet::RevalidateBreakpoints()
{
    // The check runs once until Reload or a mark change resets the flag. Setting it before the
    // call makes a nested call return at once.
    if (macroLoaded_ || !view_) return true;
    macroLoaded_ = true;
    return view_->RevalidateBreakpoints();
}

bool Sheet::HasBreakpoint(int line) { return view_ && view_->HasBreakpoint(line); }

bool Sheet::CopyBreakpointLines(SAFEARRAY* array, VARTYPE elementType)
{
    if (!array || !view_ || SafeArrayGetDim(array) != 1) return false;
    // The array is resized to the number of breakpoints but keeps the caller's lower bound. One
    // bound is enough because arrays of other dimensions were turned away above.
    SAFEARRAYBOUND bound{static_cast<ULONG>(view_->BreakpointCount()), array->rgsabound[0].lLbound};
    if (FAILED(SafeArrayRedim(array, &bound))) return false;
    view_->CopyBreakpointLines(array, elementType);
    return true;
}

// ---- Declarations ----

void Sheet::DropDeclarations()
{
    // privateNames_ doubles as the sign that declarations exist; without it there is nothing to
    // drop.
    if (!privateNames_) return;
    std::fill(std::begin(defTypes_), std::end(defTypes_), 0);
    sourceContext_->Clear();
    // Clearing removes the root library too, so it is added again as in the constructor.
    sourceContext_->AddRootLibrary();
    privateNames_.reset();
    publicNames_.reset();
}

void Sheet::SetIdentTable(IdentTable* table)
{
    macroKeywords_.reset(table);
    if (!table) engineContext_->Clear();
}

IdentTable* const* Sheet::GetLookupTables(int* count)
{
    *count = 0;
    // The slots are refilled on each call because the name tables may have been replaced since.
    // Their order is the search order: private names, public names, then the public names of each
    // used sheet. Slots can be null, and the sheets keep ownership of the tables.
    if (lookupTables_.empty()) return nullptr;
    lookupTables_[0] = privateNames_.get();
    lookupTables_[1] = publicNames_.get();
    for (size_t i = 0; i < usedSheets_.size() && i + 2 < lookupTables_.size(); ++i)
        lookupTables_[i + 2] = usedSheets_[i]->publicNames_.get();
    *count = static_cast<int>(lookupTables_.size());
    return lookupTables_.data();
}

// Batches nest, and only the end of the outermost one runs the check. A surplus end is ignored.
void Sheet::BatchUpdate(bool begin)
{
    if (begin)
        ++batchDepth_;
    else if (batchDepth_ > 0 && --batchDepth_ == 0)
        VerifyWithEvents();
}

void Sheet::AddSourceType(const DeclarationRecord& record)
{
    sourceContext_->AddSourceType(record.name.Text(), nullptr, nullptr, true, false, &record);
}

std::uint16_t Sheet::DefType(wchar_t first) const
{
    if (first >= 128) return defTypes_[0];
    // Lower case shares the upper-case slot: 'b' is 98 - 97 + 65 = 66, the slot of 'B'. Characters
    // from 128 up use slot 0.
    return defTypes_[first >= L'a' && first <= L'z' ? first - L'a' + L'A' : first];
}

void Sheet::SetDefType(wchar_t letter, std::uint16_t type)
{
    // Zero means unset, so the first type given to a letter stays until DropDeclarations clears
    // the table.
    if (letter < 256 && defTypes_[letter] == 0) defTypes_[letter] = type;
}

const wchar_t* Sheet::TypeSuffixText(wchar_t first, wchar_t suffix) const
{
    return ide::TypeSuffixText(defTypes_, static_cast<Dialect>(language_), first, suffix);
}

} // namespace kvb::ide
