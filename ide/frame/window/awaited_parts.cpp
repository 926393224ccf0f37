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

// ---- Names and lists (TODO(#19)) ----

AWAITED void EditorFrame::GoToChosenProcedure() {}

AWAITED void EditorFrame::ReloadKeywordTables() {}
AWAITED void EditorFrame::CollectImportsLines() {}
AWAITED void EditorFrame::RebuildDeclarationTables(bool) {}
AWAITED void EditorFrame::BuildLocalNames(int) {}
AWAITED void EditorFrame::RefillObjectList(int) {}
AWAITED void EditorFrame::RefillProcedureList(int) {}
AWAITED void EditorFrame::ShowCaretProcedure() {}
AWAITED void EditorFrame::MoveReferenceLines() {}
AWAITED void EditorFrame::DropEngineTables(Sheet&) {}
AWAITED void EditorFrame::RebuildDeclaredNames() {}
AWAITED void EditorFrame::OnSheetLanguage(Sheet&, int) {}

} // namespace kvb::ide
