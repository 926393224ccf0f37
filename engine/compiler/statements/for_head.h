// What For and For Each share: a loop variable, and a Next that hands the run back to the head.
#pragma once

#include "engine/compiler/parser.h"
#include "engine/compiler/statements/line_variable.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/compiler/statements/stmt.h"

namespace kvb {

/// A class derived from this has `void Repeat(CodeUnit&)`, which begins the next pass or leaves the loop, and calls
/// it from its Step in the stages that stage::IsHandedOver.
class ForHeadStmt : public KV_JumpStmt {
public:
    explicit ForHeadStmt(const LineVariable& variable) : variable_(variable) {}

    Token GetToken() const final { return Token::For; }
    Token GetExitToken() const final { return Token::For; }
    const KV_Var& Variable() const { return variable_.var; }

    /// The register code of the Next; a head that has none says so.
    bool EmitNext(RegBuilder&) const { return false; }

protected:
    /// Consumes "Next" and the variable after it, if the line has them.
    bool ParseNext(KV_Parse& parser, bool afterEnd) const;
    void Leave(CodeUnit& code) const { FrameOf(code).ContinueAfter(EndIndex()); }

    LineVariable variable_;
};

/// Knows the class of its head, so that a pass costs no further virtual call.
template <class Head>
class KV_NextEndStmt final : public KV_Stmt {
public:
    explicit KV_NextEndStmt(Head& head) : head_(head) {}

    Token GetToken() const override { return Token::Next; }
    void WriteSource(TextBuffer& out) const override { head_.Variable().WriteSource(out.Append(L"Next ")); }
    bool EmitReg(RegBuilder& builder) override { return head_.EmitNext(builder); }

    [[gnu::flatten]] bool Execute(CodeUnit& code) override
    {
        KV_UserBlockHelp& frame = FrameOf(code);
        const bool mayStop = code.ChecksStatements() || &frame.StatementAt(head_.Index()) != &head_;
        if (mayStop) return ExecuteFrom(code, RunEntry::kStart);

        frame.EnterStatement(head_.Index());
        head_.Repeat(code);
        return Done(code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        KV_UserBlockHelp& frame = FrameOf(code);
        frame.GotoStatement(head_.Index());
        if (entry.stage++ == RunEntry::kStart && PausesAt(*this, code)) return false;

        frame.EnterStatement(head_.Index());
        entry = {&frame.StatementAt(head_.Index()), stage::kFromBlock};
        return entry.object->Step(code, entry);
    }

private:
    Head& head_;
};

} // namespace kvb
