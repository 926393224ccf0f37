// The Stack pane: the call stack while execution is paused, and the frame it selects for every evaluation.
#include <windows.h>

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <string>

namespace kvb::ide::panes {
namespace {

constexpr int kStackFrames = 100;
// Applies to a frame's text from the "#" on; the number and the module's caption in front of it
// aren't counted.
constexpr int kStackLineLength = 200;

// A name in asterisks marks a module whose frames are neither listed nor selected. The length
// check keeps a lone "*" from matching as both ends.
bool IsHiddenModule(const WString& name)
{
    return name.Length() >= 2 && name.FirstChar() == L'*' && name.LastChar() == L'*';
}

EditPane StackPane(EditorFrame& frame) { return EditPane(frame.Child(IDE_CHILD_STACK)); }

/// The number at the start of a Stack pane line; -1 when it has none.
int LeadingNumber(const WString& line)
{
    // _wtoi gives 0 for text without a number, so the digit is tested first. The closing "..."
    // line thus gives -1, while "12: [" gives 12.
    if (!line.IsDigitAt(0)) return -1;
    return _wtoi(line.Text());
}

/// Reads "[module|..." and "#line]" out of a frame's location text.
CallerLine ParseLocation(const std::wstring& location)
{
    CallerLine caller;
    // A module's path may hold a '#' itself: the line's mark comes after the bar that ends the module name.
    const size_t bar = location.find(L'|');
    const size_t hash = location.find(L'#', bar == std::wstring::npos ? 0 : bar);
    // The empty text is the sign for "no such frame" that BuildStackText and HighlightStackLine
    // test for.
    if (location.empty() || hash == std::wstring::npos) return caller;
    if (bar != std::wstring::npos) caller.module.Assign(location.substr(1, bar - 1).c_str());
    caller.text.Assign(location.c_str() + hash);
    size_t digits = hash + 1;
    while (digits < location.size() && location[digits] == L' ') ++digits;
    caller.line = _wtoi(location.c_str() + digits);
    return caller;
}

bool IsStoppedNow(EditorFrame& frame) { return debugger::IsStopped(frame); }

} // namespace

CallerLine GetCallerLine(EditorFrame& frame, int index)
{
    if (!frame.debugger.remote) {
        if (!frame.CodeUnit()) return {};
        Bstr line = Bstr::Adopt(CU_CallersLineW(frame.CodeUnit(), static_cast<short>(index)));
        return ParseLocation(std::wstring(line.View()));
    }
    // The remote stack text: CR LF, then lines "k: [module|caption|procedure#line] statement".
    const std::wstring text = frame.debugger.remoteStackText.Text();
    const std::wstring key = L"\r\n" + std::to_wstring(index + 1) + L": ";
    const size_t at = text.find(key);
    if (at == std::wstring::npos) return {};
    const size_t start = at + key.size();
    const size_t end = text.find(L"\r\n", start);
    std::wstring location = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t first = location.find(L'|');
    const size_t second = first == std::wstring::npos ? first : location.find(L'|', first + 1);
    // Three parts mean a caption stands in the middle. It is stored under the module's name and
    // cut out, so "[mod|cap|proc#3]" becomes "[mod|proc#3]", the form ParseLocation reads.
    if (second != std::wstring::npos) {
        const std::wstring module = location.substr(1, first - 1);
        frame.debugger.captionCache.Set(module.c_str(), location.substr(first + 1, second - first - 1).c_str());
        location.erase(first + 1, second - first);
    }
    return ParseLocation(location);
}

WString BuildStackText(EditorFrame& frame, int maxFrames, int maxLength)
{
    const int depth = debugger::StackDepth(frame);
    if ((!frame.CodeUnit() && !frame.debugger.remote) || depth <= 0) return frame.LoadString(IDE_STR_IDLE);
    std::wstring text;
    // Frames are written from the highest index down and numbered from 1: at depth 5, index 4 is
    // "1:" and index 0 is "5:". Beyond the limit the lowest indexes are left out: depth 130 with
    // 100 frames stops at index 30.
    const int lowest = depth > maxFrames ? depth - maxFrames : 0;
    for (int index = depth - 1; index >= lowest; --index) {
        CallerLine caller = GetCallerLine(frame, index);
        if (caller.text.IsEmpty()) break;
        // The skipped frame keeps its number, so the numbers can have gaps and a line's position
        // in the pane need not equal its number. HighlightStackLine therefore reads the number
        // from the line.
        if (IsHiddenModule(caller.module)) continue;
        std::wstring location = caller.text.Text();
        // The three dots count toward the limit: with 200, 197 characters remain. The limit must
        // be at least 3.
        if (static_cast<int>(location.size()) > maxLength) location = location.substr(0, maxLength - 3) + L"...";
        // A line break inside the statement would split the frame over two pane lines and upset
        // the search by line number.
        for (wchar_t& c : location)
            if (c < L' ') c = L'\x01';
        text += std::to_wstring(depth - index) + L": [" + files::GetMacroCaption(frame, caller.module.Text()).Text() +
                location + L"\r\n";
    }
    if (depth > maxFrames) text += L"...\r\n";
    return WString(text.c_str());
}

bool HighlightStackLine(EditorFrame& frame, int paneLine)
{
    EditPane stack = StackPane(frame);
    const int depth = debugger::StackDepth(frame);
    int index = 0;
    if (paneLine > 0) {
        const int number = LeadingNumber(stack.GetLine(paneLine));
        // Reverses the numbering of BuildStackText: at depth 5, the line "2: " means index 3. A
        // line without a number is taken by its position.
        index = depth - (number < 0 ? paneLine : number);
    }
    if (frame.debugger.traceFlag) {
        std::wstring trace = L"HighlightStackLine(" + std::to_wstring(paneLine) + L") iDepth=" +
                             std::to_wstring(index) + L"\r\n GetStackDepth()=" + std::to_wstring(depth) +
                             L"\r\n GetDebugStackDepth(" + std::to_wstring(paneLine) + L")=" +
                             std::to_wstring(depth - index) + L"\r\n GetDebug().GetLine(" + std::to_wstring(paneLine) +
                             L")=" + stack.GetLine(paneLine).Text() + L"\r\n";
        AppendToImmediate(frame, trace);
    }
    Sheet* sheet = nullptr;
    CallerLine caller;
    // Goes outward from the wanted frame, past hidden modules and those whose sheet doesn't open,
    // to the first that can be shown. An index outside the stack skips the loop and ends as a
    // failure below.
    for (; index >= 0 && index < depth; ++index) {
        caller = GetCallerLine(frame, index);
        if (caller.text.IsEmpty()) {
            frame.debugger.selectedDepth = 0;
            return false;
        }
        if (IsHiddenModule(caller.module)) continue;
        if ((sheet = frame.OpenMacroSheet(caller.module.Text()))) break;
    }
    if (!sheet) {
        // Zero means no frame is chosen; GetSelectedDepth then answers 1.
        frame.debugger.selectedDepth = 0;
        return false;
    }
    const int sheetLine = caller.line - sheet->HeaderLineCount() - sheet->ReferenceLineCount();
    // While the module's text is still on its way from the remote engine, the line waits for it.
    if (frame.debugger.remote && (frame.debugger.pendingStackLine != 0 || !frame.debugger.remoteReadText.IsEmpty()))
        frame.debugger.pendingStackLine = sheetLine;
    else if (frame.sheets.current == sheet)
        frame.CodePane().SetStackLine(sheetLine);

    // The Stack pane's line of that frame, searched from the last line upward.
    const int wanted = depth - index;
    int found = paneLine;
    for (int line = stack.GetLineCount(); line >= 1; --line)
        if (LeadingNumber(stack.GetLine(line)) == wanted) {
            found = line;
            break;
        }
    if (found > 0) stack.SetCaret(found, -1, 1);

    frame.RequestUpdate(PendingUpdate::Layout |
                        (frame.debugger.remote ? PendingUpdate::RemoteCommandStates : PendingUpdate::CommandStates));
    // As for an error: the host may bring itself forward, else the editor comes to the top.
    ActivateHost(frame, false, true);
    // Stores the frame's number as the pane shows it, so index 0 is stored as the full depth.
    frame.debugger.selectedDepth = static_cast<int16_t>(wanted);
    return true;
}

void SyncSelectedDepth(EditorFrame& frame)
{
    if (!IsStoppedNow(frame)) return;
    EditPane stack = StackPane(frame);
    int line = stack.GetCaretLine();
    // Each frame line ends in CR LF, which leaves an empty last line; a caret there counts as
    // standing on the line above.
    if (line == stack.GetLineCount() && stack.GetLine(line).IsEmpty()) --line;
    if (line < 1) return;
    // Success has already set the selected depth. On failure the pane is selected before the
    // message appears.
    if (HighlightStackLine(frame, line)) return;
    frame.SelectPane(IDE_CHILD_STACK, false);
    frame.ShowMessageBox(frame.LoadString(IDE_STR_CANNOT_SHOW_LINE).Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
}

int GetSelectedDepth(EditorFrame& frame)
{
    // A negative depth means the choice must first be read from the pane's caret. While execution
    // isn't stopped nothing is read, and the answer is 1.
    if (frame.debugger.selectedDepth < 0) SyncSelectedDepth(frame);
    return frame.debugger.selectedDepth < 1 ? 1 : frame.debugger.selectedDepth;
}

void ActivateHost(EditorFrame& frame, bool allowed, bool skipCheck)
{
    FrameHost& host = frame.host;
    // With `allowed` true any activation already under way ends the call; with false one level of
    // nesting passes and a second doesn't. This bounds the recursion if the host's handling leads
    // back here.
    if (host.activation > 0 && (allowed || host.activation > 1)) return;
    ++host.activation;
    // The host is asked when either flag is set; with both false the editor's window comes up
    // directly.
    const bool taken = (skipCheck || allowed) && HostTakesCommand(frame, JM_CMD_ACTIVATE);
    if (!taken) {
        BringWindowToTop(WindowRef(frame.Window()).GetActiveOwner());
        TellHost(frame, JM_NOTIFY_BRINGFORWARD);
    }
    // Must be reached on every path after the increment, or later activations would be turned
    // away.
    --host.activation;
}

} // namespace kvb::ide::panes

namespace kvb::ide {

void EditorFrame::RefreshStackPane()
{
    const HWND pane = Child(IDE_CHILD_STACK);
    if (debugger::IsExecuting(*this)) {
        // The stack text from the last stop no longer holds once execution runs, and the chosen
        // frame goes with it.
        debugger.remoteStackText.Free();
        debugger.selectedDepth = 0;
        SetWindowTextW(pane, LoadString(IDE_STR_RUNNING).Text());
        return;
    }
    SetWindowTextW(pane, panes::BuildStackText(*this, panes::kStackFrames, panes::kStackLineLength).Text());
    // Comes after the new text is set, because it looks up the frame's line in the pane; 0 starts
    // at the innermost frame.
    panes::HighlightStackLine(*this, 0);
}

} // namespace kvb::ide
