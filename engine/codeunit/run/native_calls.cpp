// Calls of macro procedures that come from native code rather than from another procedure.
#include "base/boundary.h"
#include "base/native_stack.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/codeunit/run/synchronous_call.h"
#include "engine/core/debug_print.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <new>

namespace kvb {

namespace {

/// Each call from native code uses the machine's stack, and macros can make them recurse.
constexpr size_t kStackNeededForCall = 128 * 1024;

/// `position` counts from 1; only the first nine have a message of their own.
Error MismatchOfParameter(int position)
{
    constexpr int kNamedPositions = 9;
    return static_cast<Error>(ToNumber(Error::TypeMismatch) + (position <= kNamedPositions ? position : 0));
}

std::optional<Error> CheckPushedArguments(KV_CodeImp& code, const KV_UserBlock& procedure, int count)
{
    if (code.GetPending().Without(Pending::Command).Any()) return Error::NoMacroActive;
    if (count != procedure.GetArgCount()) return Error::WrongParameterCount;

    // The value that a setter receives lies below its other arguments.
    const int listed = procedure.GetListedArgCount();
    const auto fits = [&](int depth, int parameter) {
        KV_Value& value = code.Values().FromTop(depth);
        return (procedure.GetArgKind(parameter) > ArgKind::Required && value.IsMissing()) ||
               value.GetTypeMask().IsAssignableTo(procedure.GetArgType(parameter));
    };
    for (int i = 0; i < listed; ++i) {
        if (!fits(listed - 1 - i, i)) return MismatchOfParameter(i + 1);
    }
    if (listed < count && !fits(listed, listed)) return MismatchOfParameter(listed);
    return std::nullopt;
}

} // namespace

SynchronousCall::SynchronousCall(KV_CodeImp& code)
    : code_(code), outer_(code.exec_), outerCall_(std::exchange(code.synchronousCall_, this)), outerFrame_(code.frame_),
      outerCount_(code.runStack_.Count()), insideRun_(code.runActive_),
      outerCommand_(std::exchange(code.pendingcommand_, RunCommand::None)),
      outerCommandArgument_(code.pendingcommandarg_), outerPendingMacro_(std::exchange(code.pendingmacro_, nullptr)),
      nested_(code.runStack_)
{
    code.exec_ = {.polling = code.WantedPolling(), .stack_ = &outer_};
    if (insideRun_) ++code.runHolds_;
}

SynchronousCall::~SynchronousCall()
{
    code_.MovePendingPushes();
    code_.runStack_.PopTo(outerCount_);
    if (insideRun_) --code_.runHolds_;
    code_.synchronousCall_ = outerCall_;

    // What the interrupted step has asked for is its own affair again.
    if (outerCommand_ != RunCommand::None || outerPendingMacro_ || code_.endsAfterNestedCall_)
        code_.SetPending(Pending::Command);
    if (outerPendingMacro_) code_.pendingmacro_ = outerPendingMacro_;
    if (outerCommand_ != RunCommand::None) {
        code_.pendingcommand_ = outerCommand_;
        code_.pendingcommandarg_ = outerCommandArgument_;
    }

    const Execstate inner = std::exchange(code_.exec_, outer_);
    code_.UpdateStatementChecks();
    const ScopedValue leaving(code_.leavingCall_, true);
    Boundary([&] {
        if (!outer_.IsIdle() && !inner.IsIdle() && inner.paused != outer_.paused) {
            code_.exec_.paused = inner.paused;
            code_.Notify(outer_.paused ? Notification::Pause : Notification::Resume);
        }
        if (pauseAfterwards_) code_.CodeImpCommand(RunCommand::Stop);
    });
}

RunMode SynchronousCall::Mode() const
{
    return !outer_.IsIdle() && outer_.EchoesLines() ? RunMode::NestedEcho : RunMode::Nested;
}

bool SynchronousCall::Run()
{
    Execstate& exec = code_.exec_;
    exec.execactive = Activity::Executing;
    exec.running = Mode();
    exec.paused = false;
    exec.stepping = Stepping::Started;
    code_.executedepth(outerCount_);
    exec.execactive = Activity::None;

    pauseAfterwards_ = !code_.evaluation_ && exec.running >= RunMode::NestedPastBreak;
    if (code_.runStack_.Count() <= outerCount_) return true;
    if (!code_.StopRequested() && !exec.IsErrorHalted()) RaiseError(Error::TerminatedDuringEvaluation);
    return false;
}

bool KV_CodeImp::CallByNameWithArgs(std::wstring_view name, int argumentCount, CallMode mode,
                                    const CallerFrameMaker* maker)
{
    KV_UserBlock* procedure = FindProcedure(name);
    if (procedure) return CallUserBlockWithArgs(nullptr, *procedure, argumentCount, mode, maker);
    PopValues(argumentCount);
    return Failure(Error::ProcedureDoesNotExist);
}

KV_UserBlock* KV_CodeImp::FindProcedure(std::wstring_view name) const
{
    KV_* found = frame_ ? frame_->Procedure().Macro().FindGlobal(name) : nullptr;
    if (KV_Project* project = SelectedProject(); project && !found) found = project->ResolveName(name, Token::id);
    KV_Block* block = AsBlock(found);
    return block ? block->AsUserBlock() : nullptr;
}

bool KV_CodeImp::CallUserBlockWithArgs(KV_Macroobject* instance, KV_UserBlock& procedure, int argumentCount,
                                       CallMode mode, const CallerFrameMaker* maker)
{
    const std::optional<Error> error = CheckPushedArguments(*this, procedure, argumentCount);
    if (!error) return CallUserBlockGuarded(instance, procedure, mode, maker);
    PopValues(argumentCount);
    return Failure(*error);
}

bool KV_CodeImp::CallUserBlockGuarded(KV_Macroobject* instance, KV_UserBlock& procedure, CallMode mode,
                                      const CallerFrameMaker* maker)
{
    const CrashGuard guard(*this, L"call");
    const auto refuse = [&](Error error) {
        PopValues(procedure.GetArgCount());
        return Failure(error);
    };
    if (IsQuietEvaluation()) return refuse(Error::ExpectingSimpleExpression);
    if (!instance && procedure.Macro().IsClassModule()) return refuse(Error::ProcedureDoesNotExist);
    if (!instance) instance = procedure.Macro().DefaultInstance();
    // A Terminate sub runs in an instance that is on its way out.
    if (instance->IsDisconnected() && instance->GetInitState() != InitState::Terminating)
        return refuse(Error::NotAnObjectReference);
    if (NativeStackLeft() < kStackNeededForCall) return refuse(Error::Overflow);

    // The host may unload the module when it hears that the run begins, before a frame holds it.
    const bool holdsInstance = instance->IsAcquired() && instance->AcquireExec();
    const ScopeExit release([&] {
        if (holdsInstance) instance->ReleaseExec();
    });

    // Native code called this, and may be a destructor: a shortage is an error here, never an exception.
    if (mode == CallMode::Synchronous) {
        SynchronousCall call(*this);
        const bool echo = call.Mode() == RunMode::NestedEcho;
        try {
            return PushUserBlockCall(*instance, procedure, maker, echo) && call.Run() && !StopRequested();
        } catch (const std::bad_alloc&) {
            return Failure(Error::OutOfMemory);
        }
    }

    const RunStack::NestedRun nested(runStack_);
    const size_t count = runStack_.Count();
    try {
        if (PushUserBlockCall(*instance, procedure, maker, !exec_.IsIdle() && exec_.EchoesLines())) return true;
    } catch (const std::bad_alloc&) {
        RaiseError(Error::OutOfMemory);
    }
    MovePendingPushes();
    runStack_.PopTo(count);
    return false;
}

bool KV_CodeImp::PushUserBlockCall(KV_Macroobject& instance, KV_UserBlock& procedure, const CallerFrameMaker* maker,
                                   bool echo)
{
    KV_Help* caller = maker ? &(*maker)() : nullptr;
    if (caller) {
        if (ExecuteNewFrame(*caller, *this)) caller = nullptr;
        MovePendingPushes();
    }
    BeginRun(false);
    PushMacroobject(&instance);
    EnterUserBlock(*this, procedure, &instance).SetCallerLink(caller);
    // The frame has made its instance the current one on top of ours, and pops only its own.
    outerMacroobjects_.pop_back();
    MovePendingPushes();

    if (maker && echo) DebugPrintLine(*this, CallersLine(0));
    if (maker && trace_.TracesLines()) TraceLine(*this, TraceKind::Event, CallersLine(0));
    return !StopRequested() && exec_.execactive != Activity::EndRequested;
}

} // namespace kvb
