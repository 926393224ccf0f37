// Try, Catch, Finally and End Try.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/clause.h"
#include "engine/compiler/statements/line_variable.h"
#include "engine/compiler/statements/protected_block.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"

namespace kvb {
namespace {

class KV_TryEndStmt final : public KV_EndStmt {
public:
    explicit KV_TryEndStmt(const ProtectedBlock& block) : KV_EndStmt(block.GetToken()), block_(block) {}

    bool Execute(CodeUnit& code) override
    {
        FrameOf(code).EndProtected(block_);
        return Done(code);
    }

    std::optional<int> GetTryDepth(Direction direction) const override
    {
        return direction == Direction::Forward ? block_.Depth() - 1 : block_.Depth();
    }

private:
    const ProtectedBlock& block_;
};

class KV_TryJumpStmt final : public ProtectedBlock {
public:
    using ProtectedBlock::ProtectedBlock;

    bool Execute(CodeUnit& code) override
    {
        FrameOf(code).BeginProtected(*this);
        return Done(code);
    }

    Token GetToken() const override { return Token::Try; }
    Token GetExitToken() const override { return Token::Try; }
    int ExitIndex() const override { return FinallyIndex().value_or(EndIndex()); }

    std::optional<int> HandlerIndex() const override
    {
        return JumpIndex() != EndIndex() ? std::optional(JumpIndex()) : std::nullopt;
    }

    std::optional<int> FinallyIndex() const override
    {
        return finally_ ? std::optional(finally_->Index()) : std::nullopt;
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override;

private:
    const KV_JumpStmt* finally_ = nullptr;
};

class TryClauseStmt : public ClauseStmt {
public:
    explicit TryClauseStmt(KV_TryJumpStmt& block) : block_(block) {}

    Token GetExitToken() const final { return Token::Try; }
    std::optional<int> GetTryDepth(Direction) const final { return block_.Depth(); }
    /// The block's record must see an Exit leave it.
    bool LeavesByJump() const final { return false; }

protected:
    TryRecord* Record(CodeUnit& code) const { return FrameOf(code).RecordOf(block_); }

    KV_TryJumpStmt& block_;
};

class KV_FinallyJumpStmt final : public TryClauseStmt {
public:
    using TryClauseStmt::TryClauseStmt;

    bool Execute(CodeUnit& code) override
    {
        if (TryRecord* record = Record(code)) record->phase = TryRecord::Phase::Finally;
        return true;
    }

    Token GetToken() const override { return Token::Finally; }
    int ExitIndex() const override { return EndIndex(); }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        return afterEnd ? ParseProtectedEnd(parser, block_) : nullptr;
    }

private:
    Verdict Decide(CodeUnit& code, RunEntry&) override
    {
        Execute(code);
        return Verdict::Accepted;
    }
};

class KV_CatchJumpStmt final : public TryClauseStmt {
public:
    KV_CatchJumpStmt(KV_TryJumpStmt& block, std::optional<LineVariable> variable, KV_Expr* filter)
        : TryClauseStmt(block), variable_(variable), filter_(filter)
    {
    }

    /// Reached by an error, or else by the end of the previous body.
    bool Execute(CodeUnit& code) override
    {
        const TryRecord* record = Record(code);
        if (record && record->phase == TryRecord::Phase::Matching) return ExecuteFrom(code, stage::kFromClause);
        FrameOf(code).GotoStatement(ExitIndex());
        return true;
    }

    Token GetToken() const override { return Token::Catch; }
    int ExitIndex() const override { return block_.ExitIndex(); }

    void WriteSource(TextBuffer& out) const override
    {
        out.Append(GetName());
        if (variable_) variable_->Write(out.AppendChar(L' '));
        if (filter_) filter_->WriteSource(out.Append(L" When "));
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        return block_.ParseContinuation(parser, afterEnd);
    }

private:
    Verdict Decide(CodeUnit& code, RunEntry& entry) override
    {
        TryRecord& record = *Record(code);
        if (stage::IsHandedOver(entry.stage)) {
            if (!TakeException(code, record.error->ex.Get())) return Verdict::Declined;
            entry.stage = RunEntry::kStart;
        }
        if (filter_) {
            const std::optional<bool> passes = StepCondition(*filter_, code, entry);
            if (!passes) return Verdict::Waiting;
            if (!*passes) return Verdict::Declined;
        }
        record.phase = TryRecord::Phase::Catching;
        record.handled = true;
        return Verdict::Accepted;
    }

    /// End Try raises the error again.
    void OnNoClauseAccepted(CodeUnit& code) override { FrameOf(code).GotoStatement(EndIndex()); }

    /// Stores the exception in the clause's variable, if it is of that type. An error for which the bridge could make
    /// no exception object is only of the most general type.
    bool TakeException(CodeUnit& code, _Box* exception) const
    {
        if (!variable_) return true;

        const TypeMask type = variable_->var.GetTypeMask();
        ComPtr<_Box> converted = exception ? NetBoxCast(exception, CastKind::Try, type) : nullptr;
        const bool matches = exception ? bool(converted) : type == KV_NETEXCEPTION || type.IsLateBound();
        if (matches) ValueOf(variable_->var, code).SetBoxedObject(std::move(converted));
        return matches;
    }

    std::optional<LineVariable> variable_;
    KV_Expr* filter_;
};

// catch = "Catch" [variable ["As" type]] ["When" expression]
KV_Stmt* ParseCatch(KV_Parse& parser, KV_TryJumpStmt& block)
{
    const std::optional<LineVariable> variable =
        parser.AtName() ? std::optional(LineVariable::Parse(parser)) : std::nullopt;
    if (variable && !variable->var.GetTypeMask().IsAssignableTo(KV_NETEXCEPTION)) RaiseError(Error::TypeMismatch);
    KV_Expr* filter = parser.IsToken(Token::When) ? ParseRequiredExpr(parser) : nullptr;
    return MakeNode<KV_CatchJumpStmt>(parser, block, variable, filter);
}

KV_Stmt* KV_TryJumpStmt::ParseContinuation(KV_Parse& parser, bool afterEnd)
{
    if (afterEnd) return ParseProtectedEnd(parser, *this);
    if (parser.IsToken(Token::Catch)) return ParseCatch(parser, *this);
    if (!parser.IsToken(Token::Finally)) return nullptr;

    auto* clause = MakeNode<KV_FinallyJumpStmt>(parser, *this);
    finally_ = clause;
    return clause;
}

} // namespace

KV_Stmt* ParseProtectedEnd(KV_Parse& parser, const ProtectedBlock& block)
{
    if (!parser.IsToken(block.GetToken())) return nullptr;
    --parser.GetParsing()->tryDepth;
    return MakeNode<KV_TryEndStmt>(parser, block);
}

KV_Stmt* ParseTryStmt(KV_Parse& parser) { return MakeNode<KV_TryJumpStmt>(parser, ++parser.GetParsing()->tryDepth); }

} // namespace kvb
