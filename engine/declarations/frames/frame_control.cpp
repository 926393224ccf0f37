// How errors and jumps move through a frame's Try, Using and With blocks and reach its On Error handler.
#include "engine/compiler/instructions/on_error.h"
#include "engine/compiler/statements/protected_block.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>

namespace kvb {
namespace {

void RaiseAgain(CodeUnit& code, const Errorstate& error)
{
    code.RaiseRunError(error.code, error.source, error.text, error.helpfile, error.context, error.ex.Get());
}

bool OpensWith(const KV_Stmt& statement)
{
    return statement.GetWithDepth(Direction::Forward) > statement.GetWithDepth(Direction::Backward);
}

/// Follows one kind of nesting along a walk over statements.
class DepthWalk {
public:
    void Pass(std::optional<int> before, std::optional<int> after)
    {
        if (!after) return;
        // Passing a Catch or Finally line ends one part of a block and begins another.
        depth_ += *after - *before;
        lowest_ = std::min(lowest_, *after == *before ? depth_ - 1 : depth_);
    }

    bool HasEnteredBlock() const { return depth_ > lowest_; }
    int BlocksLeft() const { return -depth_; }

private:
    int depth_ = 0;
    int lowest_ = 0;
};

} // namespace

void KV_UserBlockHelp::PopWith()
{
    if (withDepth_ > 0) PopWithTo(withDepth_ - 1);
}

void KV_UserBlockHelp::PopWithTo(int depth)
{
    withDepth_ = std::min(withDepth_, depth);
    code_.PopValuesTo(stackBase_ + withDepth_);
}

KV_Value* KV_UserBlockHelp::GetWithObject(TypeMask wanted) const
{
    KV_Value* object = withDepth_ > 0 ? &code_.Values().At(stackBase_ + withDepth_ - 1) : nullptr;
    if (object && (wanted.IsNone() || object->GetTypeMask().IsAssignableTo(wanted))) return object;
    return Failure<KV_Value*>(Error::WrongWith);
}

void KV_UserBlockHelp::BeginProtected(ProtectedBlock& block)
{
    // An On Error handler may have been entered from a block, and never have gone back.
    while (innermostTry_ && !innermostTry_->block.Contains(block.Index())) PopRecord();
    auto record = std::make_unique<TryRecord>(block, withDepth_);
    record->outer = std::move(innermostTry_);
    innermostTry_ = std::move(record);
}

TryRecord* KV_UserBlockHelp::RecordOf(const ProtectedBlock& block)
{
    return innermostTry_ && &innermostTry_->block == &block ? innermostTry_.get() : nullptr;
}

void KV_UserBlockHelp::PopRecord()
{
    const std::unique_ptr<TryRecord> record = std::move(innermostTry_);
    innermostTry_ = std::move(record->outer);
    record->block.DisposeUsing(code_);
}

bool KV_UserBlockHelp::LeaveRecord()
{
    const std::optional<Errorstate> unhandled = innermostTry_->handled ? std::nullopt : std::move(innermostTry_->error);
    PopRecord();
    if (unhandled) RaiseAgain(code_, *unhandled);
    return !code_.StopRequested();
}

void KV_UserBlockHelp::EndProtected(const ProtectedBlock& block)
{
    if (!RecordOf(block)) return;
    const std::optional<Departure> waiting = innermostTry_->departure;
    if (LeaveRecord() && waiting) Depart(*waiting);
}

void KV_UserBlockHelp::Depart(const Departure& departure)
{
    while (innermostTry_ && !innermostTry_->block.Contains(departure.target)) {
        TryRecord& record = *innermostTry_;
        const ProtectedBlock& block = record.block;
        PopWithTo(record.withDepth);
        if (record.phase != TryRecord::Phase::Finally && block.FinallyIndex()) {
            record.departure = departure;
            return GotoStatement(*block.FinallyIndex());
        }
        if (!LeaveRecord()) return ContinueAfter(block.EndIndex());
    }

    if (withDepth_ > departure.withDepth) PopWithTo(departure.withDepth);
    for (KV_JumpStmt* block : departure.abandoned) block->Abandon(code_);
    GotoStatement(departure.target);
}

bool KV_UserBlockHelp::RethrowCaught()
{
    for (const TryRecord* record = innermostTry_.get(); record; record = record->outer.get()) {
        if (record->phase != TryRecord::Phase::Catching) continue;
        RaiseAgain(code_, *record->error);
        return true;
    }
    return false;
}

void KV_UserBlockHelp::SetErrorHandler(const KV_OnerrorInstr* handler)
{
    ClearError();
    handler_ = handler;
}

void KV_UserBlockHelp::SetErrorHandlerAt(int index) { SetErrorHandler(&StatementAt<KV_OnerrorInstr>(index)); }

void KV_UserBlockHelp::ClearError()
{
    resumeIndex_ = -1;
    if (Errorstate& error = code_.CurrentError(); error.code != 0) error.Clear();
}

TryRecord* KV_UserBlockHelp::FindCatchingRecord() const
{
    TryRecord* record = innermostTry_.get();
    while (record && !record->ErrorIndex()) record = record->outer.get();
    return record;
}

bool KV_UserBlockHelp::CanHandleError() const { return FindCatchingRecord() || (handler_ && !IsHandlingError()); }

void KV_UserBlockHelp::EnterErrorHandler()
{
    // A call that the register code waited for is over, and so is its statement.
    waitingCall_ = -1;
    TryRecord* record = FindCatchingRecord();
    record ? CatchInRecord(*record) : EnterOnErrorHandler();
}

void KV_UserBlockHelp::CatchInRecord(TryRecord& record)
{
    code_.EnsureErrorException();
    record.error = code_.CurrentError();
    record.handled = false;
    record.departure.reset();
    GotoStatement(*record.ErrorIndex());
    record.phase = record.phase == TryRecord::Phase::Body ? TryRecord::Phase::Matching : TryRecord::Phase::Finally;

    while (innermostTry_.get() != &record) PopRecord();
    PopWithTo(record.withDepth);
}

void KV_UserBlockHelp::EnterOnErrorHandler()
{
    PopWithTo(withDepth_);
    // A With that has failed gets a stand-in, or its block would use, and then pop, the object of the one around it.
    if (OpensWith(StatementAt(current_)) && !HasJumped()) {
        code_.NewTempEmpty();
        PushWith();
    }

    // A loop whose head has failed is left: its test or range would fail again each time round.
    if (const KV_JumpStmt* head = StatementAt(current_).AsJumpStmt(); head && head->IsLoop() && !HasJumped())
        ContinueAfter(head->EndIndex());

    const KV_Label* label = handler_ ? handler_->GetLabel() : nullptr;
    if (!label) return;
    // The new error takes the place of any that was waiting for a Finally clause to end.
    for (TryRecord* record = innermostTry_.get(); record; record = record->outer.get()) record->handled = true;
    resumeIndex_ = next_;
    GotoStatement(label->Index());
}

bool KV_UserBlockHelp::JumpToLine(int line)
{
    const int target = procedure_.GetIndexOfLine(line);
    if (target < 0 || target > LastIndex()) return false;

    const bool forward = target > current_;
    const Direction ahead = forward ? Direction::Forward : Direction::Backward;
    const Direction behind = forward ? Direction::Backward : Direction::Forward;
    DepthWalk tries;
    DepthWalk withs;
    for (int index = current_; index != target; index += forward ? 1 : -1) {
        const KV_Stmt& passed = StatementAt(forward ? index : index - 1);
        tries.Pass(passed.GetTryDepth(behind), passed.GetTryDepth(ahead));
        withs.Pass(passed.GetWithDepth(behind), passed.GetWithDepth(ahead));
    }
    if (tries.HasEnteredBlock() || withs.HasEnteredBlock()) return false;

    GotoStatement(target);
    waitingCall_ = -1;
    code_.Exec().errorhalt = 0;
    code_.UnwindRunStackTo(this);
    while (innermostTry_ && !innermostTry_->block.Contains(target)) PopRecord();
    PopWithTo(std::max(withDepth_ - withs.BlocksLeft(), 0));
    return true;
}

} // namespace kvb
