// Sending requests, receiving replies and the state of a remote engine.
#include <windows.h>

#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/debugger_strings.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/debugger/replies.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

#include <korvane/automation.h>

#include <string>

namespace kvb::ide::debugger {
namespace {

/// What an empty module text is handed over as, so that "no text" and "an empty module" differ.
constexpr wchar_t kEmptyModule[] = L"\x1A";
constexpr wchar_t kRemotePlaceholder[] = L"'reading from remote...";

bool IsSynchronized(EditorFrame& frame)
{
    return frame.CodeUnit() && CU_Special(frame.CodeUnit(), kSpecialSynchronized, 0) != 0;
}

} // namespace

int OwnId(const EditorFrame& frame) { return frame.debugger.remote ? kIdRemoteOwn : kIdLocalOwn; }

// ---- Sending and receiving ----

void SendAction(EditorFrame& frame, const wchar_t* text, int id, int length)
{
    if (!text) return;
    if (length < 0) length = lstrlenW(text);
    if (!frame.debugger.remote && *text != L'<') {
        const bool synchronized = *text == L'!' && IsSynchronized(frame);
        // A synchronized code unit reports its events to this frame through the callback object as well: its
        // "!notify_" texts are for the remote front end only, or every event would be handled twice here.
        const bool forRemoteOnly = synchronized && wcsncmp(text, L"!notify_", 8) == 0;
        if (!forRemoteOnly && (*text != L'!' || id == kIdAllEditors || id == kIdLocalOwn))
            DeliverLocally(frame, text, id, length);
        // A synchronized code unit's replies also go to the remote front end that drives it.
        if (!synchronized) return;
    }
    host_events::DebuggerText(frame, std::wstring_view(text, static_cast<size_t>(length)), id);
}

void DeliverLocally(EditorFrame& frame, const wchar_t* text, int id, int length)
{
    if (!text) return;
    if (*text == L'>') return AnswerRemoteQuery(frame, text, id);
    if (*text != L'!') {
        if (_CodeUnit* unit = frame.CodeUnit()) CU_ActionW(unit, text, id);
        return;
    }
    if (id == kIdAllEditors || id == OwnId(frame)) HandleReply(frame, text, length);
}

void HandleReply(EditorFrame& frame, const wchar_t* given, int length)
{
    if (!given) return;
    std::wstring whole(given, length < 0 ? wcslen(given) : static_cast<size_t>(length));
    for (wchar_t& c : whole)
        if (c == L'\0') c = L'\x01';
    const wchar_t* text = whole.c_str();
    const wchar_t* lineEnd = wcsstr(text, L"\r\n");
    const int firstLength = lineEnd ? static_cast<int>(lineEnd - text) : lstrlenW(text);
    const WString data(lineEnd ? lineEnd + 2 : L"");
    int wordLength = 0;
    while (wordLength < firstLength && text[wordLength] != L' ') ++wordLength;
    int argumentStart = wordLength;
    while (argumentStart < firstLength && text[argumentStart] == L' ') ++argumentStart;
    if (wordLength == 0) return;
    const WString word(text, wordLength);
    const WString arguments(text + argumentStart, firstLength - argumentStart);

    FrameDebugger& state = frame.debugger;
    if (state.replyHold && lstrcmpiW(word.Text(), L"!queued") != 0) {
        state.heldReplies.Add(text);
        return;
    }
    RunReplyHandler(frame, word.Text(), arguments, data);
}

void SendSheetCommand(EditorFrame& frame, const wchar_t* word, int number, const wchar_t* text)
{
    Sheet* sheet = frame.sheets.current;
    std::wstring request(word);
    request += L" {" + std::to_wstring(number) + L"," + std::to_wstring(sheet ? sheet->GetLanguage() : 0) + L"} ";
    request += text ? text : L"";
    SendAction(frame, request.c_str(), OwnId(frame));
}

LRESULT ReceiveHostText(EditorFrame& frame, int id, const wchar_t* text)
{
    if (!frame.debugger.remote && !IsSynchronized(frame)) {
        if (id != kIdLocalOwn) return 1;
    } else if (id != kIdLocalOwn) {
        id = kIdRemoteOwn;
    }
    DeliverLocally(frame, text, id);
    return 0;
}

LRESULT SwitchRemote(EditorFrame& frame, bool remote)
{
    FrameDebugger& state = frame.debugger;
    if (state.synchronizedAtAttach) {
        // The host drives a code unit that was synchronized before this frame took it: only its queue switches.
        if (frame.CodeUnit()) CU_Special(frame.CodeUnit(), kSpecialSynchronize, remote ? 1 : -2);
        return 0;
    }
    if (!files::CloseAllSheets(frame, true, true)) return 0;
    state.remote = remote;
    state.hoverEvaluation = !remote;
    frame.CodeUnitSpecial(kSpecialKeepBreaks, remote);
    if (remote && frame.CodeUnit()) {
        state.attachPending = true;
        Bstr version = Bstr::Adopt(CU_VersionW(frame.CodeUnit()));
        frame.SendDebugCommand(L"?attach", version.Text(), OwnId(frame), -1, -1);
    } else if (!remote) {
        state.captionCache.Clear();
    }
    return 0;
}

void ServeRemoteUpdate(EditorFrame& frame, PendingUpdate update)
{
    const bool remote = frame.debugger.remote;
    Sheet* sheet = frame.sheets.current;
    const wchar_t* macro = sheet && !sheet->MacroName().IsEmpty() ? sheet->MacroName().Text() : nullptr;
    switch (update) {
    case PendingUpdate::RemoteCommandStates:
        if (remote)
            frame.SendDebugCommand(L"?state", macro, kIdAllEditors, -1, -1);
        else
            frame.RequestUpdate(PendingUpdate::CommandStates);
        break;
    case PendingUpdate::RemoteStack:
        if (remote)
            frame.SendDebugCommand(L"?stack", nullptr, OwnId(frame), 100, -1);
        else
            frame.RequestUpdate(PendingUpdate::StackPane);
        break;
    case PendingUpdate::RemoteNextStatement:
        if (remote)
            frame.debugger.readPending = true;
        else
            frame.RequestUpdate(PendingUpdate::NextStatement);
        break;
    case PendingUpdate::RemoteErrors: errors::ShowError(frame, true); break;
    default: break;
    }
}

// ---- Reading reply data ----

WString GetDataValue(const wchar_t* data, const wchar_t* name)
{
    if (!data || !name || !*name) return WString();
    const size_t nameLength = wcslen(name);
    for (const wchar_t* line = data; line && *line;) {
        if (wcsncmp(line, name, nameLength) == 0 && line[nameLength] == L'=') {
            const wchar_t* value = line + nameLength + 1;
            const wchar_t* end = wcsstr(value, L"\r\n");
            std::wstring text(value, end ? static_cast<size_t>(end - value) : wcslen(value));
            for (size_t at = text.find(L"\\r\\n"); at != std::wstring::npos; at = text.find(L"\\r\\n", at + 2))
                text.replace(at, 4, L"\r\n");
            return WString(text.c_str(), static_cast<int>(text.size()));
        }
        line = wcsstr(line, L"\r\n");
        if (line) line += 2;
    }
    return WString();
}

int GetDataInt(const wchar_t* name, const wchar_t* data)
{
    const WString value = GetDataValue(data, name);
    const wchar_t* text = value.Text();
    bool negative = false;
    if (*text == L'-' || *text == L'+') negative = *text++ == L'-';
    long long number = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        number = number * 10 + (*text - L'0');
        if (number > 0x80000000LL) number = 0x80000000LL; // stays within 32 bits however long the digits run
    }
    if (negative) number = -number;
    if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
    return static_cast<int>(number);
}

void SplitQuotedName(const wchar_t* arguments, WString& rest, WString& name)
{
    const std::wstring text(arguments ? arguments : L"");
    const size_t open = text.find(L'"');
    if (open == std::wstring::npos) {
        rest.Assign(text.c_str());
        name.Free();
        return;
    }
    const size_t close = text.find(L'"', open + 1);
    if (close == std::wstring::npos) {
        name.Assign(text.c_str());
        rest.Free();
        return;
    }
    name.AssignN(text.c_str() + open + 1, static_cast<int>(close - open - 1));
    size_t before = open;
    while (before > 0 && text[before - 1] == L' ') --before;
    size_t after = close + 1;
    while (after < text.size() && text[after] == L' ') ++after;
    std::wstring joined = text.substr(0, before);
    if (!joined.empty() && after < text.size()) joined += L' ';
    joined += text.substr(after);
    rest.Assign(joined.c_str());
}

// ---- The engine's state ----

bool IsPaused(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.paused;
    return frame.CodeUnit() && CU_Paused(frame.CodeUnit()) != 0;
}

bool IsRunning(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.running;
    return frame.CodeUnit() && CU_Running(frame.CodeUnit()) != 0;
}

bool IsStopped(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.isStopped;
    return frame.CodeUnit() && CU_IsStopped(frame.CodeUnit()) != 0;
}

bool IsExecuting(EditorFrame& frame)
{
    if (frame.debugger.remote)
        return frame.debugger.isActive || (frame.debugger.eventModeLoaded && !frame.debugger.isStopped);
    _CodeUnit* unit = frame.CodeUnit();
    if (!unit) return false;
    return CU_IsActive(unit) || (CU_EventModeLoaded(unit) && !CU_IsStopped(unit));
}

int StackDepth(EditorFrame& frame)
{
    if (frame.debugger.remote) return frame.debugger.remoteDepth;
    return frame.CodeUnit() ? CU_StackDepth(frame.CodeUnit()) : 0;
}

// ---- Breakpoints and module text ----

void ApplyBreakpoints(EditorFrame& frame)
{
    if (frame.debugger.remote) return;
    bool allKept = true;
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) {
        if (!files::IsMacroSheet(frame, sheet)) {
            sheet->SetMacroLoaded(false);
            continue;
        }
        if (!sheet->RevalidateBreakpoints()) allKept = false;
    }
    if (allKept) return;
    frame.ShowMessage(frame.LoadString(IDE_STR_BREAK_NOT_SET).Text(), true);
    frame.debugger.selectedDepth = -1;
    frame.SendDebugCommand(L"pause", nullptr, kIdAllEditors, -1, -1);
}

void ClearExecutionLines(EditorFrame& frame)
{
    frame.debugger.remoteErrorText.Free();
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->ClearExecutionLine();
}

void RequestModule(EditorFrame& frame, const wchar_t* name)
{
    frame.SendDebugCommand(L"?read", name, OwnId(frame), -1, -1);
    frame.SendDebugCommand(L"?breaks", name, OwnId(frame), -1, -1);
}

WString ReadMacroText(EditorFrame& frame, const wchar_t* name, bool useSheet)
{
    FrameDebugger& state = frame.debugger;
    if (useSheet && name)
        if (Sheet* sheet = frame.FindSheet(name)) {
            // The header and the reference lines go first, so that the engine's line numbers count them as the
            // sheet's hidden lines do. A form file's header is the one its host gives, as when it is saved.
            files::RefreshHeaderFromHost(frame, *sheet);
            WString text = sheet->HeaderText();
            text.Append(sheet->ReferenceText());
            text.Append(sheet->GetText());
            if (text.IsEmpty()) text.Assign(kEmptyModule);
            return text;
        }
    if (state.remote || !state.remoteReadText.IsEmpty()) {
        if (!state.remoteReadText.IsEmpty()) return state.remoteReadText;
        if (state.readPending) {
            state.readPending = false;
            state.pendingStackLine = -1;
        }
        state.attachPending = false;
        RequestModule(frame, name);
        return WString(kRemotePlaceholder);
    }
    return files::ReadModuleText(frame, name);
}

} // namespace kvb::ide::debugger

namespace kvb::ide {

void EditorFrame::SendDebugCommand(const wchar_t* word, const wchar_t* name, int id, int first, int second)
{
    if (!word) return;
    std::wstring text(word);
    if (first != -1) text += L" " + std::to_wstring(first);
    if (first != -1 && second != -1) text += L" " + std::to_wstring(second);
    if (name) text += L" \"" + std::wstring(name) + L"\"";
    debugger::SendAction(*this, text.c_str(), id);
}

bool EditorFrame::ToggleEngineBreakpoint(Sheet& sheet, int line)
{
    _CodeUnit* unit = CodeUnit();
    return unit && CU_ToggleBreakW(unit, sheet.MacroName().Text(), line) != 0;
}

void EditorFrame::ClearExecutionLines() { debugger::ClearExecutionLines(*this); }

void EditorFrame::ServeRemoteUpdates(PendingUpdates updates)
{
    for (PendingUpdate update : {PendingUpdate::RemoteCommandStates, PendingUpdate::RemoteStack,
                                 PendingUpdate::RemoteNextStatement, PendingUpdate::RemoteErrors})
        if (updates.Has(update)) debugger::ServeRemoteUpdate(*this, update);
}

} // namespace kvb::ide
