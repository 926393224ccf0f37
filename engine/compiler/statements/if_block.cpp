// If ... Then, ElseIf ... Then, Else and End If.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/clause.h"
#include "engine/compiler/statements/stepping.h"

namespace kvb {
namespace {

KV_Stmt* ParseEndIf(KV_Parse& parser)
{
    return parser.IsToken(Token::If) ? MakeNode<KV_EndStmt>(parser, Token::If) : nullptr;
}

/// Where a clause that declines goes on: the next clause's test, which follows the jump out that ends the body
/// before it, or the statement after End If.
bool EmitDecline(RegBuilder& builder, KV_Expr& condition, const KV_JumpStmt& clause)
{
    const bool toEnd = clause.JumpIndex() == clause.EndIndex();
    return builder.JumpUnless(&condition, clause.JumpIndex(), toEnd ? 0 : 1);
}

class KV_ElseJumpStmt final : public ClauseStmt {
public:
    Token GetToken() const override { return Token::Else; }

    bool EmitReg(RegBuilder& builder) override
    {
        builder.JumpTo(EndIndex() + 1);
        return true;
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        return afterEnd ? ParseEndIf(parser) : nullptr;
    }

private:
    Verdict Decide(CodeUnit&, RunEntry&) override { return Verdict::Accepted; }
};

class KV_ElseIfJumpStmt : public ClauseStmt {
public:
    KV_ElseIfJumpStmt(KV_Parse& parser, KV_Expr& condition)
        : condition_(condition), formula_(condition.GetFormula(parser)), isQuick_(condition.IsQuick())
    {
    }

    Token GetToken() const override { return Token::ElseIf; }

    void WriteSource(TextBuffer& out) const final
    {
        condition_.WriteSource(out.Append(GetName()).AppendChar(L' '));
        out.Append(L" Then");
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) final
    {
        if (afterEnd) return ParseEndIf(parser);
        if (parser.IsToken(Token::ElseIf)) return MakeNode<KV_ElseIfJumpStmt>(parser, parser, ParseIfCondition(parser));
        return plainElse_ = parser.IsToken(Token::Else) ? MakeNode<KV_ElseJumpStmt>(parser) : nullptr;
    }

    /// A body that falls into the clause leaves the block; the test follows. A test that the register code cannot
    /// make is left to the node, as the clause that the one before has declined.
    bool EmitReg(RegBuilder& builder) override
    {
        builder.JumpTo(EndIndex() + 1);
        const RegBuilder::Mark mark = builder.Here();
        builder.SetClauseTest(true);
        const bool emitted = EmitDecline(builder, condition_, *this);
        builder.SetClauseTest(false);
        if (!emitted) {
            builder.Rewind(mark);
            builder.RunNode(true);
        }
        return true;
    }

protected:
    KV_Expr& condition_;
    Formula formula_;
    /// The next clause, when that is an Else.
    KV_Stmt* plainElse_ = nullptr;

private:
    Verdict Decide(CodeUnit& code, RunEntry& entry) final
    {
        if (stage::IsHandedOver(entry.stage)) entry.stage = RunEntry::kStart;
        std::optional<bool> truth = entry.stage == RunEntry::kStart ? formula_.Test(code) : std::nullopt;
        if (!truth) truth = isQuick_ ? condition_.EvalBool(code) : StepCondition(condition_, code, entry);
        if (!truth) return Verdict::Waiting;
        return *truth || code.StopRequested() ? Verdict::Accepted : Verdict::Declined;
    }

    bool isQuick_;
};

/// Like an ElseIf that is never fallen into.
class KV_IfJumpStmt : public KV_ElseIfJumpStmt {
public:
    using KV_ElseIfJumpStmt::KV_ElseIfJumpStmt;

    Token GetToken() const final { return Token::If; }

    bool EmitReg(RegBuilder& builder) final { return EmitDecline(builder, condition_, *this); }

    bool Execute(CodeUnit& code) final
    {
        if (code.ChecksStatements()) return ExecuteFrom(code, RunEntry::kStart);
        const std::optional<bool> truth = formula_.Test(code);
        return truth ? Branch(code, *truth) : ExecuteByNodes(code);
    }

protected:
    virtual bool ExecuteByNodes(CodeUnit& code) { return ExecuteFrom(code, RunEntry::kStart); }

    bool Branch(CodeUnit& code, bool truth)
    {
        if (truth) return Done(code);
        KV_UserBlockHelp& frame = FrameOf(code);
        // Unless a breakpoint has replaced it, a plain Else has nothing to do but be passed.
        if (JumpIndex() != EndIndex() && &frame.StatementAt(JumpIndex()) != plainElse_)
            return ExecuteFrom(code, kDeclined);
        frame.ContinueAfter(JumpIndex());
        return Done(code);
    }
};

/// For a condition that cannot suspend.
class KV_QuickIfJumpStmt final : public KV_IfJumpStmt {
public:
    using KV_IfJumpStmt::KV_IfJumpStmt;

private:
    bool ExecuteByNodes(CodeUnit& code) override
    {
        return Branch(code, condition_.EvalBool(code) || code.StopRequested());
    }
};

} // namespace

// if = "If" condition "Then" [instructions ["Else" instructions]]
KV_Stmt* ParseIfStmt(KV_Parse& parser)
{
    KV_Expr& condition = ParseIfCondition(parser);
    if (!parser.At(Token::no) && !parser.At(Token::Comment)) return ParseSingleLineIf(parser, condition);
    if (condition.IsQuick()) return MakeNode<KV_QuickIfJumpStmt>(parser, parser, condition);
    return MakeNode<KV_IfJumpStmt>(parser, parser, condition);
}

} // namespace kvb
