// The handlers of the engine's replies, in the order of the reply table.
#include <windows.h>

#include "ide/frame/debugger/replies.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <string>

namespace kvb::ide::debugger {
namespace {

using Handler = void (*)(EditorFrame& frame, const WString& arguments, const WString& data);

struct ReplyHandler {
    const wchar_t* word;
    Handler handler;
};

Sheet* SheetOfArguments(EditorFrame& frame, const WString& arguments, WString* nameOut = nullptr)
{
    WString rest, name;
    SplitQuotedName(arguments.Text(), rest, name);
    if (nameOut) *nameOut = name;
    return name.IsEmpty() ? nullptr : frame.FindSheet(name.Text());
}

int HiddenLines(const Sheet& sheet) { return sheet.HeaderLineCount() + sheet.ReferenceLineCount(); }

void ShowDescription(EditorFrame& frame, const WString& desc)
{
    if (!desc.IsEmpty()) frame.ShowMessage(desc.Text(), true);
}

/// Running again: nothing of the last pause is shown any more.
void ForgetPause(EditorFrame& frame)
{
    frame.debugger.remoteStackText.Free();
    const WString running = frame.LoadString(IDE_STR_RUNNING);
    SetWindowTextW(frame.Child(IDE_CHILD_STACK), running.Text());
    frame.ShowMessage(running.Text(), false);
    frame.TakePendingBits(PendingUpdate::StackPane);
    frame.debugger.selectedDepth = 0;
    ClearExecutionLines(frame);
}

void ClearStackLines(EditorFrame& frame)
{
    for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->ClearStackLine();
}

/// The running list holds each module once, as its quoted name and CR.
bool UpdateRunningList(EditorFrame& frame, const WString& arguments, bool add)
{
    WString rest, name;
    SplitQuotedName(arguments.Text(), rest, name);
    std::wstring entry = L"\"" + std::wstring(name.Text()) + L"\"\r";
    std::wstring list = frame.debugger.runningMacros.Text();
    const size_t at = list.find(entry);
    if (add == (at != std::wstring::npos)) return false;
    if (add)
        list += entry;
    else
        list.erase(at, entry.size());
    frame.debugger.runningMacros.Assign(list.c_str());
    frame.DropModuleContext(); // the next lookup builds it again from the running list
    return true;
}

// ---- The handlers ----

void OnAttach(EditorFrame& frame, const WString&, const WString& data)
{
    FrameDebugger& state = frame.debugger;
    state.designModeVisible = GetDataInt(L"DesignModeVisible", data.Text()) != 0;
    state.eventMode = GetDataInt(L"EventMode", data.Text()) != 0;
    state.hoverEvaluation = GetDataInt(L"HoverEvaluation", data.Text()) != 0;
    if (state.attachPending) {
        state.attachPending = false;
        files::CloseAllSheets(frame, false, true);
        frame.ActivateSheetAt(1);
        // The sheet is named as the engine names its target, and filled once the module's text arrives.
        const WString target = GetDataValue(data.Text(), L"FileName");
        if (Sheet* sheet = frame.sheets.current) {
            sheet->SetText(L"'reading from remote...");
            if (!target.IsEmpty()) sheet->Rename(false, target.Text(), true);
            sheet->SetModified(false);
            if (!sheet->MacroName().IsEmpty()) RequestModule(frame, sheet->MacroName().Text());
        }
    }
    frame.RequestUpdate(PendingUpdates::FromBits(0x700004) | PendingUpdate::LoadedModules);
}

void OnBreak(EditorFrame& frame, const WString& arguments, const WString& data)
{
    Sheet* sheet = SheetOfArguments(frame, arguments);
    if (!sheet) return;
    const int onOff = GetDataInt(L"OnOff", data.Text());
    sheet->SetBreakpointMark(GetDataInt(L"LineNum", data.Text()), onOff > 0 ? 1 : onOff < 0 ? -1 : 0);
}

void OnBreaks(EditorFrame& frame, const WString& arguments, const WString& data)
{
    WString rest, name;
    SplitQuotedName(arguments.Text(), rest, name);
    if (!name.IsEmpty()) {
        Sheet* sheet = frame.FindSheet(name.Text());
        if (!sheet) return;
        sheet->SetBreakpointMark(0, 0);
    } else {
        for (Sheet* sheet = frame.sheets.first; sheet; sheet = sheet->Next()) sheet->SetBreakpointMark(0, 0);
    }
    // Each complete line: a module name, then '|' and a line number for each breakpoint.
    const std::wstring text = data.Text();
    for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        const std::wstring line = text.substr(start, end - start);
        const size_t bar = line.find(L'|');
        if (bar == std::wstring::npos) continue;
        Sheet* sheet = nullptr;
        for (Sheet* s = frame.sheets.first; s && !sheet; s = s->Next())
            if (lstrcmpiW(s->MacroName().Text(), line.substr(0, bar).c_str()) == 0) sheet = s;
        if (!sheet) continue;
        for (size_t at = bar; at != std::wstring::npos; at = line.find(L'|', at + 1)) {
            if (at + 1 >= line.size() || !iswdigit(line[at + 1])) continue;
            const int number = _wtoi(line.c_str() + at + 1);
            sheet->SetBreakpointMark(number - HiddenLines(*sheet), 1);
        }
    }
}

void OnCall(EditorFrame& frame, const WString&, const WString& data)
{
    ShowDescription(frame, GetDataValue(data.Text(), L"Desc"));
}

void OnChanged(EditorFrame& frame, const WString& arguments, const WString&)
{
    if (!frame.debugger.remote) return;
    WString name;
    if (SheetOfArguments(frame, arguments, &name)) RequestModule(frame, name.Text());
}

void PutResult(EditorFrame& frame, const WString& data, bool quickWatch)
{
    const WString desc = GetDataValue(data.Text(), L"Desc");
    WString result = desc.IsEmpty() ? GetDataValue(data.Text(), L"Value") : frame.LoadString(IDE_STR_EVAL_ERROR);
    if (quickWatch) {
        WString line = GetDataValue(data.Text(), L"Expr");
        line.Append(L" -> ");
        line.Append(result);
        result = line;
    }
    ShowDescription(frame, desc);
    panes::PutEvaluationResult(frame, result.Text(), quickWatch);
}

void OnGet(EditorFrame& frame, const WString&, const WString& data) { PutResult(frame, data, false); }
void OnGetQ(EditorFrame& frame, const WString&, const WString& data) { PutResult(frame, data, true); }

void OnGetH(EditorFrame& frame, const WString&, const WString& data)
{
    if (!GetDataValue(data.Text(), L"Desc").IsEmpty()) return;
    panes::ShowDataTip(frame, GetDataValue(data.Text(), L"Value").Text());
}

void OnLoaded(EditorFrame& frame, const WString&, const WString& data) { panes::RebuildLoadedPane(frame, data); }

/// What the end of a run clears; the start of a run clears the same, but then says "Running..." instead of "Idle.".
void ClearRunState(EditorFrame& frame, bool showIdle)
{
    frame.RequestUpdate(PendingUpdates::FromBits(0x700000));
    if (frame.debugger.traceFlag) {
        panes::AppendToImmediate(frame, L"TRACE OFF\r\n");
        frame.debugger.traceFlag = false;
    }
    if (showIdle && frame.debugger.selectedDepth != -1) {
        WString idle = frame.LoadString(IDE_STR_IDLE);
        const int lineEnd = idle.FindAnyOf(L"\r\n");
        if (lineEnd >= 0) idle.Truncate(lineEnd);
        frame.ShowMessage(idle.Text(), false);
    }
    SetWindowTextW(frame.Child(IDE_CHILD_STACK), L"");
    ClearStackLines(frame);
}

void OnNotifyEnd(EditorFrame& frame, const WString&, const WString&) { ClearRunState(frame, true); }

void OnNotifyBegin(EditorFrame& frame, const WString&, const WString&)
{
    if (frame.sheets.current) frame.sheets.current->ClearDisposable();
    ClearRunState(frame, false);
    ForgetPause(frame);
}

void OnNotifyDebugClear(EditorFrame& frame, const WString&, const WString&) { panes::ClearImmediatePane(frame); }

void OnNotifyDebugPrint(EditorFrame& frame, const WString&, const WString& data)
{
    panes::DebugPrint(frame, std::wstring_view(data.Text(), static_cast<size_t>(data.Length())));
}

void OnNotifyErrors(EditorFrame& frame, const WString&, const WString& data)
{
    if (!frame.debugger.remote) {
        errors::ShowError(frame, true);
        return;
    }
    frame.debugger.remoteErrorText = data;
    const WString macro = GetDataValue(data.Text(), L"MacroName");
    if (!macro.IsEmpty())
        frame.debugger.captionCache.Set(macro.Text(), GetDataValue(data.Text(), L"MacroCaption").Text());
    frame.RequestUpdate(PendingUpdate::RemoteErrors);
}

void OnNotifyErrorThrown(EditorFrame& frame, const WString&, const WString&) { ClearExecutionLines(frame); }

void OnNotifyEventModeChanged(EditorFrame& frame, const WString&, const WString& data)
{
    bool visible = false;
    if (frame.debugger.remote) {
        frame.debugger.designModeVisible = GetDataInt(L"DesignModeVisible", data.Text()) != 0;
        frame.debugger.eventMode = GetDataInt(L"EventMode", data.Text()) != 0;
        visible = frame.debugger.designModeVisible;
    } else {
        visible = frame.CodeUnit() && CU_DesignModeVisible(frame.CodeUnit());
    }
    files::CloseAllSheets(frame, true, true);
    SendMessageW(frame.Child(IDE_CHILD_TOOLBAR), TBM_SETVISIBLE, CommandIdValue(CommandId::DesignMode), visible);
    if (!frame.IsChildFrame()) frame.RebuildMenuBar();
    frame.RequestUpdate(PendingUpdate::RemoteCommandStates);
}

void Ignore(EditorFrame&, const WString&, const WString&) {}

void OnNotifyMacroBegin(EditorFrame& frame, const WString& arguments, const WString&)
{
    UpdateRunningList(frame, arguments, true);
    ApplyBreakpoints(frame);
    if (Sheet* sheet = SheetOfArguments(frame, arguments)) sheet->CommitEditedLine();
    frame.RequestUpdate(PendingUpdate::LoadedModules);
}

void OnNotifyMacroEnd(EditorFrame& frame, const WString& arguments, const WString&)
{
    frame.debugger.remoteStackText.Free();
    if (frame.HasStyle(FrameStyle::SheetTabs))
        if (Sheet* sheet = SheetOfArguments(frame, arguments);
            sheet && sheet->IsDisposable() && !files::IsMacroSheet(frame, sheet))
            files::CloseSheet(frame, sheet, true);
    UpdateRunningList(frame, arguments, false);
    ApplyBreakpoints(frame);
    frame.RequestUpdate(PendingUpdate::LoadedModules);
}

void OnNotifyPause(EditorFrame& frame, const WString&, const WString& data)
{
    frame.debugger.remoteStackText.AssignConcat(L"\r\n", data.Text());
    frame.RequestUpdate(PendingUpdates::FromBits(0x700004));
    if (frame.debugger.selectedDepth != -1) frame.ShowMessage(frame.LoadString(IDE_STR_PAUSED).Text(), false);
}

void OnNotifyPrototypeChange(EditorFrame& frame, const WString&, const WString&)
{
    frame.RequestUpdate(PendingUpdate::ObjectList | PendingUpdate::CaretProcedure);
}

void OnNotifyResume(EditorFrame& frame, const WString&, const WString&)
{
    ForgetPause(frame);
    ClearStackLines(frame);
    frame.RequestUpdate(PendingUpdate::RemoteCommandStates);
}

void OnNotifyShowForm(EditorFrame& frame, const WString&, const WString&) { panes::ActivateHost(frame, true, true); }

void OnOpenDialog(EditorFrame& frame, const WString& arguments, const WString& data)
{
    // The remote engine's folder listing, for the editor's own Open dialog.
    files::OnOpenDialogReply(frame, arguments.Text(), data.Text());
}

void OnQueued(EditorFrame& frame, const WString& arguments, const WString&)
{
    FrameDebugger& state = frame.debugger;
    if (lstrcmpiW(arguments.Text(), L"true") == 0) {
        state.replyHold = true;
        return;
    }
    state.replyHold = false;
    while (state.heldReplies.Count() > 0 && !state.replyHold) {
        const WString held = state.heldReplies.PopFront();
        HandleReply(frame, held.Text());
    }
}

void OnRead(EditorFrame& frame, const WString& arguments, const WString& data)
{
    if (!frame.debugger.remote) return;
    WString rest, name;
    SplitQuotedName(arguments.Text(), rest, name);
    const std::wstring text = std::wstring(L"\r\n") + data.Text();
    const size_t at = text.find(L"\r\nData=");
    FrameDebugger& state = frame.debugger;
    if (at == std::wstring::npos) {
        frame.ShowMessage(frame.LoadString(IDE_STR_CANT_OPEN_MODULE).Text(), true);
        if (frame.SheetCount() > 1 && frame.sheets.current) files::CloseSheet(frame, frame.sheets.current, true);
        return;
    }
    state.captionCache.Set(name.Text(), GetDataValue(data.Text(), L"Caption").Text());
    const wchar_t* module = text.c_str() + at + 7;
    state.remoteReadText.Assign(*module ? module : L"\x1A");
    Sheet* open = frame.FindSheet(name.Text());
    files::OpenFile(frame, name.Text(), false, open);
    state.remoteReadText.Free();
    if (state.pendingStackLine > 0)
        frame.CodePane().SetStackLine(state.pendingStackLine);
    else if (state.pendingStackLine < 0)
        frame.RequestUpdate(PendingUpdate::NextStatement);
    state.pendingStackLine = 0;
}

void OnStack(EditorFrame& frame, const WString&, const WString& data)
{
    frame.debugger.remoteStackText.AssignConcat(L"\r\n", data.Text());
    frame.RequestUpdate(PendingUpdate::StackPane);
}

void OnState(EditorFrame& frame, const WString&, const WString& data)
{
    FrameDebugger& state = frame.debugger;
    const wchar_t* text = data.Text();
    const auto flag = [&](const wchar_t* name) { return GetDataInt(name, text) != 0; };
    state.isActive = flag(L"IsActive");
    state.isIdle = flag(L"IsIdle");
    state.isStopped = flag(L"IsStopped");
    state.designMode = flag(L"DesignMode");
    state.designModeVisible = flag(L"DesignModeVisible");
    state.eventMode = flag(L"EventMode");
    state.eventModeLoaded = flag(L"EventModeLoaded");
    state.macroActive = flag(L"MacroActive");
    state.macroLoaded = flag(L"MacroLoaded");
    state.paused = flag(L"Paused");
    state.running = flag(L"Running");
    state.remoteDepth = static_cast<int16_t>(GetDataInt(L"Depth", text));
    frame.RequestUpdate(PendingUpdate::CommandStates);
}

void OnWatch(EditorFrame& frame, const WString&, const WString& data) { panes::ReplaceWatchText(frame, data); }

/// In table order; the first row whose word matches runs.
constexpr ReplyHandler kReplyHandlers[] = {
    {L"!attach", OnAttach},
    {L"!break", OnBreak},
    {L"!breaks", OnBreaks},
    {L"!call", OnCall},
    {L"!changed", OnChanged},
    {L"!get", OnGet},
    {L"!geth", OnGetH},
    {L"!getq", OnGetQ},
    {L"!let", OnCall},
    {L"!loaded", OnLoaded},
    {L"!notify_begin", OnNotifyBegin},
    {L"!notify_debugclear", OnNotifyDebugClear},
    {L"!notify_debugprint", OnNotifyDebugPrint},
    {L"!notify_end", OnNotifyEnd},
    {L"!notify_errorlog", Ignore},
    {L"!notify_errors", OnNotifyErrors},
    {L"!notify_errorthrown", OnNotifyErrorThrown},
    {L"!notify_eventmodechanged", OnNotifyEventModeChanged},
    {L"!notify_halted", Ignore},
    {L"!notify_handleerror", Ignore},
    {L"!notify_macrobegin", OnNotifyMacroBegin},
    {L"!notify_macroend", OnNotifyMacroEnd},
    {L"!notify_pause", OnNotifyPause},
    {L"!notify_prototypechange", OnNotifyPrototypeChange},
    {L"!notify_resume", OnNotifyResume},
    {L"!notify_showform", OnNotifyShowForm},
    {L"!opendialog", OnOpenDialog},
    {L"!prototypes", Ignore},
    {L"!queued", OnQueued},
    {L"!read", OnRead},
    {L"!stack", OnStack},
    {L"!state", OnState},
    {L"!watch", OnWatch},
};

} // namespace

void RunReplyHandler(EditorFrame& frame, const wchar_t* word, const WString& arguments, const WString& data)
{
    for (const ReplyHandler& row : kReplyHandlers)
        if (lstrcmpiW(row.word, word) == 0) return row.handler(frame, arguments, data);
}

void RunEventHandler(EditorFrame& frame, Event event, const wchar_t* arguments)
{
    const WString args(arguments ? arguments : L"");
    const WString none;
    switch (event) {
    case Event::Begin: return OnNotifyBegin(frame, args, none);
    case Event::End: return OnNotifyEnd(frame, args, none);
    case Event::Pause: return OnNotifyPause(frame, args, none);
    case Event::Resume: return OnNotifyResume(frame, args, none);
    case Event::MacroBegin: return OnNotifyMacroBegin(frame, args, none);
    case Event::MacroEnd: return OnNotifyMacroEnd(frame, args, none);
    case Event::ErrorThrown: return OnNotifyErrorThrown(frame, args, none);
    case Event::EventModeChanged: return OnNotifyEventModeChanged(frame, args, none);
    case Event::DebugClear: return OnNotifyDebugClear(frame, args, none);
    case Event::Errors: return OnNotifyErrors(frame, args, none);
    }
}

void AnswerRemoteQuery(EditorFrame& frame, const wchar_t* text, int id)
{
    // The header alone when the popup asked about is not showing in the current sheet's text area.
    const wchar_t* name = text + 1;
    std::wstring answer = std::wstring(L"<") + name + L"\r\n";
    TextArea* area = TextArea::FromWindow(frame.windows.codePane);
    if (area && lstrcmpW(name, L"AutoCompletion") == 0 && area->IsCompletionShown()) {
        answer += L"Selected=" + std::to_wstring(area->CompletionIndex()) + L"\r\n";
        const long count = area->CompletionCount();
        for (long item = 0; item < count; ++item)
            answer += std::to_wstring(item) + L"=" + area->CompletionItem(item).Text() + L"\r\n";
    } else if (area && lstrcmpW(name, L"ParameterInfo") == 0 && area->IsParamInfoShown()) {
        answer += L"Index=" + std::to_wstring(area->ParamInfoIndex()) + L"\r\n";
        answer += L"Data=" + std::wstring(area->ParamInfoData().Text()) + L"\r\n";
    }
    SendAction(frame, answer.c_str(), id);
}

} // namespace kvb::ide::debugger
