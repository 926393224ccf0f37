// The frame's side of a module's references: reading them, applying them to the code unit as a group of extensions
// named after the module, writing a new block back, and the '#Uses line command.
#include "ide/frame/files/module_references.h"

#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/dialogs/references/reference.h"
#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/ident_table.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"
#include <korvane/codeunit.h>

namespace kvb::ide {
namespace files {
namespace {

/// Where the line at `p` ends, after its CR and an LF that follows it.
const wchar_t* AfterLine(const wchar_t* p)
{
    while (*p && *p != L'\r' && *p != L'\n') ++p;
    // Takes CR, LF or CR LF as one line end. At the end of the text the pointer stays on the
    // terminator, so loops that call this still stop.
    if (*p == L'\r') ++p;
    if (*p == L'\n') ++p;
    return p;
}

// Skips the lines that start with an apostrophe in their first column; an indented comment or a
// blank line ends the run. The result points into the caller's text, so it is valid only as long
// as that text is.
const wchar_t* AfterLeadingComments(const wchar_t* text)
{
    const wchar_t* p = text ? text : L"";
    while (*p == L'\'') p = AfterLine(p);
    return p;
}

// Tells whether a container is still needed by a sheet other than the given one. The names are
// compared without regard to case.
bool AnotherSheetStartsWith(EditorFrame& frame, const Sheet* sheet, const WString& prefix)
{
    for (Sheet* other = frame.sheets.first; other; other = other->Next())
        if (other != sheet && prefix.ComparePrefixNoCase(other->MacroName().Text()) == 0) return true;
    return false;
}

// The special setting is on just for the removal. It must be switched off again on every path, so
// put no early return between the calls.
void RemoveGroup(_CodeUnit* unit, const WString& group)
{
    CU_Special(unit, kSpecialUserExtension, 1);
    CU_RemoveExtensionsW(unit, group.Text());
    CU_Special(unit, kSpecialUserExtension, 0);
}

// Checks the window class before the caller treats the window as a TextArea. A null window gives
// false.
bool IsTextArea(HWND window)
{
    wchar_t name[32] = {};
    return window && GetClassNameW(window, name, 32) && lstrcmpiW(name, L"KorvaneTextArea.9") == 0;
}

void ReportBadReference(EditorFrame& frame, const WString& line)
{
    // The message shows only what follows the reference prefix, when the line has one.
    const wchar_t* shown = line.Text();
    if (StartsWithNoCase(shown, kReferencePrefix)) shown += kReferencePrefixLength;
    WString message = frame.LoadString(kBadReferenceString, L"Bad reference");
    message.Append(L": ");
    message.Append(shown);
    frame.ShowMessage(message.Text(), true);
}

/// The current sheet's names are looked up again after its references changed.
void ForgetSheetNames(EditorFrame& frame, Sheet* sheet, bool forceContainer)
{
    // The engine tables go for whichever sheet changed, but the steps below concern what the frame
    // holds for the current sheet. Another sheet therefore stops at the next line.
    if (sheet) sheet->Host().DropEngineTables(*sheet);
    if (!sheet || sheet != frame.sheets.current) return;
    frame.CheckContainerKeywords(forceContainer);
    sheet->SetIdentTable(nullptr);
    frame.symbols.keywordTables[3] = nullptr;
    frame.RequestUpdate(PendingUpdate::KeywordTables);
}

} // namespace

// ---- Texts ----

WString MacroContainerPrefix(const wchar_t* macroName)
{
    const WString name(macroName);
    const int gt = name.FindChar(L'>');
    // "Book>Sheet1" gives "Book>". A name without '>' has no container, and one that starts with
    // '*' is not split even if it contains '>'.
    if (gt < 0 || name.FirstChar() == L'*') return {};
    return name.Left(gt + 1);
}

WString LeadingCommentLines(const wchar_t* text)
{
    const wchar_t* start = text ? text : L"";
    // The start is made non-null first, so that both pointers in the subtraction lie in the same
    // string.
    return WString(start, static_cast<int>(AfterLeadingComments(start) - start));
}

WString ReplaceLeadingCommentLines(const wchar_t* text, const wchar_t* lines)
{
    // The new lines are joined directly to the rest of the text, so they must bring their own
    // final line break. Otherwise the first line of code would become part of the last comment.
    WString result(lines);
    result.Append(AfterLeadingComments(text));
    return result;
}

WString RelativeUsesPath(const wchar_t* sheetName, const wchar_t* chosen)
{
    const WString sheet(sheetName), file(chosen);
    int common = 0;
    while (common < file.Length() && common < sheet.Length() && file.CharAt(common) == sheet.CharAt(common)) ++common;
    // The shared folder ends at a backslash that both names have: one inside the common beginning.
    const int cut = common > 0 ? file.FindLastChar(L'\\', common) : -1;
    // Without a shared folder below the drive root the full path is kept. The comparison above is
    // case-sensitive, so a drive letter in another case also leads here.
    if (cut <= 0 || file.CharAt(cut - 1) == L':') return file;
    WString relative;
    for (int i = cut + 1; i < sheet.Length(); ++i)
        if (sheet.CharAt(i) == L'\\') relative.Append(L"..\\");
    relative.Append(file.Text() + cut + 1);
    return relative;
}

WString UsesLine(const wchar_t* sheetName, const wchar_t* chosen)
{
    // The line comes without a line break. With an empty sheet name nothing is shared, so the
    // chosen path is written in full.
    WString line;
    line.InitConcat3(L"'#Uses \"", RelativeUsesPath(sheetName, chosen).Text(), L"\"");
    return line;
}

// ---- Reading and applying ----

WString ReadReferenceText(EditorFrame& frame, Sheet* sheet, const wchar_t* name)
{
    // A name takes precedence over the sheet, and its module is read afresh on each call, so a
    // block just written to the host is seen here.
    if (name) return LeadingCommentLines(ReadModuleText(frame, name).Text());
    if (!sheet) sheet = frame.sheets.current;
    return sheet ? sheet->ReferenceText() : WString();
}

void ApplySheetReferences(EditorFrame& frame, Sheet* sheet, const wchar_t* name, bool apply)
{
    _CodeUnit* unit = frame.CodeUnit();
    if (frame.IsRemote() || !unit) return;
    WString group;
    if (!name) {
        if (!sheet) sheet = frame.sheets.current;
        if (!sheet) return;
        // The '|' ends the module's name in the group. A named container passes its own name
        // instead, which keeps its group apart from those of its sheets.
        group = sheet->MacroName().Concat(L"|");
        const WString prefix = MacroContainerPrefix(sheet->MacroName().Text());
        // The container's references follow those of its sheet, unless the engine has the
        // container loaded or another sheet of it is open. So closing one of two sheets leaves
        // them in place, and the last one takes them away. The inner call has a name and goes no
        // deeper.
        if (!prefix.IsEmpty() && !CU_IsMacroW(unit, prefix.Text()) && !AnotherSheetStartsWith(frame, sheet, prefix))
            ApplySheetReferences(frame, nullptr, prefix.Text(), apply);
    } else {
        sheet = nullptr;
        group.Assign(name);
    }

    // A named module without a sheet counts as applied when its references are taken back.
    bool applied = sheet ? sheet->ReferencesApplied() : true;
    // Does nothing when the group is already withdrawn, so it can be called again. It keeps the
    // local flag and the sheet's own flag in step.
    auto withdraw = [&] {
        if (!applied) return;
        RemoveGroup(unit, group);
        applied = false;
        if (sheet) sheet->SetReferencesApplied(false);
    };

    bool changed = false;
    if (!apply) {
        // Must be read before withdraw, which clears the flag.
        changed = applied;
        withdraw();
    } else {
        // Set before the first line is offered, because withdraw acts only while the flag is set
        // and a refusal has to take back the lines added so far.
        applied = true;
        if (sheet) sheet->SetReferencesApplied(true);
        const WString lines = ReadReferenceText(frame, sheet, name);
        bool refused = false;
        for (const wchar_t* p = lines.Text(); *p;) {
            const wchar_t* end = p;
            while (*end && *end != L'\r' && *end != L'\n') ++end;
            const WString line(p, static_cast<int>(end - p));
            if (line.IsEmpty()) break;
            p = AfterLine(p);
            // A container's other leading comments are not references.
            if (!StartsWithNoCase(line.Text(), kReferencePrefix)) continue;
            // Counts as a change even if the engine refuses the line, because a refusal withdraws
            // the group and the names must be looked up again.
            changed = true;
            if (CU_AddExtensionW(unit, group.Concat(line).Text(), nullptr)) continue;
            // The flag is still set only at the first refusal, so the user sees one message for a
            // block. With the second of three lines refused, withdraw removes the first, the third
            // is still added, and the removal after the loop takes it out.
            if (applied) {
                withdraw();
                ReportBadReference(frame, line);
            }
            refused = true;
        }
        // The lines after a refused one were still offered; none of the group stays in the engine.
        if (refused) RemoveGroup(unit, group);
        if (!sheet) applied = false;
    }
    if (changed) ForgetSheetNames(frame, sheet, false);
}

// ---- Writing back ----

void ReplaceReferenceText(EditorFrame& frame, const wchar_t* text)
{
    Sheet* sheet = frame.sheets.current;
    // An unchanged block returns here, so the sheet is neither reloaded nor marked as modified.
    if (!sheet || sheet->ReferenceText().Equals(text ? text : L"")) return;
    // The sheet keeps header, references and body apart, so the whole module is put together in
    // file order and loaded again. The null name passed below leaves the sheet's name alone.
    WString file(sheet->HeaderText());
    file.Append(text);
    file.Append(sheet->GetText());
    LoadSheetText(frame, false, nullptr, file.Text(), sheet);
    // Comes after the load, so that the sheet ends up modified whatever the load did to the mark.
    sheet->SetModified(true);
    frame.TakePendingBits(PendingUpdate::ReferenceLines);
}

void ApplyReferenceText(EditorFrame& frame, const wchar_t* prefix, const wchar_t* text)
{
    if (!prefix || !*prefix) return ReplaceReferenceText(frame, text);
    // The old group is withdrawn before the module's text changes and the new one is applied
    // after. Otherwise extensions from lines that no longer exist would stay in the engine.
    ApplySheetReferences(frame, nullptr, prefix, false);
    const WString module = ReadModuleText(frame, prefix);
    const WString written = ReplaceLeadingCommentLines(module.Text(), text);
    if (!WriteHostModule(frame, prefix, written.Text()))
        frame.ShowMessageBoxResource(kModuleNotSavedString, MB_OK | MB_ICONEXCLAMATION, nullptr);
    // Runs after a failed write too. It reads the module again, so what gets applied is what the
    // host really holds and not the text that was meant to be written.
    ApplySheetReferences(frame, nullptr, prefix, true);
    if (BrowseContext* container = frame.symbols.browseContexts[1]) container->SetName(L"");
    ForgetSheetNames(frame, frame.sheets.current, true);
}

// ---- '#Uses ----

bool InsertUsesLine(EditorFrame& frame, bool ask)
{
    // The host is asked first, and when it handles the command nothing is done here.
    if (frame.AskHostCommand(static_cast<int>(HostAction::InsertUses), ask)) return true;
    const EditPane pane = frame.CodePane();
    const int caretLine = pane.GetCaretLine();
    // The line and its text are taken before the file dialog opens, so that a cancelled choice can
    // put them back.
    const WString caretText = pane.GetLine(caretLine);
    const WString chosen = ChooseMacroFile(frame, nullptr);
    Sheet* sheet = frame.sheets.current;
    if (chosen.IsEmpty()) {
        // The line gets its own text back without a view or a text area, and when the completion of its '#Uses
        // found a name on it already; otherwise it stays as it is.
        if (sheet && sheet->View() && IsTextArea(frame.windows.codePane)) {
            const TextArea* area = TextArea::FromWindow(frame.windows.codePane);
            if (!area || !area->UsesHasName()) return true;
        }
        pane.SetCaret(caretLine, -1, 1);
        pane.ReplaceSel(caretText.Text(), true);
        return true;
    }
    // The chosen file replaces the whole caret line, whatever was typed there. The path is made
    // relative to the current sheet.
    pane.SetCaret(caretLine, -1, 1);
    pane.ReplaceSel(UsesLine(sheet ? sheet->MacroName().Text() : L"", chosen.Text()).Text(), true);
    return true;
}

} // namespace files

void EditorFrame::MoveReferenceLines()
{
    Sheet* sheet = sheets.current;
    if (!sheet || !sheet->View()) return;
    // The view pulls reference lines out of the code and is given the existing block to combine
    // them with. If the block comes back the same, ReplaceReferenceText leaves the sheet alone.
    const WString text = sheet->View()->ExtractReferenceLines(sheet->ReferenceText().Text());
    files::ReplaceReferenceText(*this, text.Text());
}

} // namespace kvb::ide
