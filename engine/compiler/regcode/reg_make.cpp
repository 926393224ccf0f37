// Makes a procedure's register code: reads the switches that keep everything in the node form or report what stays
// there, and builds the code again with the Selects and loops that it cannot help given to their nodes.
#include "engine/compiler/regcode/reg_builder.h"

#include "engine/compiler/statements/stmt.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvb {
namespace {

bool g_nodeFormOnly = false;
bool g_reportNodes = false;

} // namespace

bool NodeFormOnly() { return g_nodeFormOnly; }

void ReadNodeFormSwitch()
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && std::strcmp(value, "1") == 0;
    };
    g_nodeFormOnly = isSet("KVB_NODE_FORM");
    g_reportNodes = isSet("KVB_REG_REPORT");
}

namespace {

/// Writes to the standard error each statement of the procedure that runs by its node, or that the procedure keeps
/// its node form alone, for whoever looks for what the register code still declines.
void ReportNodes(const KV_UserBlock& procedure, const RegCode* code, const std::vector<StatementCode>& kinds)
{
    TextBuffer out;
    const auto line = [&] {
        const std::string bytes = ToAnsiString(out.View());
        std::fprintf(stderr, "%s\n", bytes.c_str());
        out.Clear();
    };
    if (!code) {
        out.Append(procedure.GetName()).Append(L": node form alone");
        return line();
    }
    const KV_IdxsImp<KV_Stmt>& statements = procedure.Body()->Statements();
    for (int index = 0; index < statements.Count(); ++index) {
        if (kinds[index] != StatementCode::Node) continue;
        out.Append(procedure.GetName()).Append(L" ").AppendNumber(index).Append(L":");
        statements[index]->WriteSource(out);
        line();
    }
}

/// Builds the code with the statements of `byNode` run by their nodes, and tells what each statement has. Null when
/// none has instructions of its own, or the code does not fit.
std::unique_ptr<RegCode> BuildRegCode(CodeUnit& unit, KV_UserBlock& procedure, const std::vector<bool>& byNode,
                                      std::vector<StatementCode>& kinds, std::vector<int>& declinedSelects,
                                      bool& outgrown)
{
    RegBuilder builder(unit, procedure);
    const KV_IdxsImp<KV_Stmt>& statements = procedure.Body()->Statements();
    const int last = statements.Count() - 1;
    kinds.assign(statements.Count(), StatementCode::None);
    int covered = 0;
    bool declined = false;
    for (int index = 0; index <= last; ++index) {
        builder.BeginStatement(index);
        KV_Stmt& statement = *statements[index];
        if (byNode[index] || !builder.Statement(statement)) {

            declined = true;
            builder.RunNode(false);
            kinds[index] = StatementCode::Node;
            // A clause is entered at its second instruction when the clause before it declines.
            const KV_JumpStmt* clause = statement.AsJumpStmt();
            const Token token = clause ? clause->GetToken() : Token::no;
            if (token == Token::ElseIf || token == Token::Else) builder.RunNode(true);
            continue;
        }
        if (index == last) {
            builder.Return();
        } else if (builder.StatementLength() > 0) {
            kinds[index] = StatementCode::Own;
            ++covered;
        }
    }
    declinedSelects = builder.DeclinedSelects();
    outgrown = builder.Outgrown();
    // A body with nothing to run, such as an empty Sub, is worth its code too: its calls can then go without frames.
    return covered || !declined ? builder.Finish() : nullptr;
}

} // namespace

std::unique_ptr<RegCode> MakeRegCode(CodeUnit& unit, KV_UserBlock& procedure)
{
    if (NodeFormOnly() || !procedure.Body()) return nullptr;
    const KV_IdxsImp<KV_Stmt>& statements = procedure.Body()->Statements();
    std::vector<bool> byNode(statements.Count(), false);
    std::vector<StatementCode> kinds;
    std::vector<int> declinedSelects;
    bool outgrown = false;
    std::unique_ptr<RegCode> code = BuildRegCode(unit, procedure, byNode, kinds, declinedSelects, outgrown);
    // A Select whose Case lines the register code cannot search is left to its nodes, head and all. A build stops at
    // the first such Select; after a few, every Select goes to its nodes at once, so that a body of many costs a few
    // builds and not one for each. So they do at once when the code has outgrown its instruction numbers: the Select
    // being made then is only where that showed.
    constexpr int kSelectRounds = 4;
    for (int round = 1; !code && !declinedSelects.empty(); ++round) {
        for (const int head : declinedSelects) byNode[head] = true;
        if (round == kSelectRounds || outgrown)
            for (int index = 0; index < statements.Count(); ++index)
                if (const KV_JumpStmt* head = statements[index]->AsJumpStmt();
                    head && head->GetToken() == Token::Select)
                    byNode[index] = true;
        code = BuildRegCode(unit, procedure, byNode, kinds, declinedSelects, outgrown);
    }
    if (code && KeepLoopsOfNodes(procedure, kinds, byNode))
        code = BuildRegCode(unit, procedure, byNode, kinds, declinedSelects, outgrown);
    if (g_reportNodes) ReportNodes(procedure, code.get(), kinds);
    return code;
}

} // namespace kvb
