// The command states, the menus before they are shown, the context menus and the menu description.
#include <windows.h>

#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/commands/command_actions.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/command_states.h"
#include "ide/frame/commands/debugger_link.h"
#include "ide/frame/commands/help_file.h"
#include "ide/frame/commands/key_tables.h"
#include "ide/frame/commands/menus.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include "base/bstr.h"
#include "base/handles.h"

#include <korvane/automation.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace kvb::ide {
namespace {

using C = CommandId;

/// The run state of the current sheet, from the code unit or from what a remote engine last reported.
RunState ReadRunState(EditorFrame& frame)
{
    // With neither a remote engine nor a code unit, the fields that describe the run keep the
    // defaults of RunState; the name, module kind and settings are filled in all the same.
    RunState state;
    Sheet* sheet = frame.sheets.current;
    const wchar_t* name = sheet ? sheet->MacroName().Text() : L"";
    // The second character is looked at only after the first has matched, so the empty name used
    // when there is no sheet isn't read past its end.
    state.starStarName = name[0] == L'*' && name[1] == L'*';
    state.runModules = frame.settings.runModules;
    // A frame without a sheet counts as holding a macro.
    state.sheetIsMacro = !sheet || sheet->GetModuleKind() == ModuleKind::kMacro;
    if (frame.debugger.remote) {
        // In remote mode the code unit isn't asked at all; the values are as old as the last
        // report from the engine.
        const FrameDebugger& cached = frame.debugger;
        state.macroLoaded = cached.macroLoaded;
        state.stopped = cached.isStopped;
        state.designMode = cached.designMode;
        state.eventMode = cached.eventMode;
        state.eventModeLoaded = cached.eventModeLoaded;
        state.active = cached.isActive;
        state.idle = cached.isIdle;
    } else if (_CodeUnit* unit = frame.CodeUnit()) {
        state.macroLoaded = CU_IsMacroW(unit, name) != 0;
        state.stopped = CU_IsStopped(unit) != 0;
        state.designMode = CU_DesignMode(unit) != 0;
        state.eventMode = CU_EventMode(unit) != 0;
        state.eventModeLoaded = CU_EventModeLoaded(unit) != 0;
        state.active = CU_IsActive(unit) != 0;
        state.idle = CU_IsIdle(unit) != 0;
    }
    return state;
}

bool ClipboardHasText() { return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT); }

FocusState ReadFocusState(EditorFrame& frame)
{
    FocusState focus;
    focus.focusedPane = frame.focus.focusedPane;
    HWND child = frame.GetFocusedChild();
    EditPane pane(child);
    // The tests on the child begin with the handle itself, so without a focused child they come
    // out false instead of asking a null window.
    focus.hasText = child && GetWindowTextLengthW(child) > 0;
    focus.readOnly = child && (GetWindowLongW(child, GWL_STYLE) & ES_READONLY);
    focus.hasSelection = child && pane.HasSelection();
    focus.canUndo = child && pane.CanUndo();
    // Redo is offered for the code pane alone, because the Redo command works on the current
    // sheet's chain and not on whichever pane has the focus.
    focus.canRedo =
        child == frame.windows.codePane && frame.sheets.current && frame.sheets.current->CanUndo(UndoChain::kRedo);
    // The project sheet is the first one of the list, and only in a frame with the Project style.
    focus.projectSheet =
        frame.HasStyle(FrameStyle::Project) && frame.sheets.current && frame.sheets.current == frame.sheets.first;
    focus.clipboardHasText = ClipboardHasText();
    return focus;
}

int FrontPane(const EditorFrame& frame)
{
    // The panes of the strip share one place; the one in front comes right after the code pane in z-order, shown
    // or not.
    const HWND code = frame.windows.codePane;
    // Without a code pane the loop doesn't start and the Immediate pane is answered, as it is when
    // no pane of the strip follows. Callers therefore always get an id of the strip, but must
    // still check that the window exists.
    for (HWND child = code ? GetWindow(code, GW_HWNDNEXT) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (id >= IDE_CHILD_IMMEDIATE && id <= IDE_CHILD_LOADED) return id;
    }
    return IDE_CHILD_IMMEDIATE;
}

HINSTANCE LanguageResources() { return OA_NlsGetInstance(); }

void SendToolbar(EditorFrame& frame, UINT message, WPARAM id, LPARAM value)
{
    if (HWND toolbar = frame.Child(IDE_CHILD_TOOLBAR)) SendMessageW(toolbar, message, id, value);
}

// The sources are asked in order: the remote report, then the code unit, then the frame's setting,
// which counts only while neither of the others is there.
bool DesignModeVisible(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.designModeVisible;
    if (_CodeUnit* unit = frame.CodeUnit()) return CU_DesignModeVisible(unit) != 0;
    return frame.settings.designModeVisible;
}

// Answers 0 for an empty menu and for one whose first item opens a submenu. PrepareSubMenu has no
// case for that, so it leaves such a menu alone.
int FirstItemId(HMENU menu)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, 0, TRUE, &info) || info.hSubMenu) return 0;
    return static_cast<int>(info.wID);
}

std::vector<SheetMenuEntry> SheetEntries(EditorFrame& frame)
{
    std::vector<SheetMenuEntry> entries;
    // Stops at nine because the command ids run from Sheet1 to Sheet9; later sheets get no entry
    // of their own.
    for (Sheet* sheet = frame.sheets.first; sheet && entries.size() < 9; sheet = sheet->Next())
        entries.push_back(
            {files::GetSheetCaption(frame, sheet).Text(), sheet->IsModified(), sheet == frame.sheets.current});
    return entries;
}

void TrackMenu(EditorFrame& frame, HMENU popup, POINT screen)
{
    // While the menu is tracked, the IDE's message filter shows each item's status text.
    const bool installed = hooks::SetMsgFilterHook(frame.Window(), true);
    // Runs after the caller has removed and added items, so that the items added late also get
    // their grey and check marks.
    frame.UpdateMenuStates(popup);
    // The code pane owns the menu, and without TPM_RETURNCMD the chosen id arrives there as a
    // WM_COMMAND. The return value says nothing about the choice and is dropped.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame.windows.codePane, nullptr);
    // The hook is removed only when this call installed it; one that was already in place stays
    // with whoever set it.
    if (installed) hooks::SetMsgFilterHook(frame.Window(), false);
}

} // namespace

// ---- States ----

bool EditorFrame::IsCommandChecked(int id) const
{
    CheckState state;
    state.tabAsSpaces = settings.tabAsSpaces;
    state.focusedPane = focus.focusedPane;
    // Looked up afresh at each call, so a check mark follows the z-order even when a pane came to
    // the front without a command.
    state.frontPane = FrontPane(*this);
    state.style = Style().Bits();
    state.tabWidth = settings.tabWidth;
    state.dialogMode = settings.dialogMode;
    state.designMode = debugger.remote ? debugger.designMode : CodeUnit() && CU_DesignMode(CodeUnit()) != 0;
    state.currentSheet = CurrentSheetIndex();
    return IsCommandCheckedFor(id, state);
}

// Rebuilds the states from scratch: the run state and the focus are read, ComputeEnabledCommands
// decides, and EnableCommand records each answer. The order matters, since visibility and the
// read-only state are settled before the focus is read.
void EditorFrame::UpdateCommandStates()
{
    SetTitle(texts.title.Text());
    UpdatePaneVisibility();
    RunState state = ReadRunState(*this);
    RunControl run = ComputeRunControl(state);
    // Packs two flags beside the fixed top bit: `end` in bit 1 and `pause` in bit 0. With end on
    // and pause off the value is 0x80000002.
    if (CodeUnit()) CodeUnitSpecial(kSpecialSetTrayMode, 0x80000000 | (run.end << 1) | run.pause);
    // Evaluation under the mouse is switched on only while a loaded macro is stopped.
    CodePane().SetHoverEvaluation(state.macroLoaded && state.stopped);
    // Comes before ReadFocusState, which takes the read-only flag from the focused window's style.
    UpdateReadOnlyState(false);

    FocusState focusState = ReadFocusState(*this);
    FrameState frameState;
    frameState.remote = debugger.remote;
    frameState.frameReadOnly = IsReadOnly();
    frameState.style = Style().Bits();
    frameState.sheetModified = sheets.current && sheets.current->IsModified();
    frameState.sheetModuleKind = sheets.current ? static_cast<int>(sheets.current->GetModuleKind()) : 0;
    const bool filesAllowed = !focusState.readOnly || HasStyle(FrameStyle::SheetTabs | FrameStyle::Project);
    SendToolbar(*this, TBM_SETENABLED, CommandIdValue(C::NewModule), filesAllowed && !frameState.frameReadOnly);
    // The id is passed negated and cut to 16 bits, so an id n travels as 65536 - n. The button is
    // raised while design mode is off and appears pressed while it is on.
    SendToolbar(*this, TBM_SETRAISED, static_cast<uint16_t>(-CommandIdValue(C::DesignMode)), !state.designMode);
    ComputeEnabledCommands(run, state, focusState, frameState, [this](int id, bool on) { EnableCommand(id, on); });

    HWND front = Child(FrontPane(*this));
    // The pane in front by z-order may be hidden after the panes were updated; the strip then
    // falls back to the Immediate pane.
    if (front && !IsWindowVisible(front)) SelectPane(IDE_CHILD_IMMEDIATE, false);
    EnsureFocusedPane();
}

void EditorFrame::UpdateMenuStates(HMENU menu)
{
    // Without file commands the loop starts at Undo, so items with lower ids keep the state they
    // have.
    const int first = HasStyle(FrameStyle::FileCommands) ? kFirstCommand : CommandIdValue(C::Undo);
    for (int id = first; id <= kLastCommand; ++id) {
        // MF_BYCOMMAND also searches the submenus and leaves ids that the menu lacks without
        // effect, so the same loop serves the menu bar and any popup.
        EnableMenuItem(menu, id, MF_BYCOMMAND | (IsCommandEnabled(id) ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(menu, id, MF_BYCOMMAND | (IsCommandChecked(id) ? MF_CHECKED : MF_UNCHECKED));
    }
}

// ---- Menus ----

uint32_t EditorFrame::GetCommandKey(int id) const
{
    // File keys count only at accelerator level 2 and in a frame with file commands, and run keys
    // only while the sheet holds a macro. A command whose keys are all left out answers 0 and is
    // shown without a key.
    const bool fileKeys = HasStyle(FrameStyle::FileCommands) && focus.acceleratorLevel == 2;
    return static_cast<uint32_t>(FirstCommandKey(id, fileKeys, CurrentSheetHoldsMacro()));
}

void EditorFrame::FillRecentFileMenu(HMENU menu, bool templateMode)
{
    // Template mode describes the menu rather than showing it, so it goes ahead even when the
    // frame has no file commands.
    if (!templateMode && !HasStyle(FrameStyle::FileCommands)) return;
    std::wstring captions[9];
    // An empty slot keeps an empty caption in its place, so that the index still matches the
    // offset of the Recent commands.
    for (int i = 0; i < 9; ++i)
        if (!settings.recentFiles[i].IsEmpty())
            captions[i] = files::GetMacroCaption(*this, settings.recentFiles[i].Text()).Text();
    // The namespace is spelled out because the bare name would find this method and not the free
    // function.
    ide::FillRecentFileMenu(menu, captions, settings.recentCount, templateMode);
}

void EditorFrame::FillSheetMenu(HMENU menu, bool accelerators, bool templateMode)
{
    // A project frame gets no sheet list, not even in template mode, because this test comes
    // before the one on the mode.
    if (HasStyle(FrameStyle::Project)) return;
    if (!templateMode && !HasStyle(FrameStyle::SheetTabs)) return;
    std::vector<SheetMenuEntry> entries = SheetEntries(*this);
    ide::FillSheetMenu(menu, entries.data(), static_cast<int>(entries.size()), accelerators, templateMode);
}

// Recognizes a menu by the id of its first item, not by its position, so it works for the bar and
// for popups alike. Whoever changes the first item of a menu in the resources has to change the
// case here too; a menu that isn't recognized stays as it was loaded.
void PrepareSubMenu(EditorFrame& frame, HMENU menu, bool accelerators, bool templateMode)
{
    switch (static_cast<C>(FirstItemId(menu))) {
    case C::New:
        // Deletes by position, so it has to come first, while the items still stand where the
        // resource put them. The deletions that follow go by command id and don't depend on the
        // order.
        if (frame.settings.dialogMode != 2) DeleteMenu(menu, 1, MF_BYPOSITION);
        if (!frame.HasStyle(FrameStyle::SheetTabs)) {
            DeleteCommandItem(menu, CommandIdValue(C::Close));
            DeleteCommandItem(menu, CommandIdValue(C::SaveAll));
        }
        frame.FillRecentFileMenu(menu, templateMode);
        break;
    case C::Undo: {
        if (frame.settings.dialogMode != 2) DeleteCommandItem(menu, CommandIdValue(C::Properties));
        EditPane code = frame.CodePane();
        // The numbers are those that RequestCompletion takes: 0 for the word list and 1 for the
        // parameter information. When both are missing the whole group goes, so that no stray
        // separator stays; otherwise only the one item.
        bool list = code.HasPopupObject(0), info = code.HasPopupObject(1);
        if (!list && !info)
            RemoveMenuGroup(CommandIdValue(C::CompleteWord), menu);
        else if (!list)
            DeleteCommandItem(menu, CommandIdValue(C::CompleteWord));
        else if (!info)
            DeleteCommandItem(menu, CommandIdValue(C::ParameterInfo));
        break;
    }
    case C::Run:
        if (!DesignModeVisible(frame)) RemoveMenuGroup(CommandIdValue(C::DesignMode), menu);
        break;
    case C::OpenUses:
        // The placeholder group is removed before the real list of sheets is filled in, so both
        // never stand in the menu together.
        RemoveMenuGroup(CommandIdValue(C::MoreSheets), menu);
        frame.FillSheetMenu(menu, accelerators, templateMode);
        break;
    case C::Project:
        DeleteCommandItem(menu, CommandIdValue(C::Project));
        DeleteCommandItem(menu, CommandIdValue(C::ViewProperties));
        break;
    default: break;
    }
}

// Goes through the bar from the highest position to the lowest, because deleting a menu moves
// those behind it down by one. For positions 3 and 5 the order is 6, 5, 4, 3, 2, 1, 0, so a
// deletion at 5 moves only the menu at 6, which is already done.
void PrepareMenu(EditorFrame& frame, HMENU menu, bool exitItem, int runPosition, int sheetPosition)
{
    auto prepare = [&](int position) {
        // A position without a submenu is skipped, so shorter menus pass through unharmed.
        if (HMENU sub = GetSubMenu(menu, position)) PrepareSubMenu(frame, sub, false, false);
    };
    prepare(sheetPosition + 1);
    if (!frame.HasStyle(FrameStyle::SheetTabs))
        DeleteMenu(menu, sheetPosition, MF_BYPOSITION);
    else
        prepare(sheetPosition);
    for (int position : {runPosition + 1, runPosition, 2, 1}) prepare(position);
    if (!frame.HasStyle(FrameStyle::FileCommands)) {
        DeleteMenu(menu, 0, MF_BYPOSITION);
        return;
    }
    HMENU file = GetSubMenu(menu, 0);
    if (file) PrepareSubMenu(frame, file, false, false);
    // The Exit group stays only in a frame that isn't a child and has the Debugger style.
    // ShowContextMenu passes `exitItem` as false and removes the group itself.
    if (exitItem && file && (frame.IsChildFrame() || !frame.HasStyle(FrameStyle::Debugger)))
        RemoveMenuGroup(CommandIdValue(C::Exit), file);
}

void EditorFrame::RebuildMenuBar()
{
    // A child window can't have a menu bar, since Windows uses the same field for its control id.
    if (IsChildFrame()) return;
    // SetMenu does not free the menu it replaces, so the old bar is destroyed here, submenus
    // included.
    if (HMENU old = GetMenu(Window())) DestroyMenu(old);
    HMENU bar = LoadMenuW(LanguageResources(), MAKEINTRESOURCEW(IDE_MENU_FRAME));
    if (bar) PrepareMenu(*this, bar, true, 3, 5);
    // When the menu can't be loaded, this passes null and the frame is left without a bar.
    SetMenu(Window(), bar);
    DrawMenuBar(Window());
}

// Works on a copy loaded for this call and freed at its end, so the bar on the window isn't
// touched. Only the File and sheet menus are prepared, in template mode; the others are described
// as they stand in the resource.
WString DescribeMenus(EditorFrame& frame)
{
    MenuHandle bar(LoadMenuW(LanguageResources(), MAKEINTRESOURCEW(IDE_MENU_FRAME)));
    if (!bar) return WString();
    if (HMENU file = GetSubMenu(bar.Get(), 0)) PrepareSubMenu(frame, file, false, true);
    if (HMENU sheet = GetSubMenu(bar.Get(), 5)) PrepareSubMenu(frame, sheet, false, true);
    auto key = [&frame](int id) { return static_cast<int>(frame.GetCommandKey(id)); };
    auto text = [&frame](int id) { return std::wstring(frame.LoadString(id).Text()); };
    std::wstring described = DescribeMenu(bar.Get(), MenuFacts{key, text, frame.HasStyle(FrameStyle::Project)});
    return WString(described.c_str(), static_cast<int>(described.size()));
}

// ---- Context menus ----

bool EditorFrame::ShowContextMenu(const POINT* point, bool askHost)
{
    // The host gets a different action for a click than for the keyboard, and is asked before the
    // focus or the caret has moved.
    const int code = static_cast<int>(point ? HostAction::ContextMenuAtPoint : HostAction::ContextMenuAtCaret);
    if (AskHostCommand(code, askHost)) return true;
    SetFocus(Window());
    // Without a point the menu opens near the frame's upper left corner, at (2, 2) in client
    // coordinates.
    POINT at = point ? *point : POINT{2, 2};
    const bool limited = HasStyle(FrameStyle::LimitedKeys);
    if (point && limited) {
        HWND child = ChildWindowFromPoint(Window(), at);
        const int id = child && child != Window() ? GetDlgCtrlID(child) : 0;
        POINT inChild = at;
        // The point is needed in two systems: `at` stays relative to the frame for placing the
        // menu, while `inChild` is relative to the child that gets the click.
        if (child) MapWindowPoints(Window(), child, &inChild, 1);
        if (id >= IDE_CHILD_IMMEDIATE && id <= IDE_CHILD_LOADED) {
            HWND front = Child(FrontPane(*this));
            if (front) SetFocus(front);
            // An existing selection is left alone, since the click would drop it before the menu
            // could act on it.
            if (id == IDE_CHILD_IMMEDIATE && !EditPane(child).HasSelection()) {
                // The right-click places the caret as a left click would, and the pane handles it itself.
                const HWND previous = WindowRef(child).EnterForwardGuard();
                const LPARAM where = MAKELPARAM(inChild.x, inChild.y);
                SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, where);
                SendMessageW(child, WM_LBUTTONUP, 0, where);
                WindowRef::RestoreForwardGuard(previous);
            }
            RequestUpdate(PendingUpdate::CommandStates);
        } else if (id == IDE_CHILD_CODE) {
            SetFocus(windows.codePane);
            EditPane code = CodePane();
            bool click = !code.HasSelection();
            if (!click && CurrentSheetHoldsMacro()) {
                // The execution line is shown selected: a click there still places the caret.
                WString line = code.GetLine(code.GetCaretLine());
                WString selected = debugger::PaneSelectedText(code);
                // The selection may or may not include the line break, so the line is compared
                // both ways.
                click = selected.Equals(line.Text()) || selected.Equals(line.Concat(L"\r\n").Text());
            }
            if (click) SendMessageW(windows.codePane, view_message::kClickAt, inChild.x, inChild.y);
            RequestUpdate(PendingUpdate::CommandStates);
        }
    }
    // Up to here the point was in client coordinates, as ChildWindowFromPoint needs it;
    // TrackPopupMenu wants screen coordinates.
    ClientToScreen(Window(), &at);
    // Runs after the focus and the caret have moved, because the enabled commands depend on both.
    UpdateCommandStates();
    int menuId = !limited                   ? IDE_MENU_CONTEXT_FULL
                 : CurrentSheetHoldsMacro() ? IDE_MENU_CONTEXT_RUNNING
                                            : IDE_MENU_CONTEXT;
    MenuHandle menu(LoadMenuW(LanguageResources(), MAKEINTRESOURCEW(menuId)));
    HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
    // True here too: the request counts as dealt with, even though no menu could be shown.
    if (!popup) return true;
    if (menuId == IDE_MENU_CONTEXT_FULL) {
        PrepareMenu(*this, popup, false, 3, 5);
        // Exit has no place in a context menu, whatever the styles of the frame are.
        RemoveMenuGroup(CommandIdValue(C::Exit), popup);
    } else if (HasStyle(FrameStyle::SheetTabs)) {
        if (HMENU sheetMenu = GetSubMenu(popup, 0)) PrepareSubMenu(*this, sheetMenu, false, false);
    } else {
        // The higher position goes first. Deleting 0 first would move the second item to 0, and
        // deleting 1 would then hit the third.
        DeleteMenu(popup, 1, MF_BYPOSITION);
        DeleteMenu(popup, 0, MF_BYPOSITION);
    }
    TrackMenu(*this, popup, at);
    return true;
}

bool ShowNewModuleMenu(EditorFrame& frame, bool askHost)
{
    if (frame.AskHostCommand(static_cast<int>(HostAction::NewModuleMenu), askHost)) return true;
    RECT button{};
    HWND toolbar = frame.Child(IDE_CHILD_TOOLBAR);
    // The menu opens under the button when the toolbar answers its rectangle. Without a toolbar
    // the rectangle stays zero and the menu opens at the corner of the frame's client area. The
    // rectangle is mapped as two points, hence the 2.
    if (toolbar &&
        SendMessageW(toolbar, TBM_GETBUTTONRECT, CommandIdValue(C::NewModule), reinterpret_cast<LPARAM>(&button)) == 0)
        MapWindowPoints(toolbar, frame.Window(), reinterpret_cast<POINT*>(&button), 2);
    POINT at{button.left, button.bottom};
    ClientToScreen(frame.Window(), &at);
    SetFocus(frame.Window());
    frame.UpdateCommandStates();
    MenuHandle menu(LoadMenuW(LanguageResources(), MAKEINTRESOURCEW(IDE_MENU_NEW_MODULE)));
    HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
    if (!popup) return true;
    bool eventMode =
        frame.debugger.remote ? frame.debugger.eventMode : frame.CodeUnit() && CU_EventMode(frame.CodeUnit()) != 0;
    // The item for a new macro is added on top unless a code unit runs in event mode; the items
    // from the resource are there in both cases.
    if (!frame.CodeUnit() || !eventMode)
        InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, CommandIdValue(C::New),
                    frame.LoadString(IDE_STR_NEW_MACRO_ITEM).Text());
    TrackMenu(frame, popup, at);
    return true;
}

// ---- Editing settings ----

void EditorFrame::IndentLines(bool indent)
{
    EditPane code = CodePane();
    int first = 0, last = 0;
    code.GetSelectedLines(first, last);
    // Widens the selection to whole lines, so that the first and last line are shifted as a whole
    // even when only part of them was selected.
    code.SelectLines(first, last);
    WString text = debugger::PaneSelectedText(code);
    if (text.IsEmpty()) return;
    std::wstring lines = ShiftLines(text.Text(), indent, settings.tabWidth, settings.tabAsSpaces);
    code.ReplaceSel(lines.c_str(), true);
    // Selects the same line numbers again after the replacement, so that the command can be
    // repeated on the block.
    code.SelectLines(first, last);
}

void SetTabWidth(EditorFrame& frame, bool asSpaces, int width)
{
    // The pane decides first. If it refuses the width, neither the settings nor the sheets change
    // and they stay in step with what is shown.
    if (!frame.CodePane().SetTabWidth(asSpaces, width)) return;
    frame.settings.tabAsSpaces = asSpaces;
    frame.settings.tabWidth = width;
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->SetTabWidth(asSpaces, width);
}

void SetDialogMode(EditorFrame& frame, int mode)
{
    if (mode == frame.settings.dialogMode) return;
    frame.settings.dialogMode = mode;
    if (!frame.IsChildFrame()) frame.RebuildMenuBar();
    // The Properties button shows in mode 2 only, the same rule by which PrepareSubMenu keeps the
    // Properties item. The menu bar was rebuilt above because it is prepared from the mode as
    // well.
    SendToolbar(frame, TBM_SETVISIBLE, CommandIdValue(C::Properties), mode == 2);
    if (mode != 0) {
        HWND above = IsWindowVisible(frame.Child(IDE_CHILD_IMMEDIATE)) ? frame.Child(IDE_CHILD_IMMEDIATE)
                                                                       : frame.Child(IDE_CHILD_TOOLBAR);
        RECT band{}, pane{};
        if (above) GetWindowRect(above, &band);
        GetWindowRect(frame.windows.codePane, &pane);
        MapWindowPoints(nullptr, frame.Window(), reinterpret_cast<POINT*>(&band), 2);
        MapWindowPoints(nullptr, frame.Window(), reinterpret_cast<POINT*>(&pane), 2);
        // The strip between the pane or toolbar above and the code pane, repainted so that nothing
        // old stays there. If the upper window ends at 28 and the code pane begins at 52, rows 28
        // to 51 are erased.
        RECT erase{0, band.bottom, band.right, pane.top};
        InvalidateRect(frame.Window(), &erase, TRUE);
    }
    frame.RequestUpdate(PendingUpdate::Layout);
}

namespace {

/// Below this a line's glyphs are a few pixels high: nothing of the text can be read.
constexpr int kSmallestReadablePoints = 4;

/// The code font as the screen draws it: the face that was found for the one asked for, so that the Font dialog
/// can show it.
LOGFONTW CodeFontAsShown(EditorFrame& frame)
{
    LOGFONTW font{};
    GetObjectW(frame.look.font, sizeof font, &font);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, frame.look.font);
    wchar_t face[LF_FACESIZE] = {};
    // GetTextFaceW answers the face Windows really chose for the font selected into the device
    // context, which can differ from the name in the LOGFONT. If it fails, the name asked for
    // stays.
    if (GetTextFaceW(screen, LF_FACESIZE, face) > 0 && face[0]) lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    // The previous font goes back before the device context is released, so the code font isn't
    // left selected in it.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return font;
}

/// The largest size of which one line, with its leading, still fits in the code pane; never below the size the
/// code has now, so that a window made small still takes OK on the font as it opened.
int LargestShownPoints(EditorFrame& frame, const LOGFONTW& current)
{
    RECT client{};
    GetClientRect(frame.windows.codePane, &client);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // In whole numbers, points = height * 360 / (dpi * 6). A pane 480 pixels high at 96 dpi gives
    // 480 * 360 / 576 = 300 points.
    const int points = MulDiv(client.bottom - client.top, 72 * 5, dpi * 6); // a line is about 6/5 of the size
    // A negative lfHeight is a character height and a positive one a cell height; the sign is
    // dropped for both. At 96 dpi, -16 gives 16 * 72 / 96 = 12 points.
    const int currentPoints = MulDiv(current.lfHeight < 0 ? -current.lfHeight : current.lfHeight, 72, dpi);
    return std::max({points, currentPoints, kSmallestReadablePoints});
}

} // namespace

void ChooseEditorFont(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet()) return;
    LOGFONTW font = CodeFontAsShown(frame);
    CHOOSEFONTW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = WindowRef(frame.Window()).GetActiveOwner();
    dialog.lpLogFont = &font;
    // The size limits below take effect only with CF_LIMITSIZE, and the dialog starts from the
    // present font only with CF_INITTOLOGFONTSTRUCT.
    dialog.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    dialog.nFontType = SCREEN_FONTTYPE;
    dialog.nSizeMin = kSmallestReadablePoints;
    dialog.nSizeMax = LargestShownPoints(frame, font);
    // The modal count is raised only while the dialog is up, so commands that test it, such as
    // Close and OpenUses, are refused during that time.
    frame.BeginModal();
    BOOL chosen = ChooseFontW(&dialog);
    frame.EndModal();
    if (!chosen) return;
    // Italic, underline and strikeout are dropped whatever was chosen; face, size and weight are
    // kept.
    font.lfItalic = font.lfUnderline = font.lfStrikeOut = 0;
    font.lfCharSet = 0;
    // If no font can be made, the old one stays and the host isn't told of a change.
    if (HFONT made = CreateFontIndirectW(&font)) {
        frame.SetFont(made, true, true);
        TellHost(frame, JM_NOTIFY_FONTCHANGED);
    }
}

// Without a code unit there is no help file to ask for and nothing happens. The adopted string is
// freed on return, so the file name is valid only during the call below.
void ShowCodeUnitHelp(EditorFrame& frame, int context)
{
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return;
    Bstr file = Bstr::Adopt(CU_HelpFileW(unit));
    ShowHelpContext(frame, frame.Window(), file.Text(), context);
}

} // namespace kvb::ide
