// Stand-ins for the operations that the editor window calls and that other folders of the environment define. Each
// is a weak definition: the folder's own definition replaces it when the library is linked, so this file only ever
// holds what is still missing, and each entry goes once its folder has it. A stand-in that cannot do the work says so
// on the debugger output and answers as a refusal would.
#include "ide/editor/model/sheet.h"
#include "ide/editor/textarea/text_area_class.h"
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

// ---- The code text area (TODO(#16)) ----

AWAITED bool RegisterTextAreaClass(HINSTANCE) { return Awaited("RegisterTextAreaClass", "16"), false; }
AWAITED void UnregisterTextAreaClass(HINSTANCE) {}

// ---- Host messages, commands, menus and files (TODO(#17)) ----

AWAITED void EditorFrame::ShowHelpTopic(const wchar_t*, long) {}

// ---- The debugger, its panes, the host link, errors, find (TODO(#18)) ----

AWAITED void EditorFrame::Notify(int code) { HostNotify(code); }
AWAITED void EditorFrame::HostNotify(int code)
{
    if (host.callbacks.notify) host.callbacks.notify(windows.window, code);
}
AWAITED void EditorFrame::SetKeyboardHook(bool) {}
AWAITED bool EditorFrame::AskHostToMinimize() { return false; }
AWAITED void EditorFrame::RunImmediateLine() {}
AWAITED void EditorFrame::RefreshStackPane() {}
AWAITED void EditorFrame::RefreshWatchPane() {}
AWAITED void EditorFrame::RequestLoadedModules() {}
AWAITED void EditorFrame::ServeRemoteUpdates(PendingUpdates) {}
AWAITED void EditorFrame::OnFindReplace(FINDREPLACEW&) {}
AWAITED void EditorFrame::GoToOrCreateProcedure(const wchar_t*, const wchar_t*) {}
AWAITED void EditorFrame::GoToChosenProcedure() {}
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
AWAITED void EditorFrame::DropEngineTables(Sheet&) {}
AWAITED void EditorFrame::RebuildDeclaredNames() {}

} // namespace kvb::ide

extern "C" AWAITED LRESULT __stdcall DebugWindowProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::EditorFrame::HandleSubclassedPaneMessage(pane, message, wParam, lParam);
}
