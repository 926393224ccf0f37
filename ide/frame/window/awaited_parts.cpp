// Stand-ins for the operations that the editor window calls and that other folders of the environment define. Each
// is a weak definition: the folder's own definition replaces it when the library is linked, so this file only ever
// holds what is still missing, and each entry goes once its folder has it. A stand-in that cannot do the work says so
// on the debugger output and answers as a refusal would.
#include "ide/editor/model/sheet.h"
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

// ---- Help on a topic of a help file (TODO(#17)) ----

AWAITED void EditorFrame::ShowHelpTopic(const wchar_t*, long) { Awaited("EditorFrame::ShowHelpTopic", "17"); }

} // namespace kvb::ide
