// The clauses of If, Select Case and Try, which pass one run-stack entry along until one of them accepts it.
#pragma once

#include "engine/compiler/statements/stmt.h"

namespace kvb {

class ClauseStmt : public KV_JumpStmt {
public:
    /// The previous clause's body has run to its end, which leaves the block.
    bool Execute(CodeUnit& code) override;
    bool Step(CodeUnit& code, RunEntry& entry) final;
    /// A clause holds nothing once it has accepted: its body runs with the block's test, or selector, already let go.
    bool LeavesByJump() const override { return true; }

protected:
    /// The debugger has paused between this clause and the next.
    static constexpr int32_t kDeclined = -4;

    enum class Verdict {
        Waiting,  ///< For a child, the debugger or an error to be handled.
        Accepted, ///< The clause's body runs.
        Declined,
    };

    /// Called with stage::kFromClause or stage::kFromBlock first, then with whatever stage it leaves.
    virtual Verdict Decide(CodeUnit& code, RunEntry& entry) = 0;
    /// The last clause has declined. By default the run goes on after the block.
    virtual void OnNoClauseAccepted(CodeUnit&) {}
};

} // namespace kvb
