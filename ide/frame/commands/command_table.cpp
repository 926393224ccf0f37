// Running commands: the host's first refusal, the enabled bits, and what each row of the command table does.
#include <windows.h>

#include "ide/dialogs/dialog_editor/editor_window.h"
#include "ide/dialogs/printing/print_job.h"
#include "ide/dialogs/references/references_dialog.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/commands/command_actions.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/command_states.h"
#include "ide/frame/commands/debugger_link.h"
#include "ide/frame/commands/help_file.h"
#include "ide/frame/commands/key_tables.h"
#include "ide/frame/commands/menus.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/files/module_references.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/search/find_state.h"
#include "ide/frame/window/editor_frame.h"

#include "base/bstr.h"

#include <korvane/automation.h>

namespace kvb::ide {
namespace {

using C = CommandId;
// Both ends count as inside. RunRow subtracts the first id of a range to get an index, so the ids
// of a range have to be consecutive and in the order of what they select.
bool InRange(int id, C first, C last) { return id >= CommandIdValue(first) && id <= CommandIdValue(last); }

EditPane FocusedPane(const EditorFrame& frame) { return EditPane(frame.GetFocusedChild()); }

void ToggleStyle(EditorFrame& frame, FrameStyle bit)
{
    const uint32_t mask = static_cast<uint32_t>(bit);
    // The mask names the one bit to change and the second argument gives its new value: 0 when the
    // bit is on, the bit itself when it is off.
    frame.SetStyleBits(mask, frame.HasStyle(bit) ? 0 : mask);
}

// Works on the current sheet's redo chain directly, whereas the Undo row sends WM_UNDO to the
// frame window. Without a sheet nothing happens and nobody is notified.
void Redo(EditorFrame& frame)
{
    Sheet* sheet = frame.sheets.current;
    if (!sheet) return;
    sheet->Undo(UndoChain::kRedo);
    if (frame.CodeUnit()) TellHost(frame, JM_NOTIFY_CHANGED);
    // Tells the parent of the change the way an EDIT control does, under the frame's own control
    // id. The message is posted, so the parent handles it after this command has returned to the
    // message loop.
    if (HWND parent = GetParent(frame.Window()))
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(frame.Window()), EN_CHANGE),
                     reinterpret_cast<LPARAM>(frame.Window()));
}

void CutCaretLine(EditorFrame& frame)
{
    EditPane pane = FocusedPane(frame);
    pane.SetCaret(pane.GetCaretLine(), -2, 1);
    // The cut goes straight to the pane whose caret was just set. The Cut row sends WM_CUT to the
    // frame window instead.
    SendMessageW(pane.Window(), WM_CUT, 0, 0);
}

void AddWatch(EditorFrame& frame)
{
    // The source pane and its expression are read before SelectPane below, because that call moves
    // the focus and FocusedPane would then answer the watch pane.
    EditPane from = FocusedPane(frame);
    WString expression = debugger::SelectionOrWordAtCaret(from);
    EditPane watch = frame.Pane(IDE_CHILD_WATCH);
    frame.SelectPane(IDE_CHILD_WATCH, true);
    // With the caret at the end, ReplaceSel adds a line instead of overwriting what is selected in
    // the watch pane. The added line break leaves the next watch a line of its own.
    watch.MoveCaretToEnd();
    watch.ReplaceSel(expression.Concat(L"\r\n").Text(), true);
    frame.RequestUpdate(PendingUpdate::WatchPane);
}

void RunFind(EditorFrame& frame, CommandId command)
{
    FindState* state = frame.findState;
    if (!state || OA_IgnoreDialogsGet()) return;
    // Repeating a search needs no dialog, so it leaves before RunDialog. It is still refused above
    // when dialogs are to be ignored.
    if (command == CommandId::Again) return state->Again();
    // The flag is true for Find, and also for Replace when the code pane is read-only, so Replace
    // on text that cannot be changed opens the dialog just as Find does.
    state->RunDialog(command == CommandId::Find || frame.CodePane().IsReadOnly());
}

void OpenUses(EditorFrame& frame)
{
    // Opening modules may close and replace sheets: not while a box of the frame is open over them.
    if (frame.ModalCount() > 0) return;
    frame.ClearExecutionLines();
    // Pending line edits of all sheets are committed and the keyword tables processed at once,
    // before the current sheet opens its modules. The updates requested at the end can wait, and
    // they come last because they depend on the modules that were opened.
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->CommitEditedLine();
    frame.ProcessNow(PendingUpdate::KeywordTables);
    if (frame.sheets.current) frame.sheets.current->OpenUsedModules();
    frame.RequestUpdate(PendingUpdate::ObjectList | PendingUpdate::CaretProcedure | PendingUpdate::WithEvents);
}

void ShowAbout(EditorFrame& frame)
{
    // A host that supplies its own about callback replaces the built-in box entirely; the frame's
    // modal count is then not touched here.
    if (JM_AboutCallback about = frame.host.callbacks.about) {
        about(frame.Window());
        return;
    }
    frame.BeginModal();
    OA_KorvaneAboutBoxW(WindowRef(frame.Window()).GetActiveOwner(), frame.GetTitleCaption().Text(), -1);
    frame.EndModal();
}

// Both messages are posted, so the command finishes before the frame starts to close and no code
// of RunRow runs on a frame that is being torn down. A child frame and a top-level frame get
// different messages.
void Exit(EditorFrame& frame)
{
    if (frame.IsChildFrame())
        PostMessageW(frame.Window(), JMM_CLOSE, 1, 0);
    else
        PostMessageW(frame.Window(), JMM_CLOSERETRY, 0, 0);
}

/// The handler of a row of the command table.
void RunRow(EditorFrame& frame, int id)
{
    // The ranges are tested before the switch, and what is handed on is the offset in the range.
    // Recent1 gives index 0 and Recent9 index 8, which are the first and last slots of
    // settings.recentFiles.
    if (InRange(id, C::New, C::ClassModule)) return files::NewModuleCommand(frame, id - CommandIdValue(C::New));
    if (InRange(id, C::Recent1, C::Recent9)) return files::OpenRecentFile(frame, id - CommandIdValue(C::Recent1));
    // The offset plus one is the width itself: TabWidth4 is 3 past TabWidth1 and gives 3 + 1 = 4.
    // The spaces setting is passed on unchanged.
    if (InRange(id, C::TabWidth1, C::TabWidth8))
        return SetTabWidth(frame, frame.settings.tabAsSpaces, id - CommandIdValue(C::TabWidth1) + 1);
    if (InRange(id, C::ListsNeither, C::ListsBoth)) return SetDialogMode(frame, id - CommandIdValue(C::ListsNeither));
    // The offset is added to the first pane's child id, so the pane commands and the IDE_CHILD_
    // ids from IDE_CHILD_IMMEDIATE on must keep the same order.
    if (InRange(id, C::Immediate, C::Loaded))
        return frame.SelectPane(IDE_CHILD_IMMEDIATE + id - CommandIdValue(C::Immediate), true);
    // Sheet positions count from 1, unlike the recent files above.
    if (InRange(id, C::Sheet1, C::Sheet9)) {
        files::ActivateSheetAt(frame, id - CommandIdValue(C::Sheet1) + 1);
        return;
    }
    // May be null when no sheet is open; Save and SaveAs test it before they dereference it.
    Sheet* current = frame.sheets.current;
    switch (static_cast<C>(id)) {
    case C::Open: return files::OpenCommand(frame);
    case C::Close:
        // A second Close while the first one's question is open is refused; and the question's answer is acted on
        // only when the sheet is still open.
        if (frame.ModalCount() > 0) return;
        if (files::QuerySaveSheet(frame, true, false, current) && files::IndexOfSheet(frame, current) > 0)
            files::CloseSheet(frame, current, false);
        return;
    case C::Save:
        if (current) files::SaveSheet(frame, *current);
        return;
    case C::SaveAs:
        if (current) files::SaveSheetAs(frame, *current);
        return;
    case C::SaveAll: files::SaveAllSheets(frame); return;
    case C::Print: return printing::PrintModuleText(frame);
    case C::PrintSetup: return printing::PrintSetup(frame);
    case C::Exit: return Exit(frame);
    case C::Undo: SendMessageW(frame.Window(), WM_UNDO, 0, 0); return;
    case C::Redo: return Redo(frame);
    case C::Cut: SendMessageW(frame.Window(), WM_CUT, 0, 0); return;
    case C::Copy: SendMessageW(frame.Window(), WM_COPY, 0, 0); return;
    case C::Paste: SendMessageW(frame.Window(), WM_PASTE, 0, 0); return;
    case C::Delete: SendMessageW(frame.Window(), WM_CLEAR, 0, 0); return;
    case C::CutLine: return CutCaretLine(frame);
    case C::SelectAll: FocusedPane(frame).SelectAll(); return;
    case C::Indent: return frame.IndentLines(true);
    case C::Outdent: return frame.IndentLines(false);
    // Flips the spaces flag and keeps the width, the counterpart of the TabWidth rows, which keep
    // the flag and change the width.
    case C::TabAsSpaces: return SetTabWidth(frame, !frame.settings.tabAsSpaces, frame.settings.tabWidth);
    case C::Find:
    case C::Replace:
    case C::Again: return RunFind(frame, static_cast<C>(id));
    case C::CompleteWord: FocusedPane(frame).RequestCompletion(0); return;
    case C::ParameterInfo: FocusedPane(frame).RequestCompletion(1); return;
    case C::UserDialog: return dialogs::OpenDialogEditor(frame);
    case C::References: return EditReferencesCommand(frame);
    case C::Properties: PostMessageW(frame.Window(), JMM_PROPERTIESDIALOG, 0, 0); return;
    case C::MacroPane: SetFocus(frame.windows.codePane); return;
    case C::Toolbar: return ToggleStyle(frame, FrameStyle::Toolbar);
    case C::StatusBar: return ToggleStyle(frame, FrameStyle::StatusBar);
    case C::EditButtons: return ToggleStyle(frame, FrameStyle::EditButtons);
    case C::AlwaysSplit: return ToggleStyle(frame, FrameStyle::Split);
    case C::Font: return ChooseEditorFont(frame);
    case C::DesignMode:
        // Asks for the opposite of the present mode, taken from the last remote report or from the
        // code unit. With neither, the mode counts as off, so this asks for on.
        frame.SetDesignMode(
            !(frame.debugger.remote ? frame.debugger.designMode : frame.CodeUnit() && CU_DesignMode(frame.CodeUnit())));
        return;
    case C::Run:
    case C::Pause:
    case C::End:
    case C::StepInto:
    case C::StepOver:
    case C::StepOut:
    case C::StepToCursor:
    case C::ToggleBreak:
    case C::ClearAllBreaks:
    case C::QuickWatch:
    case C::SetNext:
    // RunDebugCommand switches over the same ids again and ignores ids it has no case for, so a
    // new run-control command needs a case in both places.
    case C::ShowNext: return debugger::RunDebugCommand(frame, id);
    case C::AddWatch: return AddWatch(frame);
    case C::Browse: return frame.BrowseObjectCommand();
    case C::OpenUses: return OpenUses(frame);
    case C::CloseAll: files::CloseAllSheets(frame, true, false); return;
    // The number is a help context. For the engine's own help file kOwnHelpTopics turns it into a
    // page, here 3 into editor.htm.
    case C::EditorHelp: ShowCodeUnitHelp(frame, 3); return;
    case C::LanguageHelp:
        if (!OA_IgnoreDialogsGet()) ShowCodeUnitHelp(frame, 6);
        return;
    case C::TopicSearch: return TopicSearch(frame);
    case C::About: return ShowAbout(frame);
    case C::HelpContents: ShowCodeUnitHelp(frame, 2); return;
    case C::HelpIndex: ShowCodeUnitHelp(frame, 4); return;
    case C::Help: ShowCodeUnitHelp(frame, 1); return;
    default:
        // The rows 394-396 are never run: RunCommand refuses them.
        frame.ShowMessageBox(L"Not implemented.", MB_OK | MB_TASKMODAL, nullptr);
        return;
    }
}

/// The extra actions 296-299.
bool RunExtraAction(EditorFrame& frame, int id, bool askHost)
{
    switch (static_cast<C>(id)) {
    case C::InsertUses: return files::InsertUsesLine(frame, askHost);
    case C::ContextMenu: return frame.ShowContextMenu(nullptr, askHost);
    case C::DataTip: FocusedPane(frame).RequestCompletion(2); return true;
    default:
        // Reached for NewModule. In dialog mode 2 the user picks the kind of module from a menu;
        // otherwise New runs through RunCommand, so the enabled test and the host question of New
        // still apply.
        if (frame.settings.dialogMode == 2) return ShowNewModuleMenu(frame, askHost);
        return frame.RunCommand(CommandIdValue(C::New), askHost);
    }
}

} // namespace

// True means that the host took the command and the frame must not run it. With `ask` false the
// host is not consulted, which lets a caller run a command without offering it again.
bool EditorFrame::AskHostCommand(int code, bool ask)
{
    if (!ask) return false;
    return HostTakesCommand(*this, code);
}

bool EditorFrame::RunCommand(int id, bool askHost)
{
    // The extra actions leave before the enabled test and do their own asking of the host, which
    // is why `askHost` is handed on.
    if (id >= CommandIdValue(C::InsertUses) && id <= CommandIdValue(C::NewModule))
        return RunExtraAction(*this, id, askHost);
    // Save skips both the range and the enabled test, so it can be run while its menu item is
    // grey; RunRow still does nothing without a sheet. Any other id must lie in the runnable range
    // and be enabled.
    if (id != CommandIdValue(C::Save) && (id < kFirstCommand || id > kLastRunnable || !IsCommandEnabled(id)))
        return false;
    const int code = HostCodeOfCommand(id);
    // The host is asked after the enabled test, so it is not offered a command that is disabled.
    // True is answered whether the host took the command or the row ran; it doesn't say that the
    // command succeeded.
    if (code != kNoHostCode && AskHostCommand(code, askHost)) return true;
    RunRow(*this, id);
    return true;
}

// The string resource holds the item text and the tip, parted by a line feed. This method keeps
// what comes before it and GetCommandTip what comes after: "Cut\nCuts the text" gives "Cut" here.
WString EditorFrame::GetCommandText(int id) const
{
    WString text = LoadString(id);
    int lineFeed = text.FindChar(L'\n');
    if (lineFeed >= 0) text.Truncate(lineFeed);
    // The recent-file and sheet entries name their file or sheet.
    WString name;
    if (InRange(id, C::Recent1, C::Recent9))
        name = settings.recentFiles[id - CommandIdValue(C::Recent1)];
    else if (InRange(id, C::Sheet1, C::Sheet9))
        if (Sheet* sheet = SheetAt(id - CommandIdValue(C::Sheet1) + 1)) name = sheet->MacroName();
    // An empty recent slot, or a sheet number beyond the open sheets, leaves the name empty and
    // the plain text is returned without a colon.
    if (!name.IsEmpty()) text = text.Concat(L": ").Concat(name);
    return text;
}

WString EditorFrame::GetCommandTip(int id) const
{
    WString text = LoadString(id);
    int lineFeed = text.FindChar(L'\n');
    // A string without a line feed serves as both text and tip.
    return lineFeed >= 0 ? text.Mid(lineFeed + 1) : text;
}

void EditorFrame::ShowCommandMessage(int id, bool beep)
{
    WString text;
    // An id of -1 stands for no command and leaves the text empty.
    if (id != -1) text = GetCommandText(id);
    if (beep) MessageBeep(MB_ICONASTERISK);
    ShowMessage(text.Text(), false);
}

} // namespace kvb::ide
