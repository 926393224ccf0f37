// Running a macro procedure for a COM caller, who waits for its result.
#include "engine/codeunit/host/host_calls.h"

#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/host/call_arguments.h"
#include "engine/codeunit/host/host_method.h"
#include "engine/codeunit/host/method_guard.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/dump_writer.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/runtime/calls/help.h"

namespace kvb {

namespace {

/// Stands below the procedure's frame, and takes its result or its error.
class KV_HandlerHelp final : public KV_Help {
public:
    KV_HandlerHelp(KV_CodeImp& code, HandlerInvokeState& call) : code_(code), call_(call)
    {
        code.BeginRun(true);
        holdsInstance_ = call.macroobject->AcquireExec();
        call.errortrap = this;
        call.fBusy = true;
    }

    ~KV_HandlerHelp() override
    {
        if (call_.stepping == Stepping::UntilHostCallEnds)
            call_.stepping = std::exchange(code_.Exec().stepping, Stepping::HostCallEnded);
        call_.fBusy = false;
        call_.errortrap = nullptr;
        if (std::exchange(call_.fPop, false)) code_.PopValue();
        // First, so that a Terminate sub is still part of this run.
        if (holdsInstance_) call_.macroobject->ReleaseExec();
        code_.EndRun();
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage++ == RunEntry::kStart) return false;
        call_.fSucceeded = true;
        if (call_.fPop) call_.result.CopyValueFrom(ValueToVariant(code.TopValue()));
        return true;
    }

    bool IsCompleted() const override { return !call_.fEventSink; }

    void Unwind(CodeUnit& code) override
    {
        call_.hresult = ErrorStateToExcepInfo(code, call_.pexcepinfo);
        ImpOf(code).ReportHostCallError();
        // After a halt on this error, the run that the call has interrupted is to go on.
        if (code.Exec().stepping == Stepping::Stopped) code.Exec().stepping = Stepping::Started;
        KV_Help::Unwind(code);
    }

    void WriteSource(TextBuffer& out) const override { out.Append(L"KV_HandlerHelp"); }

private:
    KV_CodeImp& code_;
    HandlerInvokeState& call_;
    bool holdsInstance_ = false;
};

DriveMode DriveModeFor(RunStatus status, bool stepInto)
{
    if (stepInto || status == RunStatus::Paused) return DriveMode::StepInto;
    return status == RunStatus::Idle ? DriveMode::NewRun : DriveMode::InRun;
}

/// Pushes the arguments and makes the call; after a failure nothing is left on the value stack. With `state`, the call
/// gets a frame that reports to it.
HRESULT MakeCall(KV_CodeImp& code, KV_Macroobject* instance, KV_UserBlock& procedure, const ComCall& call,
                 CallMode mode, HandlerInvokeState* state)
{
    CallArguments arguments(procedure);
    if (const HRESULT mismatch = arguments.Match(call.arguments, call.badArgument); FAILED(mismatch)) return mismatch;
    TraceVariantArgs(code, call.arguments, &procedure, false, procedure.IsPropertySetter());

    const size_t base = code.Values().Count();
    EvalScope scope(code,
                    {.depth = EvalOptions::kNoFrame, .dialect = procedure.Macro().Language(), .keepsReport = true});
    if (procedure.HasResult()) code.NewTempDefault(procedure.GetTypeMask());
    // Without a caller who waits for it, the procedure may outlive the arguments.
    arguments.Push(code, state != nullptr);
    scope.RestoreDialect();

    const auto makeFrame = [&]() -> KV_Help& {
        state->fPop = procedure.HasResult();
        return MakeFrame<KV_HandlerHelp>(code, code, *state);
    };
    const CallerFrameMaker maker = makeFrame;
    if (!code.StopRequested() && code.CallUserBlockGuarded(instance, procedure, mode, state ? &maker : nullptr))
        return S_OK;
    code.PopValuesTo(base);
    return state && FAILED(state->hresult) ? state->hresult : ErrorStateToExcepInfo(code, call.exception);
}

HRESULT RunCall(KV_Code& unit, KV_Macroobject* instance, KV_UserBlock& procedure, const ComCall& call,
                HandlerInvokeState& state, bool stepInto)
{
    KV_CodeImp& code = unit.Imp();
    // The debugger may look at objects while the macro is halted.
    if (code.Exec().IsErrorHalted() && !code.Evaluation()) return ErrorToExcepInfo(Error::BasicHalted, call.exception);
    if (code.IsQuietEvaluation()) return ErrorToExcepInfo(Error::ExpectingSimpleExpression, call.exception);
    const RunStatus status = code.CodeImpCommand(RunCommand::None);
    if (status == RunStatus::Refused) return ErrorToExcepInfo(Error::BasicBusy, call.exception);

    // Where the run cannot be paused, the call gets a loop of its own.
    const bool synchronous =
        code.OtherActiveUnit() || code.Exec().IsBusy() || code.Evaluation() || code.IsLeavingCall();
    stepInto = stepInto || code.Exec().stepping == Stepping::IntoNextHostCall;
    state.macroobject = instance ? instance : procedure.Macro().DefaultInstance();
    state.userblock = &procedure;

    const ProjectSelection selection(&procedure.Macro().Project());
    const ErrorScope ownError(code);
    const RunStack::NestedRun nested(code.GetRunStack());
    const HRESULT made =
        MakeCall(code, instance, procedure, call, synchronous ? CallMode::Synchronous : CallMode::Join, &state);
    if (FAILED(made)) return made;
    if (!synchronous) unit.HostCallDrive(DriveModeFor(status, stepInto), &state);
    return state.hresult;
}

HRESULT TakeResult(KV_CodeImp& code, HandlerInvokeState& state, const ComCall& call)
{
    CurrentTrace(code).ToResults();
    // The procedure's module may be gone by now.
    TraceVariantArgs(code, call.arguments, nullptr, true, call.IsPut());
    if (!call.result) return S_OK;
    TraceVariantArg(code, L"Result", state.result);
    const HRESULT cleared = VariantClear(call.result);
    if (SUCCEEDED(cleared)) *call.result = state.result.Detach();
    return cleared;
}

} // namespace

HandlerInvokeState::HandlerInvokeState(KV_Code& unit, IDispatch* caller, HostCallKind kind, EXCEPINFO* exception)
    : pmainuserblockhelp(unit.Imp().MainFrame()), pdisp(caller), fEventSink(kind == HostCallKind::Event),
      interruptsStep(unit.Imp().Exec().IsInStep()), pexcepinfo(exception), unit_(unit),
      previous_(std::exchange(unit.activeHostCall_, this))
{
    if (exception) *exception = {};
}

HandlerInvokeState::~HandlerInvokeState() { unit_.activeHostCall_ = previous_; }

void HandlerInvokeState::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"HandlerInvokeState");
    section.AddressField(L"pmainuserblockhelp", pmainuserblockhelp);
    section.AddressField(L"errortrap", errortrap);
    section.Field(L"stepping", stepping);
    section.AddressField(L"pdisp", pdisp.Get());
    section.Field(L"fEventSink", fEventSink);
    section.Field(L"fPop", fPop);
    section.Field(L"fBusy", fBusy);
    section.Field(L"fSucceeded", fSucceeded);
    section.AddressField(L"macroobject", macroobject);
    section.Field(L"userblock").AppendObjectName(userblock, L"(none)");
    section.Field(L"hresult").AppendPrefixedHex(static_cast<uint32_t>(hresult));
    section.AddressField(L"pexcepinfo", pexcepinfo);
    if (previous_) previous_->Dump(section);
}

bool KV_Code::EnterHostCall()
{
    if (imp_->deferredcommand_) return false;
    ++m_activehandlers;
    return true;
}

bool KV_Code::LeaveHostCall()
{
    --m_activehandlers;
    const std::optional<RunCommand> deferred = std::exchange(imp_->deferredcommand_, std::nullopt);
    if (deferred) imp_->CodeImpCommand(*deferred);
    return !deferred;
}

void KV_Code::HostCallDrive(DriveMode mode, HandlerInvokeState* call)
{
    KV_CodeImp& code = *imp_;
    Execstate& exec = code.Exec();
    const Activity outerActivity = exec.execactive;
    if (mode != DriveMode::InRun) code.CodeImpCommand(RunCommand::Resume);
    if (mode == DriveMode::NewRun) {
        code.CodeImpCommand(RunCommand::Run, kRunFresh);
    } else if (call) {
        DriveInRun(mode, *call);
    } else if (mode == DriveMode::StepInto &&
               code.CodeImpCommand(RunCommand::Run, kRunOneStatement) != RunStatus::Idle) {
        code.CodeImpCommand(RunCommand::Stop);
    }
    if (!call) return;

    AwaitHostCall(*call);
    exec.stepping = call->stepping;
    exec.execactive = outerActivity;
    if (outerActivity == Activity::None && mode == DriveMode::StepInto) {
        if (exec.IsRunning() && exec.targetstackdepth == 0) HostMethod(code, L"PostMacroRun").Call();
        code.CodeImpCommand(RunCommand::Stop);
    }
    // A user who has stepped out of one event steps into the next.
    if (exec.IsIdle()) exec.stepping = exec.targetstackdepth != 0 ? Stepping::IntoNextHostCall : Stepping::Stopped;
    code.UpdateStatementChecks();
}

void KV_Code::DriveInRun(DriveMode mode, HandlerInvokeState& call)
{
    Execstate& exec = imp_->Exec();
    // A run that has been started, but not let go, must not hold up the call; it is left as it was.
    const bool wasHeld = mode == DriveMode::InRun && !exec.MayStep();
    if (mode == DriveMode::StepInto || wasHeld) {
        exec.targetstackdepth = wasHeld ? 0 : kRunOneStatement;
        exec.stepping = Stepping::FirstStatement;
    }
    call.stepping = Stepping::UntilHostCallEnds;
    exec.polling = imp_->WantedPolling();
    exec.execactive = Activity::Executing;
    imp_->executehandler(call.fBusy);
    exec.execactive = Activity::None;
    if (call.fBusy && imp_->deferredcommand_ != RunCommand::EndMacro) imp_->CodeImpCommand(RunCommand::Stop);
    if (!call.fBusy && wasHeld) call.stepping = Stepping::Stopped;
}

/// The call has paused: the host's messages, among them the debugger's commands, have to bring it to its end.
void KV_Code::AwaitHostCall(HandlerInvokeState& call)
{
    constexpr DWORD kLongestWait = 100;
    while (call.fBusy && !imp_->deferredcommand_) {
        // Only what arrives from now on ends the wait early: messages that the host's DoEvents leaves in the queue
        // would end every wait at once.
        GetQueueStatus(QS_ALLINPUT);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kLongestWait, QS_ALLINPUT);
        const HostMethod doEvents(*imp_, L"DoEvents");
        if (doEvents && imp_->Callback() != defaultCallback_.Get()) {
            doEvents.Call();
        } else {
            PumpMessagesWhile(*this, [&] { return call.fBusy && !imp_->deferredcommand_; });
        }
    }
    if (call.errortrap) imp_->UnwindOne(*call.errortrap);
}

HRESULT CallHandler(KV_Code& unit, const wchar_t* operation, IDispatch* caller, const KV_* prototype,
                    KV_Macroobject* instance, KV_UserBlock& procedure, const ComCall& call, HostCallKind kind,
                    bool stepInto)
{
    return EnterMethod(unit, L"KV_Code::callhandler", [&] {
        TraceMemberScope trace(unit.Imp(), operation, instance, prototype);
        trace.NotePointer(L"Me=", caller);
        if (!unit.EnterHostCall()) return E_ABORT;
        ScopeExit leaveOnThrow([&] { unit.LeaveHostCall(); });

        std::optional<HandlerInvokeState> state(std::in_place, unit, caller, kind, call.exception);
        HRESULT outcome = RunCall(unit, instance, procedure, call, *state, stepInto);
        const bool returned = SUCCEEDED(outcome) && state->fSucceeded;
        if (returned) outcome = TakeResult(unit.Imp(), *state, call);
        state.reset();

        leaveOnThrow.Dismiss();
        const bool ended = !unit.LeaveHostCall();
        return SUCCEEDED(outcome) && (ended || !returned) ? ReportBasicCallFailed(call.exception) : outcome;
    });
}

HRESULT StartHandler(KV_Code& unit, IDispatch* caller, KV_Macroobject* instance, KV_UserBlock& procedure,
                     const ComCall& call, bool stepInto)
{
    return EnterMethod(unit, L"KV_Code::starthandler", [&] {
        KV_CodeImp& code = unit.Imp();
        TraceMemberScope trace(code, L"Start", instance, &procedure);
        trace.NotePointer(L"Me=", caller);
        if (procedure.HasResult() || code.Evaluation()) return E_INVALIDARG;
        if (code.Exec().IsErrorHalted()) return ErrorToExcepInfo(Error::BasicHalted, call.exception);
        const RunStatus status = code.CodeImpCommand(RunCommand::None);
        if (code.Exec().IsInStep() || code.IsLeavingCall() || status == RunStatus::Refused)
            return ErrorToExcepInfo(Error::BasicBusy, call.exception);
        if (!unit.EnterHostCall()) return E_ABORT;
        ScopeExit leaveOnThrow([&] { unit.LeaveHostCall(); });

        const ProjectSelection selection(&procedure.Macro().Project());
        const HRESULT made = MakeCall(code, instance, procedure, call, CallMode::Join, nullptr);
        if (SUCCEEDED(made)) unit.HostCallDrive(DriveModeFor(status, stepInto), nullptr);
        leaveOnThrow.Dismiss();
        return unit.LeaveHostCall() || FAILED(made) ? made : ReportBasicCallFailed(call.exception);
    });
}

HRESULT KV_Code::callbyname(BSTR subName, std::initializer_list<VARIANT*> arguments, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::callbyname", result, [&] {
        KV_CodeImp& code = *imp_;
        if (code.Exec().IsInStep() || code.Exec().IsErrorHalted()) return false;

        // As DISPPARAMS has them, last first, and each a reference to the caller's VARIANT.
        std::vector<VARIANT> references;
        for (VARIANT* argument : arguments) {
            if (!argument) break;
            VARIANT& reference = *references.insert(references.begin(), VARIANT{});
            reference.vt = kVariantReference;
            reference.pvarVal = argument;
        }

        EvalScope scope(code);
        KV_UserBlock* procedure = code.FindProcedure(BstrView(subName));
        if (!procedure) return Failure(Error::ProcedureDoesNotExist);
        CallArguments matched(*procedure);
        if (FAILED(matched.Match({references.data(), nullptr, references.size(), 0}, nullptr)))
            return Failure(Error::WrongParameterCount);

        const ScopeExit tidy([&, base = code.Values().Count()] { code.PopValuesTo(base); });
        if (procedure->HasResult()) code.NewTempDefault(procedure->GetTypeMask());
        matched.Push(code, true);
        return !code.StopRequested() && code.CallUserBlockGuarded(nullptr, *procedure);
    });
}

STDMETHODIMP KV_Code::Call0(BSTR subName, VARIANT_BOOL* result) { return callbyname(subName, {}, result); }

STDMETHODIMP KV_Code::Call1(BSTR subName, VARIANT* arg1, VARIANT_BOOL* result)
{
    return callbyname(subName, {arg1}, result);
}

STDMETHODIMP KV_Code::Call2(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT_BOOL* result)
{
    return callbyname(subName, {arg1, arg2}, result);
}

STDMETHODIMP KV_Code::Call3(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT_BOOL* result)
{
    return callbyname(subName, {arg1, arg2, arg3}, result);
}

STDMETHODIMP KV_Code::Call4(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT* arg4,
                            VARIANT_BOOL* result)
{
    return callbyname(subName, {arg1, arg2, arg3, arg4}, result);
}

STDMETHODIMP KV_Code::Call5(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT* arg4, VARIANT* arg5,
                            VARIANT_BOOL* result)
{
    return callbyname(subName, {arg1, arg2, arg3, arg4, arg5}, result);
}

} // namespace kvb
