// The statements of a procedure body. A body is one flat vector with an entry for each source line; the opening
// statement of a block, its clauses and its closing statement are separate entries, linked by their indexes.
#pragma once

#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/regcode/register_code.h"
#include "engine/core/root.h"

#include <optional>

namespace kvb {

class KV_JumpStmt;
class KV_Parse;
class KV_Text;
class RegBuilder;

enum class Direction { Backward, Forward };

class KV_Stmt : public KV_ {
public:
    /// Once the body is parsed: reports the labels that are used here and were never defined.
    virtual void CheckLabels() {}
    /// Whether there is nothing to run, so that the debugger does not stop here.
    virtual bool IsNop() const { return false; }
    /// Sees through a label, a comment and a breakpoint.
    virtual KV_JumpStmt* AsJumpStmt() { return nullptr; }
    /// The same when the previous clause hands over to this one: a breakpoint on the line fires.
    virtual KV_JumpStmt* EnterClause(CodeUnit&) { return AsJumpStmt(); }
    /// Parses the further source lines that belong to the statement, and stops at the end of the last.
    virtual void ParseBody(KV_Parse&) {}

    /// How many Try or Using blocks, or With blocks, are open once the statement has been passed in `direction`;
    /// nothing for a statement that is no part of such a block's frame.
    virtual std::optional<int> GetTryDepth(Direction) const { return std::nullopt; }
    virtual std::optional<int> GetWithDepth(Direction) const { return std::nullopt; }
    /// The type of a With statement's object; no type for any other statement.
    virtual TypeMask GetWithObjectType() const { return {}; }

    /// Puts the statement into its procedure's register code; false when it has to be run by its node.
    virtual bool EmitReg(RegBuilder&) { return false; }
};

/// An empty line, a line that a statement continues on, and the base of the statements that only declare.
class KV_NopStmt : public KV_Stmt {
public:
    bool Execute(CodeUnit&) final { return true; }
    bool IsNop() const final { return true; }
    bool EmitReg(RegBuilder&) final { return true; }
};

/// Opens a block, or a clause of one.
class KV_JumpStmt : public KV_Stmt {
public:
    KV_JumpStmt* AsJumpStmt() final { return this; }

    /// The word by which an Exit instruction names this block; Token::no when none can.
    virtual Token GetExitToken() const { return Token::no; }
    /// Where such an instruction goes on.
    virtual int ExitIndex() const { return endIndex_ + 1; }
    /// The next clause or the closing statement, when the current line is one. `afterEnd`: "End" has been consumed.
    virtual KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) = 0;
    /// Lets go of what the running block holds, when an Exit instruction leaves it.
    virtual void Abandon(CodeUnit&) {}
    /// Whether an Exit instruction leaves the block by a jump alone, with nothing to let go of.
    virtual bool LeavesByJump() const { return false; }
    /// The register code of what an Exit instruction lets go of when it leaves the block; false when it has none.
    virtual bool EmitAbandon(RegBuilder&) const { return LeavesByJump(); }
    /// Whether the block is a For, For Each, Do or While loop.
    bool IsLoop() const
    {
        const Token exit = GetExitToken();
        return exit == Token::For || exit == Token::Do || exit == Token::While;
    }

    /// Gives the statement its place in the body, after the block's clause `previous` if there is one.
    void Place(int index, KV_JumpStmt* previous);
    /// Links this last clause, and all before it, to the closing statement.
    void Close(int endIndex);

    int Index() const { return index_; }
    /// That of the next clause or of the closing statement; -1 while the block is open.
    int JumpIndex() const { return jumpIndex_; }
    /// That of the closing statement.
    int EndIndex() const { return endIndex_; }

private:
    KV_JumpStmt* previous_ = nullptr;
    int index_ = -1;
    int jumpIndex_ = -1;
    int endIndex_ = -1;
};

/// Closes a block with "End" and a second word.
class KV_EndStmt : public KV_Stmt {
public:
    explicit KV_EndStmt(Token block) : block_(block) {}

    bool Execute(CodeUnit&) override { return true; }
    Token GetToken() const final { return Token::End; }
    void WriteSource(TextBuffer& out) const final;
    /// End If and End Select do nothing; the other blocks' ends are classes of their own.
    bool EmitReg(RegBuilder&) override { return block_ == Token::If || block_ == Token::Select; }

private:
    Token block_;
};

/// A line label.
class KV_Label final : public KV_ {
public:
    explicit KV_Label(KV_Text* name) : name_(name) {}

    WideText GetName() const override;

    bool IsDefined() const { return index_ >= 0; }
    int Index() const { return index_; }
    void Define(int index) { index_ = index; }

private:
    KV_Text* name_;
    int index_ = -1;
};

/// Parses the statement at the start of a line and appends it to the parser's body.
KV_Stmt& ParseStatement(KV_Parse& parser);

/// Consumes a label's name. The label is made, undefined, when it is first met.
KV_Label& FindOrCreateLabel(KV_Parse& parser);

/// The type of the object of the innermost open With block; nothing outside With.
std::optional<TypeMask> FindWithObjectType(KV_Parse& parser);

} // namespace kvb
