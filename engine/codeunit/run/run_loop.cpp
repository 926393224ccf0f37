// The loop that steps the run stack, the entries that drive it, and the checks between statements.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/run/synchronous_call.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/debug_print.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/waiting.h"
#include "engine/declarations/frames/user_block_help.h"

#include <new>

namespace kvb {

namespace {

constexpr DWORD kPollPeriod = 100;
/// A timer that fires early does not make the host wait a further period.
constexpr DWORD kShortestPollGap = 90;
constexpr int32_t kTimeSlice = 50;

} // namespace

[[gnu::always_inline]] inline KV_CodeImp::Turn KV_CodeImp::ExecuteStep(Activity stepKind)
{
    if (HasPending()) [[unlikely]]
        ProcessPending();
    if (!exec_.MayStep() || runStack_.IsEmpty()) return Turn::Stopped;

    // The step works on a copy, because a call that it makes from native code may move the stack's memory.
    exec_.execactive = stepKind;
    const size_t top = runStack_.Count() - 1;
    RunEntry entry = runStack_.At(top);
    const bool finished = entry.stage == RunEntry::kFinished || entry.object->Step(*this, entry);
    if (runStack_.Count() == top + 1) [[likely]] {
        runStack_.At(top) = entry;
        if (finished) runStack_.Pop();
    } else if (runStack_.Count() > top) {
        // A procedure has been started on top of the entry, which has to wait for it.
        runStack_.At(top) = {entry.object, finished ? RunEntry::kFinished : entry.stage};
    }
    runStack_.MovePendingPushes();
    exec_.execactive = Activity::Executing;

    Turn turn = Turn::Continue;
    if (HasPending()) [[unlikely]] {
        ProcessPending();
        turn = Turn::Interrupted;
    } else if (PollDue()) [[unlikely]] {
        PollHost();
    }
    return exec_.MayStep() ? turn : Turn::Stopped;
}

template <class Condition>
KV_CodeImp::Turn KV_CodeImp::StepWhile(Activity stepKind, Condition goOn)
{
    for (Turn turn = Turn::Continue;;) {
        try {
            while (turn != Turn::Stopped && goOn(turn)) turn = ExecuteStep(stepKind);
            return turn;
        } catch (const std::bad_alloc&) {
            exec_.execactive = Activity::Executing;
            MovePendingPushes();
            RaiseError(Error::OutOfMemory);
        }
    }
}

bool KV_CodeImp::CheckPollDue()
{
    if (exec_.polling == Polling::Due || pollpending_ == PollFlag::BreakSet) return true;
    if (pollpending_ != PollFlag::Flagged && GetTickCount() - lTime_ < kPollPeriod) return false;
    if (exec_.polling == Polling::Off) {
        pollpending_ = restingPollFlag_;
        return false;
    }
    exec_.polling = Polling::Due;
    return true;
}

void KV_CodeImp::PollByClock() { pollpending_ = restingPollFlag_ = PollFlag::ByClock; }

void KV_CodeImp::PollHost()
{
    if (pollpending_ == PollFlag::BreakSet && exec_.polling != Polling::Due) {
        // Only a breakpoint has been set: the frames have left their register code, and the host's turn is to come.
        pollpending_ = restingPollFlag_;
        return;
    }
    pollpending_ = restingPollFlag_;
    exec_.polling = WantedPolling();
    if (exec_.IsRunning() && GetTickCount() - lTime_ > kShortestPollGap) {
        if (!IsBeginHeld()) PollHostEvents(*this);
        lTime_ = GetTickCount();
    }
    if (HasPending()) ProcessPending();
}

void KV_CodeImp::execute()
{
    const CrashGuard guard(*this, L"KV_CodeImp::execute");
    const bool traced = trace_.TracesLines();
    exec_.execactive = Activity::Executing;
    const ScopeExit leave([&] { exec_.execactive = Activity::None; });
    if (traced) TraceLine(*this, TraceKind::Begin, L"*Execute");

    if (synchronousCall_) {
        executedepth(synchronousCall_->OuterCount());
    } else if (exec_.polling != Polling::Off && MayUseCoroutines() && !OtherActiveUnit()) {
        ScheduleExecution();
    } else {
        StepWhile(Activity::Step, [](Turn) { return true; });
    }
    if (traced) TraceLine(*this, TraceKind::End, {});
}

void KV_CodeImp::executesingle()
{
    const CrashGuard guard(*this, L"KV_CodeImp::executesingle");
    StepWhile(Activity::Step, [this](Turn) { return !IsInRing(); });
}

KV_CodeImp::Turn KV_CodeImp::executeslice()
{
    const CrashGuard guard(*this, L"KV_CodeImp::executeslice");
    const int32_t start = TickClock();
    return StepWhile(Activity::SliceStep,
                     [start](Turn last) { return last == Turn::Continue && ElapsedTicks(start) < kTimeSlice; });
}

void KV_CodeImp::executedepth(size_t depth)
{
    const CrashGuard guard(*this, L"KV_CodeImp::executedepth");
    StepWhile(Activity::Step, [this, depth](Turn) { return runStack_.Count() > depth; });
}

void KV_CodeImp::executehandler(const bool& busy)
{
    const CrashGuard guard(*this, L"KV_CodeImp::executehandler");
    StepWhile(Activity::Step, [this, &busy](Turn) { return busy && !deferredcommand_; });
}

bool KV_CodeImp::IsInHiddenCode() const { return frame_ && frame_->IsNoStop(); }

StepVerdict KV_CodeImp::StepCheck(const KV_Stmt* statement)
{
    if (exec_.stepping < Stepping::Free) {
        if (statement && statement->IsNop()) return StepVerdict::Skip;
        exec_.stepping = static_cast<Stepping>(ToNumber(exec_.stepping) + 1);
        if (exec_.stepping == Stepping::FirstStatement) return StepVerdict::Run;
    }
    if (exec_.EchoesLines()) DebugPrintLine(*this, CallersLine(0));
    if (trace_.TracesLines()) TraceLine(*this, TraceKind::Event, CallersLine(0));
    if (stackdepth_ >= exec_.targetstackdepth || IsInHiddenCode()) return StepVerdict::Run;

    exec_.stepping = Stepping::Stopped;
    DeferRunCommand(RunCommand::FlushStatus, 0);
    return StepVerdict::Stop;
}

bool KV_CodeImp::OnBreakpoint()
{
    if (exec_.stepping == Stepping::FirstStatement) return true;
    switch (exec_.running) {
    case RunMode::Nested: exec_.running = RunMode::NestedPastBreak; return true;
    case RunMode::NestedEcho: exec_.running = RunMode::NestedEchoPastBreak; return true;
    case RunMode::NestedPastBreak:
    case RunMode::NestedEchoPastBreak: return true;
    default: CodeImpCommand(RunCommand::Stop); return false;
    }
}

} // namespace kvb
