// The requests of the run-control commands.
#include <windows.h>

#include "ide/frame/commands/debugger_link.h"

#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <vector>

namespace kvb::ide::debugger {
namespace {

/// Ids under which requests travel: -1 lets every editor read the replies.
constexpr int kAllEditors = -1;
// Used by StepToCursor in place of kAllEditors, so that request travels under an id of its own.
constexpr int kStepToId = 1;

// Null stands for "no macro named", both when no sheet is open and when the sheet has no name yet.
const wchar_t* MacroOf(const EditorFrame& frame)
{
    Sheet* sheet = frame.sheets.current;
    return sheet && !sheet->MacroName().IsEmpty() ? sheet->MacroName().Text() : nullptr;
}

// A first or second number of -1 counts as left out of the request, so callers pass just the
// numbers that a word needs.
void Send(EditorFrame& frame, const wchar_t* word, int id = kAllEditors, int first = -1, int second = -1)
{
    frame.SendDebugCommand(word, MacroOf(frame), id, first, second);
}

} // namespace

WString PaneSelectedText(const EditPane& pane)
{
    HWND window = pane.Window();
    if (!window) return WString();
    if (pane.UsesPrivateMessages()) {
        // Asked without a buffer, the code text area answers the length. The second call fills a
        // buffer one character longer, whose last element is then set to zero so that the text
        // ends there whatever was written.
        int length = static_cast<int>(SendMessageW(window, view_message::kGetSelectedText, 0, 0));
        if (length <= 0) return WString();
        std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(window, view_message::kGetSelectedText, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.back() = L'\0';
        return WString(text.data());
    }
    // An EDIT pane has no message that returns its selected text, so the whole text is read and
    // the selection cut out of it.
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    // Both ends are held inside the text that was read. With a length of 5 and a selection from 7
    // to 9, end becomes 5, then start becomes 5, and the result is empty.
    if (end > static_cast<DWORD>(length)) end = length;
    if (start > end) start = end;
    return WString(text.data() + start, static_cast<int>(end - start));
}

WString SelectionOrWordAtCaret(const EditPane& pane) { return pane.GetWordAtCaret(0); }

void RunDebugCommand(EditorFrame& frame, int id)
{
    using C = CommandId;
    EditPane code = frame.CodePane();
    switch (static_cast<C>(id)) {
    case C::Run: return Send(frame, L"run");
    // Pause and ClearAllBreaks name no macro, so they bypass Send, which would add the current
    // sheet's.
    case C::Pause: frame.SendDebugCommand(L"pause", nullptr, kAllEditors, -1, -1); return;
    case C::End: {
        _CodeUnit* unit = frame.CodeUnit();
        // Idle needs a code unit that runs nothing and has no event mode loaded. Without a unit
        // this is false, so the sheets are cleared before "end" goes out.
        bool idle = unit && CU_IsIdle(unit) && !CU_EventModeLoaded(unit);
        if (!idle)
            for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->ClearDisposable();
        return Send(frame, L"end");
    }
    case C::StepInto: return Send(frame, L"into");
    case C::StepOver: return Send(frame, L"over");
    case C::StepOut: return Send(frame, L"out");
    case C::StepToCursor: return Send(frame, L"to", kStepToId, code.GetCaretLine());
    case C::ToggleBreak: {
        int line = code.GetCaretLine();
        Sheet* sheet = frame.sheets.current;
        // A line that carries a mark is toggled off: the on/off number is left out.
        if (sheet && line > 0 && sheet->HasBreakpoint(line)) return Send(frame, L"break", kAllEditors, line);
        return Send(frame, L"break", kAllEditors, line, line == 0 ? 0 : 1);
    }
    case C::ClearAllBreaks: frame.SendDebugCommand(L"clearall", nullptr, kAllEditors, -1, -1); return;
    case C::SetNext: {
        Sheet* sheet = frame.sheets.current;
        int hidden = sheet ? sheet->HeaderLineCount() + sheet->ReferenceLineCount() : 0;
        Send(frame, L"jump", kAllEditors, code.GetCaretLine() + hidden, panes::GetSelectedDepth(frame));
        // The old execution marks no longer hold after the jump; the updates requested next fetch
        // the command states, the stack and the next statement again.
        frame.ClearExecutionLines();
        frame.RequestUpdate(PendingUpdate::RemoteCommandStates | PendingUpdate::RemoteStack |
                            PendingUpdate::RemoteNextStatement);
        return;
    }
    case C::QuickWatch: {
        const HWND focused = frame.GetFocusedChild();
        // This is the focused child's control id and hides the command id of the parameter inside
        // this block.
        const int id = GetDlgCtrlID(focused);
        // The object and procedure lists hold no expression to evaluate, so with the focus there,
        // or nowhere, the word comes from the code pane.
        EditPane from = id == IDE_CHILD_OBJECT_LIST || id == IDE_CHILD_PROC_LIST || !focused ? code : EditPane(focused);
        ::kvb::ide::debugger::SendSheetCommand(frame, L"?getq", -panes::GetSelectedDepth(frame),
                                               from.GetWordAtCaret(0).Text());
        return;
    }
    // Sends no request: it highlights the top line of the stack that is already known.
    case C::ShowNext: panes::HighlightStackLine(frame, 0); return;
    default: return;
    }
}

} // namespace kvb::ide::debugger
