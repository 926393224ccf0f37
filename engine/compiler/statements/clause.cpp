// The walk along a block's clauses.
#include "engine/compiler/statements/clause.h"

#include "engine/compiler/statements/stepping.h"

namespace kvb {

bool ClauseStmt::Execute(CodeUnit& code)
{
    FrameOf(code).ContinueAfter(EndIndex());
    return true;
}

bool ClauseStmt::Step(CodeUnit& code, RunEntry& entry)
{
    KV_UserBlockHelp& frame = FrameOf(code);
    for (ClauseStmt* clause = this;;) {
        if (entry.stage != kDeclined) {
            const Verdict verdict = clause->Decide(code, entry);
            if (verdict != Verdict::Declined) return verdict == Verdict::Accepted && Finish(code, entry);

            entry.stage = kDeclined;
            frame.GotoStatement(clause->JumpIndex());
            if (PausesAt(*clause, code)) return false;
        }

        frame.EnterStatement(clause->JumpIndex());
        KV_JumpStmt* next = frame.StatementAt(clause->JumpIndex()).EnterClause(code);
        if (!next) {
            clause->OnNoClauseAccepted(code);
            return Finish(code, entry);
        }
        clause = static_cast<ClauseStmt*>(next);
        entry = {clause, stage::kFromClause};
        if (code.HasPending()) return false;
    }
}

} // namespace kvb
