// Telling the host, an attached debugger and the open dialogs what happens to a code unit.
#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/replies.h"
#include "engine/codeunit/host/host_method.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/runtime/dialogs/info.h"

extern "C" void CALLBACK KV_PendingNotifyEnd(HWND window, UINT, UINT_PTR codeUnitId, DWORD)
{
    using namespace kvb;
    Boundary([&] {
        KillTimer(window, codeUnitId);
        if (const ComPtr<KV_Code> unit = FindCodeUnitById(static_cast<int>(codeUnitId))) {
            const CodeUnitScope scope(unit->Imp());
            if (!unit->Imp().IsBeginHeld()) unit->Imp().Notify(Notification::FlushHeld);
        }
    });
}

namespace kvb {

namespace {

/// Empty for one that a debugger is not told.
std::wstring_view NameOfNotification(Notification code)
{
    switch (code) {
    case Notification::Errors: return L"Errors";
    case Notification::Begin: return L"Begin";
    case Notification::End: return L"End";
    case Notification::Pause: return L"Pause";
    case Notification::Resume: return L"Resume";
    case Notification::ErrorLog: return L"ErrorLog";
    case Notification::MacroBegin: return L"MacroBegin";
    case Notification::MacroEnd: return L"MacroEnd";
    case Notification::Halted: return L"Halted";
    case Notification::PrototypeChange: return L"PrototypeChange";
    case Notification::ShowForm: return L"ShowForm";
    case Notification::HandleError: return L"HandleError";
    case Notification::DebugClear: return L"DebugClear";
    case Notification::EventModeChanged: return L"EventModeChanged";
    case Notification::ErrorThrown: return L"ErrorThrown";
    default: return {};
    }
}

void NotifyDialog(KV_CodeImp& code, Notification notification)
{
    KV_Info* dialog = code.Thread().m_pinfo;
    if (!dialog || &dialog->Unit() != &code) return;
    if (notification == Notification::Break) dialog->Notify(DialogNotice::Break);
    if (notification == Notification::Resume) dialog->Notify(DialogNotice::Resume);
    if (notification == Notification::Pause || (notification == Notification::ModalEnd && code.Exec().IsPaused()))
        dialog->Notify(DialogNotice::Pause);
}

void TraceErrorReport(TraceScope& trace, const Errorreport& report)
{
    if (!trace.IsActive()) return;
    trace.Note(L"ErrorDesc=", report.errordesc);
    trace.Note(L"ErrorMacroName=", report.errorfile);
    trace.Note(L"ErrorLine=", MarkErrorLine(report.errorline, report.erroroffset));
    trace.NoteNumber(L"ErrorLineNum=", report.errorlinenum);
    trace.NoteNumber(L"ErrorOffset=", report.erroroffset);
}

} // namespace

void KV_CodeImp::Notify(Notification code, KV_Macro* macro, KV_Project* project)
{
    code = ReleaseHeldNotification(code);
    if (code == Notification::FlushHeld) return;

    const ScopedValue ofMacro(notificationmacro_, macro);
    const ScopedValue ofProject(notificationproject_, project);
    NotifyDialog(*this, code);
    if (!PrepareNotification(code)) return;

    exec_.errorhalt *= 2;
    owner_.FilterNotification(code);
    if (exec_.errorhalt < Execstate::kHalted || exec_.errorhalt > Execstate::kHaltedResumable) exec_.errorhalt /= 2;
    if (code == Notification::Begin && exec_.execactive == Activity::Beginning) exec_.execactive = Activity::None;
}

/// Sends what has to go before `code`, and answers what is left to send.
Notification KV_CodeImp::ReleaseHeldNotification(Notification code)
{
    if (pendingnotify_ < HeldNotification::Begin) return code;
    const bool isEnd = std::exchange(pendingnotify_, HeldNotification::None) == HeldNotification::End;
    const Notification held = isEnd ? Notification::End : Notification::Begin;
    if (isEnd) owner_.SetEndNotifyTimer(false);

    if (isEnd && code == Notification::Pause) {
        Notify(code);
        return held;
    }
    if (code == Notification::FlushHeld) return held;
    if (code != held) Notify(held);
    return code;
}

/// Changes the state that the notification announces. False when it is not to be sent.
bool KV_CodeImp::PrepareNotification(Notification code)
{
    switch (code) {
    case Notification::Errors:
        if (evaluation_) return false;
        CodeImpCommand(RunCommand::Stop);
        return !IsParsing();
    case Notification::Pause:
        if (exec_.IsRunning()) {
            exec_.paused = true;
            exec_.polling = WantedPolling();
        }
        return true;
    case Notification::Resume: exec_.paused = false; return true;
    case Notification::ErrorLog:
        if (!evaluation_) TraceErrorReport(CurrentTrace(*this), report_);
        return !evaluation_;
    case Notification::ModalBegin: ++thread_->m_modal; return true;
    case Notification::ModalEnd: --thread_->m_modal; return true;
    case Notification::MacroBegin:
    case Notification::MacroEnd: return !IsSyntaxCheck();
    default: return true;
    }
}

void KV_Code::FilterNotification(Notification code)
{
    KV_CodeImp& imp = Imp();
    switch (code) {
    case Notification::Begin:
    case Notification::End:
        if (!imp.Evaluation()) imp.ClearStepTo();
        // While modules serve events, the host sees one long run.
        if (imp.HasEventModeModules()) return;
        break;
    case Notification::Pause:
        m_fPaused = true;
        if (imp.HasEventModeModules() && imp.Exec().IsIdle()) imp.CodeImpCommand(RunCommand::Run, kRunOneStatement);
        break;
    case Notification::Halted:
        if (!imp.UnloadEventModeModules()) code = Notification::End;
        break;
    default: break;
    }
    imp.NotifyHost(code);
}

void KV_CodeImp::NotifyHost(Notification code)
{
    if (code == Notification::EventCodeBegin) code = Notification::Begin;
    if (code == Notification::EventCodeEnd) code = Notification::End;
    HostMethod(*this, L"Notify").Call(static_cast<short>(code));
    if (IsSynchronized() && !NameOfNotification(code).empty()) HostNotifyAction(NotificationText(code));
}

OwnedWString KV_CodeImp::NotificationText(Notification code)
{
    TextBuffer text;
    text.Append(L"!notify_").Append(NameOfNotification(code));
    switch (code) {
    case Notification::Errors: WriteErrorFields(*this, text.Append(kLineEnd)); break;
    case Notification::Pause: WriteStackText(*this, text.Append(kLineEnd), kDefaultStackLines); break;
    case Notification::ErrorLog:
        WriteErrorFields(*this, text.Append(L" ").AppendDecimal(Parser().ErrorCount()).Append(kLineEnd));
        break;
    case Notification::MacroBegin:
    case Notification::MacroEnd: text.Append(L" \"").Append(NotificationMacroName()).Append(L"\"\r\n"); break;
    case Notification::EventModeChanged:
        WriteReplyField(text.Append(kLineEnd), L"DesignModeVisible", owner_.IsDesignModeVisible());
        text.Append(L"EventMode=").AppendDecimal(owner_.IsEventMode());
        break;
    default: break;
    }
    return text.ToOwnedWString();
}

OwnedWString KV_CodeImp::NotificationMacroName() const
{
    if (notificationproject_) return Concat(notificationproject_->GetName(), L">");
    if (notificationmacro_) return notificationmacro_->GetQualifiedName();
    return frame_ ? frame_->Procedure().Macro().GetQualifiedName() : OwnedWString();
}

void KV_CodeImp::RequestPrototypeChange()
{
    if (!std::exchange(prototypeChangeRequested_, true)) thread_->RequestPrototypeChange();
}

void KV_CodeImp::SendPrototypeChange()
{
    if (!std::exchange(prototypeChangeRequested_, false)) return;
    const ComPtr<KV_Code> unit(&owner_);
    const CodeUnitScope scope(*this);
    Notify(Notification::PrototypeChange);
}

bool KV_Code::SetEndNotifyTimer(bool on)
{
    constexpr UINT kEndDelay = 100;
    if (on) return timerWindow_ && SetTimer(timerWindow_, m_id, kEndDelay, KV_PendingNotifyEnd) != 0;
    if (timerWindow_) KillTimer(timerWindow_, m_id);
    return false;
}

} // namespace kvb
