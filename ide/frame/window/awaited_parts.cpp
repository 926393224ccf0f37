// Stand-ins for the operations that the editor window calls and that other folders of the environment define. Each
// is a weak definition: the folder's own definition replaces it when the library is linked, so this file only ever
// holds what is still missing, and each entry can go once its folder has it. A stand-in says so on the debugger
// output the first time it runs and answers as a refusal would.
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/ident_table.h"
#include "ide/editor/textarea/text_area_class.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/edit_pane.h"
#include "ide/frame/window/editor_frame.h"

#define AWAITED __attribute__((weak))

namespace kvb::ide {
namespace {

void Awaited(const char* what, const char* issue)
{
    OutputDebugStringA("TODO(#");
    OutputDebugStringA(issue);
    OutputDebugStringA("): not built yet: ");
    OutputDebugStringA(what);
    OutputDebugStringA("\n");
}

} // namespace

// ---- The window layer and the controls (TODO(#16), TODO(#17)) ----

AWAITED bool WinLibInit() { return Awaited("WinLibInit", "16"), true; }
AWAITED void WinLibShutdown(bool) { Awaited("WinLibShutdown", "16"); }
AWAITED bool RegisterControlClasses(HINSTANCE) { return Awaited("RegisterControlClasses", "17"), false; }
AWAITED void UnregisterControlClasses(HINSTANCE) {}
AWAITED bool RegisterTextAreaClass(HINSTANCE) { return Awaited("RegisterTextAreaClass", "16"), false; }
AWAITED void UnregisterTextAreaClass(HINSTANCE) {}
AWAITED UINT ToolbarNotifyMessage() { return RegisterWindowMessageW(L"KorvaneToolbar.9"); }
AWAITED void ControlHost::Attach(HWND, ControlHost*) { Awaited("ControlHost::Attach", "17"); }
AWAITED HWND WindowRef::ReadForwardGuard() { return nullptr; }
AWAITED bool WindowRef::ForwardInputToParent(UINT, WPARAM, LPARAM, LRESULT&) const { return false; }
AWAITED void WindowRef::SendCommandToParent(int code) const
{
    if (HWND parent = ::GetParent(window_))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongW(window_, GWL_ID), code),
                       reinterpret_cast<LPARAM>(window_));
}
AWAITED void WindowRef::PostCommandToParent(int code) const
{
    if (HWND parent = ::GetParent(window_))
        ::PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongW(window_, GWL_ID), code),
                       reinterpret_cast<LPARAM>(window_));
}
AWAITED WindowRef WindowRef::GetActiveOwner() const { return GetAncestor(window_, GA_ROOT); }
AWAITED int WindowRef::MessageBox(const wchar_t* text, const wchar_t* caption, UINT style) const
{
    Awaited("WindowRef::MessageBox", "16");
    return OA_IgnoreDialogsGet() ? IDOK : ::MessageBoxW(window_, text, caption, style);
}
AWAITED SIZE WindowRef::MeasureText(const wchar_t* text) const
{
    SIZE size{};
    if (HDC dc = GetDC(window_)) {
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        SelectObject(dc, old);
        ReleaseDC(window_, dc);
    }
    return size;
}
AWAITED int CopyWStringToBuffer(const WString& text, int size, wchar_t* buffer)
{
    if (!buffer || size <= 0) return text.Length();
    return CopyTextN(buffer, text.Text(), size);
}

// ---- The sheets (TODO(#15)) ----

AWAITED Sheet::Sheet(SheetHost& host, SheetKind kind, Sheet**, Sheet**) : host_(host), sheetKind_(kind)
{
    Awaited("Sheet", "15");
}
AWAITED Sheet::~Sheet() {}
AWAITED EditView::~EditView() {}
AWAITED void IdentTable::Free() {}
AWAITED WString Sheet::GetText(int*) const { return WString(); }
AWAITED int Sheet::GetTextLength() const { return 0; }
AWAITED void Sheet::SetText(const wchar_t*, int) { Awaited("Sheet::SetText", "15"); }
AWAITED void Sheet::SetModified(bool modified) { modified_ = modified; }
AWAITED void Sheet::VerifyWithEvents() {}
AWAITED void Sheet::ScanDeclarations() {}
AWAITED COLORREF SheetHost::ResolveColor(COLORREF setting) { return kvb::ide::ResolveColor(setting); }

// ---- Host messages, commands, menus and files (TODO(#17)) ----

AWAITED bool EditorFrame::OnHostMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
AWAITED void EditorFrame::SetReadOnly(bool readOnly) { settings.readOnly = readOnly; }
AWAITED Sheet* EditorFrame::GetTargetSheet(bool fallback) { return fallback ? sheets.current : nullptr; }
AWAITED bool EditorFrame::IsDesignMode() const { return codeUnit_ && CU_DesignMode(codeUnit_.Get()); }
AWAITED bool EditorFrame::RunCommand(int, bool) { return Awaited("EditorFrame::RunCommand", "17"), false; }
AWAITED void EditorFrame::UpdateCommandStates() { UpdatePaneVisibility(); }
AWAITED void EditorFrame::UpdateMenuStates(HMENU) {}
AWAITED void EditorFrame::FillRecentFileMenu(HMENU, bool) {}
AWAITED void EditorFrame::FillSheetMenu(HMENU, bool, bool) {}
AWAITED void EditorFrame::RebuildMenuBar() {}
AWAITED bool EditorFrame::ShowContextMenu(const POINT*, bool) { return false; }
AWAITED void EditorFrame::ShowCommandMessage(int, bool) {}
AWAITED WString EditorFrame::GetCommandTip(int) const { return WString(); }
AWAITED void EditorFrame::IndentLines(bool) { Awaited("EditorFrame::IndentLines", "17"); }
AWAITED void EditorFrame::SetTitle(const wchar_t* title)
{
    if (title && *title) texts.title.Assign(title);
    DefWindowProcW(windows.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts.title.Text()));
}
AWAITED WString EditorFrame::GetTitleCaption() const { return texts.title; }
AWAITED bool EditorFrame::QuerySaveSheet(bool, bool, Sheet*) { return true; }
AWAITED bool EditorFrame::CanCloseAllSheets() const { return true; }
AWAITED Sheet* EditorFrame::OpenMacroSheet(const wchar_t*) { return nullptr; }
AWAITED bool EditorFrame::ActivateSheetAt(int) { return false; }
AWAITED void EditorFrame::NewModule(int, Sheet*) { Awaited("EditorFrame::NewModule", "17"); }
AWAITED Sheet* EditorFrame::FindSheet(const wchar_t*) const { return nullptr; }
AWAITED void EditorFrame::ActivateSheet(Sheet&) {}
AWAITED void EditorFrame::FocusSheet(Sheet&) {}
AWAITED bool EditorFrame::OpenUsedModule(const wchar_t*) { return false; }
AWAITED WString EditorFrame::GetModuleKindText(int, bool) { return WString(); }
AWAITED WString EditorFrame::GetSheetCaption(Sheet& sheet) { return sheet.MacroName(); }
AWAITED void EditorFrame::ShowHelpTopic(const wchar_t*, long) {}

// ---- The debugger, its panes, the host link, errors, find (TODO(#18)) ----

AWAITED void EditorFrame::Notify(int code) { HostNotify(code); }
AWAITED void EditorFrame::HostNotify(int code)
{
    if (host.callbacks.notify) host.callbacks.notify(windows.window, code);
}
AWAITED void EditorFrame::ShowMessage(const wchar_t*, bool) {}
AWAITED void EditorFrame::DetachHost()
{
    host.events.Reset();
    host.callbacks = HostCallbacks();
}
AWAITED void EditorFrame::SetKeyboardHook(bool) {}
AWAITED bool EditorFrame::AskHostToMinimize() { return false; }
AWAITED void EditorFrame::SelectPane(int, bool) {}
AWAITED void EditorFrame::RunImmediateLine() {}
AWAITED void EditorFrame::RefreshStackPane() {}
AWAITED void EditorFrame::RefreshWatchPane() {}
AWAITED void EditorFrame::RequestLoadedModules() {}
AWAITED void EditorFrame::AttachCallBack() { Awaited("EditorFrame::AttachCallBack", "18"); }
AWAITED void EditorFrame::ServeRemoteUpdates(PendingUpdates) {}
AWAITED void EditorFrame::ClearExecutionLines() {}
AWAITED void EditorFrame::OnFindReplace(FINDREPLACEW&) {}
AWAITED void EditorFrame::GoToOrCreateProcedure(const wchar_t*, const wchar_t*) {}
AWAITED void EditorFrame::GoToChosenProcedure() {}
AWAITED void EditorFrame::SendDebugCommand(const wchar_t*, const wchar_t*, int, int, int) {}
AWAITED bool EditorFrame::IsMacroSheet(Sheet&) { return false; }
AWAITED bool EditorFrame::ToggleEngineBreakpoint(Sheet&, int) { return false; }
AWAITED WString EditorFrame::MapMacroName(const wchar_t* name, const wchar_t*) { return WString(name); }
AWAITED void EditorFrame::ShowErrorAtLine(Sheet&, UINT, int) {}
AWAITED LRESULT EditorFrame::HandleSubclassedPaneMessage(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC edit = EditPane::SavedEditProcedure(IsWindowUnicode(pane));
    return edit ? CallWindowProcW(edit, pane, message, wParam, lParam) : DefWindowProcW(pane, message, wParam, lParam);
}

// ---- Names and lists (TODO(#19)) ----

AWAITED void EditorFrame::CollectImportsLines() {}
AWAITED void EditorFrame::RebuildDeclarationTables(bool) {}
AWAITED void EditorFrame::BuildLocalNames(int) {}
AWAITED void EditorFrame::RefillObjectList(int) {}
AWAITED void EditorFrame::RefillProcedureList(int) {}
AWAITED void EditorFrame::ShowCaretProcedure() {}
AWAITED void EditorFrame::MoveReferenceLines() {}
AWAITED void EditorFrame::DropEngineTables(Sheet&) {}
AWAITED void EditorFrame::RebuildDeclaredNames() {}

} // namespace kvb::ide

extern "C" AWAITED LRESULT __stdcall DebugWindowProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::EditorFrame::HandleSubclassedPaneMessage(pane, message, wParam, lParam);
}
