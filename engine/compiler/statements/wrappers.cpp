// Labels, trailing comments and breakpoints around a statement.
#include "engine/compiler/statements/wrappers.h"

#include "engine/compiler/parser.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {
namespace {

/// Runs a statement once the debugger lets it pass its breakpoint.
class KV_BreakHelp final : public KV_Help {
public:
    explicit KV_BreakHelp(KV_Stmt& statement) : statement_(statement) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) {
            entry.stage = kPassed;
            if (!code.OnBreakpoint()) return false;
        }
        return RunAt(kPassed, statement_, code, entry) && Finish(code, entry);
    }

    void WriteSource(TextBuffer& out) const override { statement_.WriteSource(out.Append(L"Break: ")); }

private:
    static constexpr int32_t kPassed = 1;

    KV_Stmt& statement_;
};

} // namespace

bool StmtWrapper::Step(CodeUnit& code, RunEntry& entry)
{
    entry.object = &statement_;
    return statement_.Step(code, entry);
}

void KV_LabelStmt::WriteSource(TextBuffer& out) const
{
    Statement().WriteSource(out.Append(label_.GetName()).Append(L": "));
}

void KV_CommentStmt::WriteSource(TextBuffer& out) const
{
    Statement().WriteSource(out);
    out.AppendChar(L' ').Append(comment_.GetName());
}

KV_BreakStmt::KV_BreakStmt(KV_Stmt& statement, KV_UserBlock& procedure, int line)
    : StmtWrapper(statement), procedure_(procedure), line_(line)
{
    procedure_.Body()->ReplaceStatement(statement, *this);
    procedure_.Body()->CountBreakpoints(1);
}

KV_BreakStmt::~KV_BreakStmt()
{
    procedure_.Body()->ReplaceStatement(*this, Statement());
    procedure_.Body()->CountBreakpoints(-1);
}

bool KV_BreakStmt::Execute(CodeUnit& code) { return ExecuteNewFrame(MakeFrame<KV_BreakHelp>(code, Statement()), code); }

bool KV_BreakStmt::Step(CodeUnit& code, RunEntry& entry)
{
    KV_Stmt& statement = Statement();
    entry.object = &statement;
    return code.OnBreakpoint() && statement.Step(code, entry);
}

KV_JumpStmt* KV_BreakStmt::EnterClause(CodeUnit& code)
{
    KV_JumpStmt* clause = AsJumpStmt();
    if (clause) code.OnBreakpoint();
    return clause;
}

void KV_UserBlockStmt::WriteSource(TextBuffer& out) const
{
    line_ == Line::Header ? procedure_.WriteHeader(out) : procedure_.WriteEnd(out);
}

KV_Stmt& WrapInTrailingComment(KV_Parse& parser, KV_Stmt& statement)
{
    const KV_Text* comment = parser.ParseTrailingComment();
    return comment ? *MakeNode<KV_CommentStmt>(parser, statement, *comment) : statement;
}

} // namespace kvb
