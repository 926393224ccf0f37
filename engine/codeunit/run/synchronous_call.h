// A call from native code that runs in a loop of its own, on top of whatever the code unit was doing.
#pragma once

#include "engine/codeunit/code_imp.h"

namespace kvb {

/// While it lives, the outer run's state is put aside.
class [[nodiscard]] SynchronousCall : Pinned {
public:
    explicit SynchronousCall(KV_CodeImp& code);
    ~SynchronousCall();

    /// The mode in which the call is to run.
    RunMode Mode() const;
    /// Runs what has been pushed since the construction, and pops what does not finish. False when the call has been
    /// cut short; an error may or may not have been raised.
    bool Run();
    /// The frame that was current when the call began. It and its callers are in the middle of a step.
    KV_UserBlockHelp* OuterFrame() const { return outerFrame_; }
    /// How many entries of the run stack belong to them.
    size_t OuterCount() const { return outerCount_; }

private:
    KV_CodeImp& code_;
    const Execstate outer_;
    const SynchronousCall* const outerCall_;
    KV_UserBlockHelp* const outerFrame_;
    const size_t outerCount_;
    const bool insideRun_;
    const RunCommand outerCommand_;
    const int outerCommandArgument_;
    KV_Macro* const outerPendingMacro_;
    RunStack::NestedRun nested_;
    bool pauseAfterwards_ = false;
};

} // namespace kvb
