// The object and procedure lists above the code pane: filled in full when dropped down, reduced to the caret's
// object and procedure whenever the caret moves to another line, and the caret's procedure found on the way.
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/ident_table.h"
#include "ide/editor/text/line_kind.h"
#include "ide/editor/text/line_scanner.h"
#include "ide/editor/text/list_refs.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"
#include <korvane/codeunit.h>

#include <algorithm>
#include <new>

namespace kvb::ide {
namespace {

using namespace line_kind;

// Compared with >=, so the order of ModuleKind matters: this kind and those after it count as
// modules with an object of their own.
constexpr ModuleKind kFirstObjectKind = ModuleKind::kObject;

/// The third blank-separated word of a prototype line.
WString ThirdWord(const WString& line)
{
    // For "Private Sub Button_Click()" the two blanks put the start at 12 and the parenthesis ends
    // the word, giving "Button_Click". A line with fewer than two blanks gives an empty string,
    // which the caller skips.
    int start = 0;
    for (int word = 0; word < 2; ++word) {
        const int blank = line.FindChar(L' ', start);
        if (blank < 0) return {};
        start = blank + 1;
    }
    const int end = line.FindAnyOf(L" (\r", start);
    return line.Mid(start, end < 0 ? kNone : end - start);
}

template <class Visit>
void ForEachLine(const WString& text, Visit visit)
{
    // A line break at the very end adds no empty line: "a\r\nb\r\n" visits "a" and "b". Empty text
    // visits nothing, and a blank line in between is visited as an empty string.
    for (int at = 0; at < text.Length();) {
        const int end = text.Find(L"\r\n", at);
        visit(text.Mid(at, end < 0 ? kNone : end - at));
        if (end < 0) break;
        at = end + 2;
    }
}

// Callers take an empty name as the sign that the line is no procedure header.
WString ProcedureHeaderName(const WString& text, bool netStyle)
{
    LineScanner scanner(text.Text(), text.Length(), ScanMode::kBlanks);
    bool isPublic = false, isDeclare = false;
    ProcedureKind kind = ProcedureKind::kNone;
    return scanner.ReadProcedureHeader(netStyle, &isPublic, &kind, &isDeclare);
}

bool IsDeclareLine(const WString& text)
{
    LineScanner scanner(text.Text(), text.Length(), ScanMode::kBlanks);
    bool isPublic = false, isDeclare = false;
    ProcedureKind kind = ProcedureKind::kNone;
    scanner.ReadProcedureHeader(false, &isPublic, &kind, &isDeclare);
    return isDeclare;
}

// Returns the index of the entry, old or new, or -1 when it cannot be added. An entry that exists
// already keeps its data, which is why RefillProcedureList sets the data of a listed name
// separately.
int AddOnce(HWND list, const wchar_t* text, LPARAM data)
{
    const ComboBoxRef box{list};
    const int found = box.FindStringExact(text);
    if (found >= 0) return found;
    const int added = box.AddString(text);
    if (added < 0) return -1;
    box.SetItemData(added, data);
    return added;
}

// Selects the text if the list has it; otherwise, or on reset, the list is reduced to this one
// entry. The refill methods take a list of at most one entry as not filled yet, so the next
// drop-down fills it again.
void SelectText(HWND list, const WString& text, bool reset, LPARAM data)
{
    const ComboBoxRef box{list};
    const int found = reset ? -1 : box.FindStringExact(text.Text());
    if (found >= 0) {
        if (box.GetCurSel() != found) box.SetCurSel(found);
        return;
    }
    box.ResetContent();
    const int added = box.AddString(text.Text());
    if (added >= 0) {
        box.SetItemData(added, data);
        box.SetCurSel(added);
    }
}

} // namespace

int EditorFrame::AddObjectName(const wchar_t* text) { return AddOnce(windows.objectList, text, 0); }

// In the procedure list the data is 1 for a procedure found in the code, or for the declarations
// entry, and 0 for a name that is merely offered.
int EditorFrame::AddProcedureName(const wchar_t* text, int data) { return AddOnce(windows.procList, text, data); }

void EditorFrame::GoToChosenProcedure()
{
    GoToOrCreateProcedure(GetObjectComboText(-1).Text(), GetProcedureComboText(-1).Text());
}

void EditorFrame::SelectObjectText(const wchar_t* text, bool reset)
{
    // An empty object name stands for the general part of the module and is shown under its
    // resource text.
    const WString shown = text && *text ? WString(text) : LoadString(IDE_STR_GENERAL);
    SelectText(windows.objectList, shown, reset, 0);
}

void EditorFrame::SelectProcedureText(const wchar_t* text, bool reset)
{
    const WString shown = text && *text ? WString(text) : LoadString(IDE_STR_DECLARATIONS);
    SelectText(windows.procList, shown, reset, 1);
}

void EditorFrame::RefillObjectList(int force)
{
    const ComboBoxRef box{windows.objectList};
    if (!box.window) return;
    // More than one entry means the list is filled already.
    if (!force && box.GetCount() > 1) return;
    // Read before the list is emptied, to be selected again at the end.
    const WString keep = GetObjectComboText(-1);
    box.ResetContent();
    AddObjectName(LoadString(IDE_STR_GENERAL).Text());
    if (CodeUnit()) {
        // The code unit names the handlers it has prototypes for; an object's handler is the object's name, '_' and
        // the event, and a name without '_' is a procedure of the module rather than an object's handler.
        const WString handlers = errors::GetHandlerPrototypes(*this, L"*");
        for (int at = 0; at < handlers.Length();) {
            const int blank = handlers.FindChar(L' ', at);
            const WString word = handlers.Mid(at, blank < 0 ? kNone : blank - at);
            // The last '_' divides object and event, so "Button_1_Click" belongs to "Button_1".
            // Several handlers of one object still give one entry, as AddObjectName passes over
            // duplicates.
            const int bar = word.FindLastChar(L'_');
            if (bar > 0) AddObjectName(word.Left(bar).Text());
            if (blank < 0) break;
            at = blank + 1;
        }
    }
    Sheet* sheet = CurrentSheet();
    if (sheet) {
        for (const WithEventsRecord& record : sheet->WithEventsRecords()) {
            WString name = record.handlerPrefix;
            // The record holds the prefix of the handlers, such as "Button_"; the list shows
            // "Button".
            if (name.LastChar() == L'_') name.DropLastChar();
            if (!name.IsEmpty()) AddObjectName(name.Text());
        }
        if (sheet->GetModuleKind() >= kFirstObjectKind) AddObjectName(sheet->GetKindText(false).Text());
    }
    SelectObjectText(keep.Text(), false);
    // Opened by the user, the list always takes its height; a forced refill sends it only when it changed.
    SetComboDropHeight(IDE_CHILD_OBJECT_LIST, force == 0);
}

// Fills the list for the chosen object in two passes: first the names the code unit offers, then
// the procedures that stand in the text, which are marked with 1. The procedure at the caret ends
// up selected.
void EditorFrame::RefillProcedureList(int force)
{
    const ComboBoxRef box{windows.procList};
    if (!box.window) return;
    // A stale list is refilled even if it has entries, and the flag is cleared so that this
    // happens once.
    if (symbols.procListStale) {
        symbols.procListStale = false;
        force = 1;
    } else if (!force && box.GetCount() > 1) {
        return;
    }
    const WString object = GetObjectComboText(-1);
    WString keep = force ? WString() : GetProcedureComboText(-1);
    box.ResetContent();
    Sheet* sheet = CurrentSheet();
    if (CodeUnit()) {
        // With an object chosen, the pattern limits the prototypes to its handlers and is then cut
        // from their names: "Button_Click" is listed as "Click".
        const WString pattern = object.IsEmpty() ? WString() : object.Concat(L"_");
        ForEachLine(errors::GetHandlerPrototypes(*this, pattern.Text()), [&](const WString& line) {
            WString name = ThirdWord(line);
            if (name.IsEmpty()) return;
            if (!object.IsEmpty())
                name.Delete(0, pattern.Length());
            else if (name.FindChar(L'_') >= 0)
                return;
            if (!name.IsEmpty()) AddProcedureName(name.Text(), 0);
        });
    }
    const bool ownObject =
        sheet && sheet->GetModuleKind() >= kFirstObjectKind && object.Equals(sheet->GetKindText(false).Text());
    // A module's own object offers these two even when no prototype names them.
    if (ownObject) {
        AddProcedureName(L"Initialize", 0);
        AddProcedureName(L"Terminate", 0);
    }
    if (object.IsEmpty()) {
        AddProcedureName(LoadString(IDE_STR_DECLARATIONS).Text(), 1);
    } else {
        // The list must have an entry for the next line to read; a blank one stands in when the
        // object has no handlers.
        if (box.GetCount() == 0) AddProcedureName(L" ", 0);
        keep = GetProcedureComboText(0);
    }
    EditView* view = sheet ? sheet->View() : nullptr;
    if (view) {
        const bool net = sheet->GetLanguage() == 2;
        const int caretLine = view->CaretLine();
        for (int line = 1; line <= view->LineCount(); ++line) {
            int first = 0, last = 0;
            view->LogicalLineRange(line, &first, &last);
            const WString text = view->LogicalLineText(line);
            const LineKind kind = ClassifyLine(text.Text());
            // Jumps to the end of a continued statement, so that its other lines are not read as
            // headers of their own.
            line = last;
            // Both bits are required: a line at procedure level that opens no block, such as an
            // End line, starts no entry.
            if ((kind & (kOpensBlock | kProcedureLevel)) != (kOpensBlock | kProcedureLevel)) continue;
            const WString name = ProcedureHeaderName(text, net);
            if (name.IsEmpty()) continue;
            WString listed = name;
            const WString owner = errors::IsEventHandlerName(*this, listed);
            // Handlers of another object are left out, and with no object chosen so are the
            // handlers of all objects.
            if (!EqualsNoCase(owner.Text(), object.Text())) continue;
            // A name offered by a prototype is now marked as present in the code. One that is not
            // listed is added for the general part and skipped for an object.
            const int found = ComboBoxRef{windows.procList}.FindStringExact(listed.Text());
            if (found >= 0)
                ComboBoxRef{windows.procList}.SetItemData(found, 1);
            else if (object.IsEmpty())
                AddProcedureName(listed.Text(), 1);
            else
                continue;
            // Headers come in ascending order, so the last one at or above the caret stays: with
            // headers at 5, 20 and 40 and the caret at 25, it is the one at 20.
            if (first <= caretLine) keep = listed;
        }
    }
    SelectProcedureText(keep.Text(), false);
    SetComboDropHeight(IDE_CHILD_PROC_LIST, force == 0);
}

// Searches upward from the caret for the procedure it belongs to, then brings the scan line, the
// local names and both lists into step with it.
void EditorFrame::SyncListsToCaret(bool force)
{
    Sheet* sheet = CurrentSheet();
    EditView* view = sheet ? sheet->View() : nullptr;
    if (!view) return;
    const bool net = sheet->GetLanguage() == 2;
    const int caretLine = view->CaretLine();
    int start = symbols.scanLine;
    if (force || caretLine < start || (start > 0 && ProcedureHeaderName(view->LogicalLineText(start), net).IsEmpty()))
        start = 0;
    WString object, procedure;
    int newLine = start;
    int endLine = 0;
    bool found = false;
    int first = 0, last = 0;
    view->LogicalLineRange(caretLine, &first, &last);
    for (int line = first; line >= (start > 0 ? start : 1); --line) {
        int lineFirst = 0, lineLast = 0;
        view->LogicalLineRange(line, &lineFirst, &lineLast);
        const WString text = view->LogicalLineText(line);
        // Goes to the first line of a continued statement, so that the loop's step reaches the
        // statement before it.
        line = lineFirst;
        const LineKind kind = ClassifyLine(text.Text());
        if (!(kind & kProcedureLevel)) continue;
        const WString name = ProcedureHeaderName(text, net);
        if (name.IsEmpty()) {
            // Going upward, the first line at procedure level without a header name is the End
            // line nearest to the caret; later ones do not replace it.
            if (!endLine) endLine = lineLast;
            continue;
        }
        // A Declare statement above the caret has no body the caret could be in, so the search
        // stops without a procedure. With the caret on the statement itself, its name is shown.
        if (IsDeclareLine(text) && !(lineFirst <= caretLine && caretLine <= lineLast)) break;
        procedure = name;
        object = errors::IsEventHandlerName(*this, procedure);
        // Below a procedure's End line the lists still name that procedure, but its local names start after it.
        newLine = endLine ? endLine + 1 : lineFirst;
        found = true;
        break;
    }
    if (!found) newLine = start;
    // Moving within one procedure leaves the scan line alone and so costs no rebuild of the local
    // names.
    if (newLine != symbols.scanLine) {
        symbols.scanLine = newLine;
        BuildLocalNames(1);
    }
    // Compared before the object list is changed. With a new object the procedure list must be
    // reduced, since its entries belong to the old one.
    const bool objectChanged = !EqualsNoCase(object.Text(), GetObjectComboText(-1).Text());
    SelectObjectText(object.Text(), force);
    SelectProcedureText(procedure.Text(), force || objectChanged);
}

// Forcing ignores the previous scan line and reduces both lists to the caret's entries.
void EditorFrame::ShowCaretProcedure() { SyncListsToCaret(true); }

void EditorFrame::SetScanLine(int line)
{
    if (line == symbols.scanLine) return;
    symbols.scanLine = line;
    BuildLocalNames(1);
}

void EditorFrame::RebuildDeclarationTables(bool notifyHost)
{
    BuildLocalNames(notifyHost ? 1 : 0);
    // Sent after the rebuild, when the new names are in place.
    if (notifyHost) Notify(JM_NOTIFY_DECLARATIONS);
}

void EditorFrame::RebuildDeclaredNames() { RequestUpdate(PendingUpdate::DeclarationTables); }

void EditorFrame::DropEngineTables(Sheet& sheet)
{
    if (&sheet == CurrentSheet()) {
        // The frame's slot is emptied before the sheet gives up its table, and the request has the
        // keyword tables set up anew.
        symbols.keywordTables[3] = nullptr;
        RequestUpdate(PendingUpdate::KeywordTables);
    }
    sheet.SetIdentTable(nullptr);
}

void EditorFrame::CollectImportsLines()
{
    // Emptied before the test for a view, so that without one no entries of another sheet remain.
    symbols.importNamespaces.Free();
    symbols.importAliases.Free();
    Sheet* sheet = CurrentSheet();
    EditView* view = sheet ? sheet->View() : nullptr;
    if (!view) return;
    constexpr LineKind kImports = 0x45;
    // Reads as far as the end of the header when that is known, and the whole text otherwise: a
    // header end of 12 in 100 lines gives 12, and 0 gives 100. The outer minimum guards against an
    // end beyond the last line.
    const int last =
        std::min(view->GetHeaderEndLine() > 0 ? view->GetHeaderEndLine() : view->LineCount(), view->LineCount());
    for (int line = 1; line <= last; ++line) {
        WString text = view->LogicalLineText(line);
        if ((ClassifyLine(text.Text()) & kStatementMask) != kImports) continue;
        // Cut first, so that words in a trailing comment do not get into the entry.
        text.CutComment();
        LineScanner scanner(text.Text(), text.Length(), ScanMode::kBlanks);
        scanner.Advance(); // Imports
        WString entry = scanner.TakeWord();
        bool alias = false;
        // "Imports X = A.B" gives "X=A.B" in the aliases, and "Imports A.B" gives "A.B" in the
        // namespaces. Entries are joined without blanks and end with a line break.
        if (scanner.Word().Equals(L"=")) {
            alias = true;
            scanner.Advance();
            entry.Append(L"=");
            entry.Append(scanner.TakeWord());
        }
        while (scanner.Word().Equals(L".")) {
            scanner.Advance();
            entry.Append(L".");
            entry.Append(scanner.TakeWord());
        }
        entry.Append(L"\r\n");
        (alias ? symbols.importAliases : symbols.importNamespaces).Append(entry);
    }
}

bool EditorFrame::IsMacroActive()
{
    // In a remote session the answer is the state kept in the debugger, and the code unit is not
    // asked.
    if (IsRemote()) return debugger.macroActive;
    Sheet* sheet = CurrentSheet();
    // Without a code unit the answer is false; without a current sheet the code unit is asked with
    // an empty name.
    return CodeUnit() && CU_IsMacroActiveW(CodeUnit(), sheet ? sheet->MacroName().Text() : L"") != 0;
}

} // namespace kvb::ide
