// Which statements of register code are better left to their nodes: a loop that hands every statement of its body
// over would pay for each hand-over, where its nodes alone run the statements one after another.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/statements/stmt.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {
namespace {

bool IsLoop(KV_Stmt& statement)
{
    const KV_JumpStmt* head = statement.AsJumpStmt();
    return head && head->IsLoop() && head->EndIndex() > head->Index();
}

} // namespace

bool KeepLoopsOfNodes(const KV_UserBlock& procedure, std::vector<StatementCode>& kinds, std::vector<bool>& byNode)
{
    const KV_IdxsImp<KV_Stmt>& statements = procedure.Body()->Statements();
    bool marked = false;
    // An inner loop left to its nodes may leave the loop around it with nothing of its own either.
    for (bool changed = true; changed;) {
        changed = false;
        for (int index = 0; index < statements.Count(); ++index) {
            if (byNode[index] || !IsLoop(*statements[index])) continue;
            const int end = statements[index]->AsJumpStmt()->EndIndex();
            if (end >= statements.Count()) continue;
            // An empty loop is fastest in register code.
            bool own = false, nodes = false;
            for (int inside = index + 1; inside < end && !own; ++inside) {
                own = kinds[inside] == StatementCode::Own;
                nodes = nodes || kinds[inside] == StatementCode::Node;
            }
            if (own || !nodes) continue;
            byNode[index] = byNode[end] = true;
            kinds[index] = kinds[end] = StatementCode::Node;
            changed = marked = true;
        }
    }
    return marked;
}

} // namespace kvb
