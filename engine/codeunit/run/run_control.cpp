// The one place that begins, pauses, resumes and ends a run.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/host/host_calls.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_block_help.h"

#include <algorithm>

namespace kvb {

namespace {

int RunningNumber(const Execstate& state) { return state.paused ? -ToNumber(state.running) : ToNumber(state.running); }

bool IsEnding(RunCommand command)
{
    return command == RunCommand::Shutdown || (command >= RunCommand::End && command <= RunCommand::Halt);
}

} // namespace

void Execstate::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Execstate");
    section.Field(L"running", RunningNumber(*this));
    section.Field(L"execactive", execactive);
    section.Field(L"polling", polling);
    section.Field(L"stepping", stepping);
    section.Field(L"targetstackdepth", targetstackdepth);
    section.Field(L"errorhalt", errorhalt);
    section.AddressField(L"stack_", stack_);
}

void KV_CodeImp::BeginRun(bool quiet)
{
    if (std::exchange(runActive_, true)) return;
    error_.Clear();
    exec_.running = RunMode::Plain;
    exec_.paused = false;

    if (quiet && doEvents_) {
        // Calls that follow each other closely look like one run to the host, and a single short one like none.
        const bool continuesLastRun = pendingnotify_ == HeldNotification::End;
        if (continuesLastRun) owner_.SetEndNotifyTimer(false);
        pendingnotify_ = continuesLastRun ? HeldNotification::None : HeldNotification::Begin;
        return;
    }
    Notify(Notification::FlushHeld);
    if (!quiet) exec_.execactive = Activity::Beginning;
    Notify(Notification::Begin);
    pendingnotify_ = HeldNotification::BeginSent;
}

void KV_CodeImp::EndRun()
{
    if (!runStack_.IsDrained() || runHolds_ > 0) {
        if (evaluation_ && exec_.IsRunning() && stackdepth_ < exec_.targetstackdepth) exec_.paused = true;
        return;
    }
    if (!std::exchange(runActive_, false)) return;

    exec_.running = RunMode::Idle;
    exec_.paused = false;
    exec_.polling = WantedPolling();
    exec_.errorhalt = 0;
    // An error that is still pending belongs to the native code that has made the call.
    if (!StopRequested()) error_.Clear();
    pendingcommand_ = RunCommand::None;
    endsAfterNestedCall_ = false;
    // Without a loop to carry it out, a start that is still waiting would surprise the next run.
    if (pendingmacro_ && (exec_.IsBeginning() || !exec_.IsLoopActive())) CancelPendingStart();
    runStack_.FreeMemory();
    streams_.CloseAll();
    EndRing();
    AnnounceEnd();
}

void KV_CodeImp::CancelPendingStart()
{
    const ComPtr<KV_Macro> macro = Adopt(pendingmacro_);
    ForgetPendingMacro(*macro);
}

void KV_CodeImp::AnnounceEnd()
{
    const HeldNotification held = std::exchange(pendingnotify_, HeldNotification::None);
    if (exec_.IsBeginning()) exec_.execactive = Activity::None;
    if (held == HeldNotification::Begin) return;
    if (held != HeldNotification::BeginSent && owner_.SetEndNotifyTimer(true)) {
        pendingnotify_ = HeldNotification::End;
        return;
    }
    Notify(Notification::End);
}

RunStatus KV_CodeImp::CodeImpCommand(RunCommand command, int argument)
{
    if (command == RunCommand::FlushStatus || !trace_.TracesOperations()) return RunControl(command, argument);

    TraceScope trace(*this, L"Command");
    trace.NoteNumber(L"command=", ToNumber(command));
    if (argument != 0) trace.NoteNumber(L"arg=", argument);
    trace.NoteNumber(L"execactive()=", ToNumber(exec_.execactive));
    trace.NoteNumber(L"running()=", RunningNumber(exec_));
    trace.NoteNumber(L"stepping()=", ToNumber(exec_.stepping));
    const RunStatus status = RunControl(command, argument);
    trace.ToResults();
    trace.NoteNumber(L"status=", ToNumber(status));
    return status;
}

RunStatus KV_CodeImp::RunControl(RunCommand command, int argument)
{
    if (command == RunCommand::FlushStatus) {
        Notify(Notification::FlushHeld);
        return exec_.Status();
    }
    // A procedure that the host calls while an error is being reported must still be able to stop.
    const bool stopsCall = synchronousCall_ && (command == RunCommand::Stop || IsEnding(command));
    if (erroroutputopen_ && !stopsCall) return RunStatus::Refused;
    if (command == RunCommand::Run && argument < kRunEchoingLines) return RunStatus::Refused;

    const bool throwsToHostCall = owner_.HasActiveHostCalls() && command == RunCommand::Resume && exec_.errorhalt > 0;
    if (owner_.HasActiveHostCalls()) command = DeferForHostCall(command);
    if (exec_.execactive == Activity::Waiting) {
        LeaveRing();
        exec_.execactive = Activity::None;
    }

    switch (command) {
    case RunCommand::Run: return DoRun(argument);
    case RunCommand::UnwindTo: DoUnwindTo(argument); break;
    case RunCommand::Shutdown: DoEnd(RunCommand::End); break;
    case RunCommand::End:
    case RunCommand::EndMacro:
    case RunCommand::Halt: DoEnd(command); break;
    case RunCommand::Stop: DoStop(); break;
    case RunCommand::Resume:
        DoResume();
        // The host's call has the error now, and has to return before anything runs on.
        if (throwsToHostCall && !exec_.IsErrorHalted()) return RunStatus::Paused;
        break;
    default: break;
    }
    return exec_.Status();
}

/// The frames of a host call cannot go while the host is waiting for it, so an ending pauses until it has returned.
RunCommand KV_CodeImp::DeferForHostCall(RunCommand command)
{
    if (command == RunCommand::Status) command = RunCommand::Resume;
    if (!IsEnding(command) && command != RunCommand::Resume) return command;
    if (deferredcommand_) command = std::min(command, *deferredcommand_);
    if (command == RunCommand::Resume) return command;

    const HandlerInvokeState* call = owner_.ActiveHostCall();
    const bool endsOnlyInnerMacro = command > RunCommand::End && call && call->pmainuserblockhelp != mainFrame_;
    if (endsOnlyInnerMacro) return command;
    deferredcommand_ = command;
    return RunCommand::Stop;
}

bool KV_CodeImp::IsInterruptedStepOnTop() const
{
    const HandlerInvokeState* call = owner_.ActiveHostCall();
    return call && call->interruptsStep && !call->fBusy;
}

RunStatus KV_CodeImp::DoRun(int argument)
{
    const bool singleStep = argument == kRunOneStatement;
    if (!exec_.IsRunning()) {
        if (!singleStep) return exec_.Status();
        exec_.stepping = Stepping::IntoNextHostCall;
        return RunStatus::Refused;
    }
    if (exec_.IsLoopActive() || leavingCall_ || IsInterruptedStepOnTop()) return RunStatus::Refused;

    KV_CodeImp* leader = MayUseCoroutines() ? OtherActiveUnit() : nullptr;
    if (leader && IsInRing()) return RunStatus::Refused;

    exec_.running = argument < 0 ? RunMode::Echo : RunMode::Plain;
    exec_.polling = WantedPolling();
    exec_.stepping = argument == kRunFresh ? Stepping::FirstStatement : Stepping::Started;
    exec_.targetstackdepth = argument == kRunFresh ? 0 : std::max(argument, 0);
    if (leader) {
        JoinRingOf(*leader);
        return exec_.targetstackdepth == 0 ? RunStatus::Running : RunStatus::Paused;
    }

    execute();
    if (exec_.stepping == Stepping::HostCallEnded) {
        if (singleStep && exec_.IsIdle()) exec_.stepping = Stepping::IntoNextHostCall;
        return RunStatus::Refused;
    }
    if (!singleStep && exec_.IsRunning()) CodeImpCommand(RunCommand::Stop);
    return exec_.Status();
}

void KV_CodeImp::DoUnwindTo(int depth)
{
    if (IsInNestedCall()) return DoStop();
    if (exec_.IsBeginning()) return;
    if (exec_.IsLoopActive()) return DeferRunCommand(RunCommand::UnwindTo, depth);
    if (IsInterruptedStepOnTop()) return;
    // The host is waiting for the procedure that it has called, and so may the step below that.
    const auto isAwaited = [&] { return owner_.HasActiveHostCalls() && frame_->CallerLink(); };
    while (frame_ && stackdepth_ > std::max(depth, 0) && !isAwaited()) UnwindCall(*frame_);
}

void KV_CodeImp::DoEnd(RunCommand command)
{
    if (command == RunCommand::End) endsAfterNestedCall_ = IsInNestedCall() && exec_.Outermost().IsLoopActive();
    if (IsInNestedCall()) return DoStop();
    if (exec_.IsBeginning()) {
        if (command == RunCommand::Halt) return;
        if (command == RunCommand::End) exec_.execactive = Activity::EndRequested;
    }
    if (exec_.IsLoopActive()) return DeferRunCommand(command, 0);

    if (command == RunCommand::End && exec_.IsRunning()) Notify(Notification::Pause);
    if (command != RunCommand::End && mainFrame_) {
        UnwindCall(*mainFrame_);
    } else {
        UnwindRunStackTo(nullptr);
    }
    // An error that has halted the macro goes with it.
    exec_.errorhalt = 0;
    if (command == RunCommand::EndMacro && mainFrame_) return;

    DoStop();
    if (command != RunCommand::EndMacro && exec_.IsIdle()) Notify(Notification::Halted);
}

void KV_CodeImp::DoStop()
{
    if (exec_.IsBeginning()) return;
    if (exec_.IsLoopActive()) return DeferRunCommand(RunCommand::Stop, 0);

    exec_.stepping = Stepping::Stopped;
    if (!exec_.IsRunning()) return;
    if (!exec_.IsErrorHalted() && !runStack_.IsEmpty()) runStack_.Top().object->PushPause(*this);
    Notify(Notification::Pause);
}

void KV_CodeImp::DoResume()
{
    if (exec_.errorhalt > 0) {
        exec_.errorhalt = -exec_.errorhalt;
        ProcessPending(true);
        if (exec_.IsErrorHalted()) return;
        Notify(Notification::ErrorThrown);
    }
    if (exec_.IsLoopActive()) return;
    if (!IsInNestedCall() && exec_.IsErrorHalted()) return HaltOnError();
    if (exec_.IsPaused()) Notify(Notification::Resume);
}

void KV_CodeImp::DeferRunCommand(RunCommand command, int argument)
{
    if (evaluation_ && command != RunCommand::Stop && command != RunCommand::FlushStatus)
        return RaiseError(Error::InvalidInstruction);

    if (command == RunCommand::Stop || IsEnding(command)) {
        exec_.polling = Polling::Off;
        pollpending_ = restingPollFlag_;
    }
    Notify(Notification::Break);
    SetPending(Pending::Command);

    // A pause must not cancel an ending that has been asked for in the same step.
    const bool outranked = IsEnding(pendingcommand_) ? !IsEnding(command) || command > pendingcommand_
                                                     : command == RunCommand::FlushStatus && command > pendingcommand_;
    if (!outranked) {
        pendingcommand_ = command;
        pendingcommandarg_ = argument;
    }
    if (command == RunCommand::Stop || command == RunCommand::End) EndRing();
}

} // namespace kvb
