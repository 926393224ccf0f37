// The Immediate, Watch and Loaded panes, which pane is in front, and the subclass procedure of the EDIT panes.
#include <windows.h>

#include "ide/frame/panes/debug_panes.h"

#include "base/boundary.h"
#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/query/query_commands.h"
#include "ide/frame/window/editor_frame.h"

#include <string>

namespace kvb::ide {
namespace panes {
namespace {

EditPane Immediate(EditorFrame& frame) { return EditPane(frame.Child(IDE_CHILD_IMMEDIATE)); }

bool IsPaneId(int id) { return id >= IDE_CHILD_IMMEDIATE && id <= IDE_CHILD_LOADED; }

/// The pane in front: the first pane window after the code pane in z-order.
int FrontPane(EditorFrame& frame)
{
    const HWND code = frame.windows.codePane;
    for (HWND window = code ? GetWindow(code, GW_HWNDNEXT) : nullptr; window; window = GetWindow(window, GW_HWNDNEXT))
        if (IsPaneId(GetDlgCtrlID(window))) return GetDlgCtrlID(window);
    return 0;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

/// Whether the line assigns: an "=" outside parentheses, "..." and [...], and not part of ":=".
bool HasAssignment(const std::wstring& line)
{
    int depth = 0;
    bool inString = false, inBrackets = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (inString) {
            inString = c != L'"';
        } else if (inBrackets) {
            inBrackets = c != L']';
        } else if (c == L'"') {
            inString = true;
        } else if (c == L'[') {
            inBrackets = true;
        } else if (c == L'(') {
            ++depth;
        } else if (c == L')') {
            if (depth > 0) --depth;
        } else if (c == L'=' && depth == 0 && (i == 0 || line[i - 1] != L':')) {
            return true;
        }
    }
    return false;
}

/// "Call" and a blank, in any case.
bool StartsWithCall(const std::wstring& line)
{
    return line.size() > 4 &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, line.c_str(), 4, L"Call", 4) == CSTR_EQUAL &&
           IsBlank(line[4]);
}

void RunQueryLine(EditorFrame& frame, const std::wstring& command)
{
    WString answer;
    if (_Result* result = query::RunQuery(frame, command.c_str(), nullptr)) {
        answer = query::ResultText(result, L"Text");
        result->Release();
    }
    Immediate(frame).ReplaceSel(answer.Text(), true);
}

std::wstring FitOutputLines(std::wstring_view text, int carried, int limit, std::wstring_view marker)
{
    // The pane keeps its limit by dropping its oldest lines: one line may fill half of it, so that a long line
    // neither pushes out the output before it nor is pushed out whole by the output after it.
    const size_t room = limit > 2 ? static_cast<size_t>(limit / 2) : 0;
    std::wstring fitted;
    fitted.reserve(text.size());
    size_t lineLength = carried > 0 ? static_cast<size_t>(carried) : 0;
    for (size_t from = 0; from < text.size();) {
        const size_t lineEnd = text.find(L"\r\n", from);
        const size_t end = lineEnd == std::wstring_view::npos ? text.size() : lineEnd;
        const std::wstring_view part = text.substr(from, end - from);
        if (lineLength + part.size() <= room) {
            fitted += part;
            lineLength += part.size();
        } else if (lineLength + marker.size() + 2 <= room) {
            // Cut once; what follows on the same line has no room left. The note has a line of its own, where it is
            // seen: the pane scrolls only so far to the right.
            fitted += part.substr(0, room - marker.size() - 2 - lineLength);
            fitted += L"\r\n";
            fitted += marker;
            lineLength = room;
        }
        if (lineEnd == std::wstring_view::npos) break;
        fitted += L"\r\n";
        lineLength = 0;
        from = lineEnd + 2;
    }
    return fitted;
}

} // namespace

void DebugPrint(EditorFrame& frame, std::wstring_view text)
{
    host_events::DebugPrint(frame, text);
    frame.SelectPane(IDE_CHILD_IMMEDIATE, false);
    AppendToImmediate(frame, text);
}

void AppendToImmediate(EditorFrame& frame, std::wstring_view text)
{
    std::wstring copy(text);
    for (wchar_t& c : copy)
        if (c == L'\0') c = L'\x01';
    // Output goes after what is there, wherever the user left the selection.
    EditPane pane = Immediate(frame);
    pane.MoveCaretToEnd();
    const HWND window = pane.Window();
    const int limit = window ? static_cast<int>(SendMessageW(window, EM_GETLIMITTEXT, 0, 0)) : 0;
    if (limit > 0) {
        // The caret's line, at the end, may hold the start of the line being printed.
        const int caretLine = pane.GetCaretLine();
        const int carried =
            caretLine >= 1
                ? static_cast<int>(SendMessageW(window, EM_LINELENGTH, static_cast<WPARAM>(caretLine - 1), 0))
                : 0;
        const WString marker = frame.LoadString(IDE_STR_LINE_CUT);
        copy = FitOutputLines(copy, carried, limit, std::wstring_view(marker.Text(), marker.Length()));
    }
    pane.ReplaceSel(copy.c_str(), true);
}

void PutEvaluationResult(EditorFrame& frame, const wchar_t* text, bool quickWatch)
{
    EditPane pane = Immediate(frame);
    if (!pane || !IsWindowVisible(pane.Window())) {
        frame.ShowMessageBox(text, MB_OK, nullptr);
        return;
    }
    if (quickWatch) {
        // A Quick Watch line is output: it goes after what the pane holds, on a line of its own.
        frame.SelectPane(IDE_CHILD_IMMEDIATE, false);
        pane.MoveCaretToEnd();
        std::wstring line = pane.GetCaretLineDisplayText().IsEmpty() ? L"" : L"\r\n";
        line += text ? text : L"";
        line += L"\r\n";
        AppendToImmediate(frame, line);
        frame.RequestUpdate(PendingUpdate::WatchPane);
        return;
    }
    pane.ReplaceSel(text, true);
    // The caret goes to the start of the line after the value; after the last line, that line is made.
    const int line = pane.GetCaretLine();
    if (line >= pane.GetLineCount()) pane.ReplaceSel(L"\r\n", true);
    pane.SetCaret(line + 1, 0, 1);
    frame.RequestUpdate(PendingUpdate::WatchPane);
}

void ShowDataTip(EditorFrame& frame, const wchar_t* text)
{
    if (TextArea* area = TextArea::FromWindow(frame.windows.codePane)) area->SetTooltipTool(true, text);
}

void ClearImmediatePane(EditorFrame& frame)
{
    EditPane pane = Immediate(frame);
    pane.SelectAll();
    pane.ReplaceSel(L"", true);
}

void ReplaceWatchText(EditorFrame& frame, const WString& text)
{
    EditPane pane(frame.Child(IDE_CHILD_WATCH));
    if (!pane) return;
    const int line = pane.GetCaretLine();
    pane.SelectAll();
    pane.ReplaceSel(text.Text(), false);
    pane.SetCaret(line + 1, 0, 1);
}

void RebuildLoadedPane(EditorFrame& frame, const WString& data)
{
    std::wstring names, captions;
    const std::wstring lines = data.Text();
    size_t from = 0;
    for (short index = 0;; ++index) {
        std::wstring name;
        if (frame.debugger.remote) {
            const size_t end = lines.find(L"\r\n", from);
            if (end == std::wstring::npos) break;
            const std::wstring line = lines.substr(from, end - from);
            from = end + 2;
            const size_t bar = line.find(L'|');
            name = line.substr(0, bar);
            if (bar != std::wstring::npos) frame.debugger.captionCache.Set(name.c_str(), line.c_str() + bar + 1);
        } else {
            if (!frame.CodeUnit()) break;
            Bstr loaded = Bstr::Adopt(CU_LoadedMacroNameW(frame.CodeUnit(), index));
            name = loaded.Text();
        }
        if (name.empty()) break;
        if (name.size() >= 2 && name.front() == L'*' && name.back() == L'*') continue;
        names += name + L"\r";
        captions += std::wstring(files::GetMacroCaption(frame, name.c_str()).Text()) + L"\r\n";
    }
    frame.debugger.loadedMacros.Assign(names.c_str());
    const HWND pane = frame.Child(IDE_CHILD_LOADED);
    SetWindowTextW(pane, captions.c_str());
    EditPane(pane).SetCaret(1, 0, 0);
}

} // namespace panes

// ---- The frame's pane operations ----

void EditorFrame::SelectPane(int id, bool takeFocus)
{
    HWND pane = Child(id);
    if (!pane || !IsWindowVisible(pane)) pane = Child(id = IDE_CHILD_IMMEDIATE);
    if (!pane) return;
    if (panes::FrontPane(*this) != id) {
        SetWindowPos(pane, windows.codePane, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        if (!takeFocus && !IsWindowVisible(Child(IDE_CHILD_IMMEDIATE))) return;
        InvalidateRect(Child(IDE_CHILD_PANE_TABS), nullptr, FALSE);
        InvalidateRect(pane, nullptr, TRUE);
        RequestUpdate(PendingUpdate::CommandStates);
        if (id == IDE_CHILD_WATCH) RequestUpdate(PendingUpdate::WatchPane);
        if (id == IDE_CHILD_LOADED) RequestUpdate(PendingUpdate::LoadedModules);
    }
    if (takeFocus) {
        SetFocus(pane);
        RequestUpdate(PendingUpdate::CommandStates);
    }
}

void EditorFrame::RunImmediateLine()
{
    if (debugger.selectedDepth != -1) ShowMessage(L"", false);
    EditPane pane = panes::Immediate(*this);
    const int line = pane.GetCaretLine();
    if (line < 1) return;
    std::wstring text = pane.GetLine(line).Text();
    size_t start = 0;
    while (start < text.size() && panes::IsBlank(text[start])) ++start;
    text.erase(0, start);
    if (text.empty()) return;
    const int depth = -panes::GetSelectedDepth(*this);

    if (text[0] == L'?') {
        // The value overwrites the line below, or opens a new one after the last line.
        pane.SetCaret(line + 1, -1, 1);
        debugger::SendSheetCommand(*this, L"?get", depth, text.c_str() + 1);
        return;
    }
    if (lstrcmpiW(text.c_str(), L"Trace") == 0) {
        debugger.traceFlag = !debugger.traceFlag;
        pane.SetCaret(line + 2, 0, 1);
        pane.ReplaceSel(debugger.traceFlag ? L"TRACE ON\r\n" : L"TRACE OFF\r\n", true);
        return;
    }
    bool call = false;
    if (panes::StartsWithCall(text)) {
        size_t after = 4;
        while (after < text.size() && panes::IsBlank(text[after])) ++after;
        text.erase(0, after);
        call = true;
    }
    if (!call && panes::HasAssignment(text)) {
        pane.SetCaret(line + 1, 0, 1);
        debugger::SendSheetCommand(*this, L"?let", depth, text.c_str());
        return;
    }
    pane.MoveCaretToEnd();
    if (text[0] == L'$') return panes::RunQueryLine(*this, text.substr(1));
    debugger::SendSheetCommand(*this, L"?call", depth, text.c_str());
}

void EditorFrame::RefreshWatchPane()
{
    EditPane pane(Child(IDE_CHILD_WATCH));
    if (!pane || !IsWindowVisible(pane.Window())) return;
    const std::wstring text = pane.GetText().Text();
    std::wstring request = L"?watch\r\n";
    const std::wstring depth = std::to_wstring(panes::GetSelectedDepth(*this)) + L": ";
    for (size_t from = 0, end; (end = text.find(L"\r\n", from)) != std::wstring::npos; from = end + 2) {
        const std::wstring line = text.substr(from, end - from);
        size_t digits = 0;
        while (digits < line.size() && iswdigit(line[digits])) ++digits;
        if (digits == 0 || digits >= line.size() || line[digits] != L':') request += depth;
        request += line + L"\r\n";
    }
    debugger::SendAction(*this, request.c_str(), debugger::OwnId(*this));
}

void EditorFrame::RequestLoadedModules()
{
    const HWND pane = Child(IDE_CHILD_LOADED);
    if (!HasStyle(FrameStyle::Split) || HasStyle(FrameStyle::Project) || !pane || !IsWindowVisible(pane)) return;
    SendDebugCommand(L"?loaded", nullptr, debugger::OwnId(*this), -1, -1);
}

LRESULT EditorFrame::HandleSubclassedPaneMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditPane pane(window);
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            PostMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
            return 0;
        }
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 0;
    default: break;
    }
    // Asked of the EDIT procedure itself: the pane's own answer would come back through this procedure.
    const auto hasSelection = [&] {
        const WNDPROC edit = EditPane::SavedEditProcedure(IsWindowUnicode(window));
        DWORD start = 0, end = 0;
        if (edit)
            CallWindowProcW(edit, window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    };
    const bool hadSelection = hasSelection();
    const LRESULT result = pane.EmulateTextAreaMessage(message, wParam, lParam);
    if (IsWindowVisible(window) && hasSelection() != hadSelection)
        if (EditorFrame* frame = FromWindow(GetParent(window))) frame->RequestUpdate(PendingUpdate::CommandStates);
    return result;
}

namespace {

void OnLoadedPaneInput(EditorFrame& frame, HWND window)
{
    EditPane pane(window);
    const int count = pane.GetLineCount();
    int line = pane.GetCaretLine();
    if (line == count && pane.GetLine(line).IsEmpty()) --line;
    if (line < 1 || pane.GetText().IsEmpty()) {
        MessageBeep(MB_ICONASTERISK);
        return;
    }
    pane.SetCaret(line, -1, 0);
    // The same line of the list of loaded names names the module.
    std::wstring names = frame.debugger.loadedMacros.Text();
    size_t from = 0;
    for (int n = 1; n < line && from != std::wstring::npos; ++n) {
        from = names.find(L'\r', from);
        if (from != std::wstring::npos) ++from;
    }
    if (from == std::wstring::npos || from >= names.size()) return;
    const std::wstring name = names.substr(from, names.find(L'\r', from) - from);
    if (!frame.OpenMacroSheet(name.c_str()))
        frame.ShowMessageBox(frame.LoadString(IDE_STR_CANNOT_SHOW_LINE).Text(), MB_OK | MB_ICONEXCLAMATION, nullptr);
}

LRESULT DebugPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT taken = 0;
    if (WindowRef(window).ForwardInputToParent(message, wParam, lParam, taken)) return taken;
    switch (message) {
    case WM_LBUTTONDBLCLK:
    case WM_PASTE: return 0;
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const LRESULT result = EditorFrame::HandleSubclassedPaneMessage(window, message, wParam, lParam);
        if (EditorFrame* frame = EditorFrame::FromWindow(GetParent(window))) {
            if (GetDlgCtrlID(window) == IDE_CHILD_STACK)
                panes::SyncSelectedDepth(*frame);
            else
                OnLoadedPaneInput(*frame, window);
        }
        return result;
    }
    default: return EditorFrame::HandleSubclassedPaneMessage(window, message, wParam, lParam);
    }
}

} // namespace
} // namespace kvb::ide

extern "C" LRESULT __stdcall DebugWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(static_cast<LRESULT>(0),
                         [&] { return kvb::ide::DebugPaneProc(window, message, wParam, lParam); });
}
