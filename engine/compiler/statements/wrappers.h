// What belongs to a line rather than to its statement: a label, a comment, a breakpoint. Each wraps the statement.
#pragma once

#include "engine/compiler/statements/stmt.h"

namespace kvb {

class KV_UserBlock;

/// Passes every operation on.
class StmtWrapper : public KV_Stmt {
public:
    explicit StmtWrapper(KV_Stmt& statement) : statement_(statement) {}

    KV_Stmt& Statement() const { return statement_; }

    bool Execute(CodeUnit& code) override { return statement_.Execute(code); }
    bool Step(CodeUnit& code, RunEntry& entry) override;
    void WriteSource(TextBuffer& out) const override { statement_.WriteSource(out); }
    void CheckLabels() final { statement_.CheckLabels(); }
    KV_JumpStmt* AsJumpStmt() final { return statement_.AsJumpStmt(); }
    void ParseBody(KV_Parse& parser) final { statement_.ParseBody(parser); }
    std::optional<int> GetTryDepth(Direction direction) const final { return statement_.GetTryDepth(direction); }
    std::optional<int> GetWithDepth(Direction direction) const final { return statement_.GetWithDepth(direction); }
    bool EmitReg(RegBuilder& builder) override { return statement_.EmitReg(builder); }

private:
    KV_Stmt& statement_;
};

class KV_LabelStmt final : public StmtWrapper {
public:
    KV_LabelStmt(const KV_Label& label, KV_Stmt& statement) : StmtWrapper(statement), label_(label) {}

    void WriteSource(TextBuffer& out) const override;

private:
    const KV_Label& label_;
};

class KV_CommentStmt final : public StmtWrapper {
public:
    KV_CommentStmt(KV_Stmt& statement, const KV_Text& comment) : StmtWrapper(statement), comment_(comment) {}

    bool IsNop() const override { return Statement().IsNop(); }
    void WriteSource(TextBuffer& out) const override;

private:
    const KV_Text& comment_;
};

/// Stands in the procedure's body, in place of the statement, for as long as it lives. It is no node: its module's
/// list of breakpoints owns it, and may end it at any time, because the run stack never refers to it.
class KV_BreakStmt final : public StmtWrapper, Pinned {
public:
    KV_BreakStmt(KV_Stmt& statement, KV_UserBlock& procedure, int line);
    ~KV_BreakStmt() override;

    int Line() const { return line_; }

    bool Execute(CodeUnit& code) override;
    bool Step(CodeUnit& code, RunEntry& entry) override;
    KV_JumpStmt* EnterClause(CodeUnit& code) override;
    bool EmitReg(RegBuilder&) override { return false; }

private:
    KV_UserBlock& procedure_;
    int line_;
};

/// A procedure's header line or End line, so that the body writes itself back whole.
class KV_UserBlockStmt final : public KV_Stmt {
public:
    enum class Line { Header, End };

    KV_UserBlockStmt(const KV_UserBlock& procedure, Line line) : procedure_(procedure), line_(line) {}

    bool Execute(CodeUnit&) override { return true; }
    void WriteSource(TextBuffer& out) const override;
    bool EmitReg(RegBuilder&) override { return true; }

private:
    const KV_UserBlock& procedure_;
    Line line_;
};

/// Consumes a trailing comment, if there is one, and wraps the statement in it.
KV_Stmt& WrapInTrailingComment(KV_Parse& parser, KV_Stmt& statement);

} // namespace kvb
