// What the commands need of the debugger, its panes, the host link and the name tables before those are built: each
// operation here does the least that keeps the commands sound, says so on the debugger output, and goes when its own
// folder defines it.
#include <windows.h>

#include "ide/editor/model/sheet.h"
#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/window/editor_frame.h"

#include <string>

namespace kvb::ide {
namespace {

void NotBuiltYet(const wchar_t* what)
{
    OutputDebugStringW(L"Korvane Basic: not built yet: ");
    OutputDebugStringW(what);
    OutputDebugStringW(L"\n");
}

} // namespace

// TODO(#18): the host link shows messages on the status bar, offers them to the host first and boxes important ones.
void EditorFrame::ShowMessage(const wchar_t* text, bool important)
{
    if (JM_StatusCallback status = host.callbacks.status; status && status(Window(), text ? text : L"", important))
        return;
    if (HasStyle(FrameStyle::StatusBar))
        if (HWND bar = Child(IDE_CHILD_STATUSBAR)) SetWindowTextW(bar, text ? text : L"");
    if (important) MessageBeep(MB_ICONASTERISK);
}

// TODO(#18): the debug panes: which pane is in front, and the focus among them.
void EditorFrame::SelectPane(int id, bool takeFocus)
{
    HWND pane = Child(id);
    if (!pane) return;
    // The pane in front is the first one after the code pane in z-order.
    SetWindowPos(pane, windows.codePane ? windows.codePane : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (takeFocus && IsWindowVisible(pane)) SetFocus(pane);
    RequestUpdate(PendingUpdate::RepaintPanes);
}

// TODO(#18): the debugger channel forgets the remote error text too.
void EditorFrame::ClearExecutionLines()
{
    debugger.remoteErrorText.Free();
    for (Sheet* sheet = sheets.first; sheet; sheet = sheet->Next()) sheet->ClearExecutionLine();
}

// TODO(#18): the host link also removes the IDE's keyboard and message hooks.
void EditorFrame::DetachHost()
{
    host.events.Reset();
    host.callbacks = HostCallbacks();
}

// TODO(#18): the IDE's callback object, through which the engine reports to the frame.
void EditorFrame::AttachCallBack() { NotBuiltYet(L"the editor's callback object"); }

// TODO(#18): the debugger channel; until it is built a request goes to the local code unit only.
void EditorFrame::SendDebugCommand(const wchar_t* word, const wchar_t* name, int id, int first, int second)
{
    if (!word) return;
    std::wstring text(word);
    if (first != -1) text += L" " + std::to_wstring(first);
    if (first != -1 && second != -1) text += L" " + std::to_wstring(second);
    if (name) text += L" \"" + std::wstring(name) + L"\"";
    if (debugger.remote || !CodeUnit()) {
        NotBuiltYet(L"debugger requests for a remote engine");
        return;
    }
    CU_ActionW(CodeUnit(), text.c_str(), id);
}

} // namespace kvb::ide
