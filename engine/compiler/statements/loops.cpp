// While ... Wend and Do ... Loop.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/stepping.h"

namespace kvb {
namespace {

/// "While" or "Until" with its condition.
struct LoopTest {
    KV_Expr& condition;
    Formula formula;
    // The truth that keeps the loop going. `Until n > 3` stores false: at n = 3 the condition is
    // false, which matches, and the loop goes on; at n = 4 it is true and the loop ends.
    bool isWhile;

    /// Parses the condition.
    LoopTest(KV_Parse& parser, Token word)
        : condition(*ParseTypedExpr(parser, KV_BOOL)), formula(condition.GetFormula(parser)),
          isWhile(word == Token::While)
    {
    }

    static std::optional<LoopTest> Parse(KV_Parse& parser)
    {
        const Token word = parser.IsOneOf({Token::While, Token::Until});
        if (word == Token::no) return std::nullopt;
        return LoopTest(parser, word);
    }

    void Write(TextBuffer& out) const { condition.WriteSource(out.Append(isWhile ? L"While " : L"Until ")); }
};

/// Adds a test to the statement `Base`, whose `OnTested` learns whether the loop goes on.
template <class Base>
class TestingStmt : public Base {
public:
    template <class... Args>
    explicit TestingStmt(const LoopTest& test, Args&... args) : Base(args...), test_(test)
    {
    }

    bool Execute(CodeUnit& code) final
    {
        const std::optional<bool> truth = test_.formula.Test(code);
        // The formula gave no answer, so the condition runs through its nodes, where it may have
        // to wait unless it is quick.
        if (!truth) return ExecuteByNodes(code);
        // `OnTested` is found in `Base` at compile time. A head acts when the loop ends and a Loop
        // line when it goes on; otherwise control simply runs on to the next statement.
        this->OnTested(FrameOf(code), *truth == test_.isWhile);
        return Done(code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        const std::optional<bool> truth = StepCondition(test_.condition, code, entry);
        if (!truth) return false;
        this->OnTested(FrameOf(code), *truth == test_.isWhile);
        return Finish(code, entry);
    }

    void WriteSource(TextBuffer& out) const final
    {
        // `test_` writes the word While itself, so naming a While head too would give `While While
        // x`. A Do head needs its name: `Do Until x`.
        if (this->GetToken() != Token::While) out.Append(this->GetName()).AppendChar(L' ');
        test_.Write(out);
    }

    bool EmitReg(RegBuilder& builder) final { return this->EmitTest(builder, test_.condition, test_.isWhile); }

protected:
    virtual bool ExecuteByNodes(CodeUnit& code) { return this->ExecuteFrom(code, RunEntry::kStart); }

    LoopTest test_;
};

/// The same for a condition that cannot suspend.
template <class Base>
class QuickTestingStmt final : public TestingStmt<Base> {
public:
    using TestingStmt<Base>::TestingStmt;

private:
    bool ExecuteByNodes(CodeUnit& code) override
    {
        const bool truth = this->test_.condition.EvalBool(code);
        // A truth from an evaluation that stopped the unit is not to be used, so no jump is made
        // on it.
        if (!code.StopRequested()) this->OnTested(FrameOf(code), truth == this->test_.isWhile);
        return Done(code);
    }
};

template <class Base, class... Args>
KV_Stmt* MakeTestingStmt(KV_Parse& parser, const LoopTest& test, Args&... args)
{
    if (test.condition.IsQuick()) return MakeNode<QuickTestingStmt<Base>>(parser, test, args...);
    return MakeNode<TestingStmt<Base>>(parser, test, args...);
}

/// Goes back to the head of its loop.
class KV_LoopEndStmt : public KV_Stmt {
public:
    // Reads the index at once, so the head must already have its place among the statements when
    // its end is parsed.
    explicit KV_LoopEndStmt(const KV_JumpStmt& head) : backIndex_(head.Index()) {}

    Token GetToken() const override { return Token::Loop; }

    bool Execute(CodeUnit& code) override
    {
        // The head runs again, and with it any test it has; a bare Do just lets control through to
        // the body.
        FrameOf(code).GotoStatement(backIndex_);
        return true;
    }
    bool EmitReg(RegBuilder& builder) override
    {
        builder.JumpTo(backIndex_);
        return true;
    }

protected:
    void OnTested(KV_UserBlockHelp& frame, bool goesOn) const
    {
        // Without the jump, control falls through to the statement after Loop, which ends the
        // loop.
        if (goesOn) frame.GotoStatement(backIndex_);
    }
    /// Goes back to the head while the condition is `isWhile`.
    bool EmitTest(RegBuilder& builder, KV_Expr& condition, bool isWhile) const
    {
        // A jump over the jump back, taken when the loop ends. It can land only after the jump
        // back has been emitted, hence the order of these calls.
        const int out = builder.JumpAhead(&condition, isWhile);
        if (out < 0) return false;
        builder.JumpTo(backIndex_);
        builder.Land(out);
        return true;
    }

private:
    int backIndex_;
};

class KV_WEndStmt final : public KV_LoopEndStmt {
public:
    using KV_LoopEndStmt::KV_LoopEndStmt;

    Token GetToken() const override { return Token::Wend; }
};

class KV_WhileEndStmt final : public KV_LoopEndStmt {
public:
    using KV_LoopEndStmt::KV_LoopEndStmt;

    Token GetToken() const override { return Token::End; }
    void WriteSource(TextBuffer& out) const override { out.Append(L"End While"); }
};

class LoopHeadStmt : public KV_JumpStmt {
public:
    Token GetExitToken() const final { return GetToken(); }
    bool LeavesByJump() const final { return true; }

protected:
    void OnTested(KV_UserBlockHelp& frame, bool goesOn) const
    {
        // Goes past the closing statement and not to it, since running that would lead back to the
        // head.
        if (!goesOn) frame.ContinueAfter(EndIndex());
    }
    /// Leaves the loop unless the condition is `isWhile`.
    bool EmitTest(RegBuilder& builder, KV_Expr& condition, bool isWhile) const
    {
        return builder.JumpUnless(&condition, EndIndex() + 1, 0, isWhile);
    }
};

class KV_WhileJumpStmt : public LoopHeadStmt {
public:
    Token GetToken() const final { return Token::While; }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) final
    {
        // `afterEnd` says that the word End has been read. Under `IsNet` a While block closes with
        // End While, otherwise with Wend; the other form gets nullptr.
        if (afterEnd != parser.IsNet()) return nullptr;
        if (afterEnd) return parser.IsToken(Token::While) ? MakeNode<KV_WhileEndStmt>(parser, *this) : nullptr;
        return parser.IsToken(Token::Wend) ? MakeNode<KV_WEndStmt>(parser, *this) : nullptr;
    }
};

/// A loop that is tested at its top cannot be tested at its bottom too.
class KV_CondDoJumpStmt : public LoopHeadStmt {
public:
    Token GetToken() const final { return Token::Do; }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) final
    {
        return !afterEnd && parser.IsToken(Token::Loop) ? MakeNode<KV_LoopEndStmt>(parser, *this) : nullptr;
    }
};

class KV_DoJumpStmt final : public LoopHeadStmt {
public:
    bool Execute(CodeUnit&) override { return true; }
    // True with nothing emitted: the head needs no code, and the jump back from Loop lands where
    // the body begins.
    bool EmitReg(RegBuilder&) override { return true; }
    Token GetToken() const override { return Token::Do; }

    // loop = "Loop" [("While" | "Until") condition]
    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        if (afterEnd || !parser.IsToken(Token::Loop)) return nullptr;
        const std::optional<LoopTest> test = LoopTest::Parse(parser);
        return test ? MakeTestingStmt<KV_LoopEndStmt>(parser, *test, *this) : MakeNode<KV_LoopEndStmt>(parser, *this);
    }
};

} // namespace

// while = "While" condition
KV_Stmt* ParseWhileStmt(KV_Parse& parser)
{
    return MakeTestingStmt<KV_WhileJumpStmt>(parser, LoopTest(parser, Token::While));
}

// do = "Do" [("While" | "Until") condition]
KV_Stmt* ParseDoStmt(KV_Parse& parser)
{
    // With a test up here the head leaves the loop and Loop goes back unconditionally; without
    // one, Loop may bring its own test.
    const std::optional<LoopTest> test = LoopTest::Parse(parser);
    return test ? MakeTestingStmt<KV_CondDoJumpStmt>(parser, *test) : MakeNode<KV_DoJumpStmt>(parser);
}

} // namespace kvb
