// Select Case, Case and End Select. While the Case lines are searched, the selector lies on top of the value stack.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instr.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/registry.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/clause.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"

namespace kvb {
namespace {

/// One comparison with the selector. A range is two of them.
struct KV_Case {
    enum class Role { Alone, RangeStart, RangeEnd };

    KV_Expr* value;
    // The selector is the left operand: `Case Is > 5` asks whether the selector is greater than 5.
    DyadicOp comparison;
    Role role;
};

class KV_CaseJumpStmt final : public ClauseStmt {
public:
    /// Case Else has no cases.
    KV_CaseJumpStmt(std::span<const KV_Case> cases, KV_Instr* inlineInstr) : cases_(cases), inline_(inlineInstr) {}

    static KV_Stmt* Parse(KV_Parse& parser);

    Token GetToken() const override { return Token::Case; }
    void WriteSource(TextBuffer& out) const override;

    void CheckLabels() override
    {
        if (inline_) inline_->CheckLabels();
    }

    bool EmitReg(RegBuilder& builder) override
    {
        std::vector<RegBuilder::CaseTest> tests;
        for (const KV_Case& test : cases_)
            tests.push_back({test.value, test.comparison, test.role == KV_Case::Role::RangeStart,
                             test.role == KV_Case::Role::RangeEnd});
        return builder.CaseLine(JumpIndex(), EndIndex(), tests, inline_);
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        if (!afterEnd) return Parse(parser);
        return parser.IsToken(Token::Select) ? MakeNode<KV_EndStmt>(parser, Token::Select) : nullptr;
    }

private:
    Verdict Decide(CodeUnit& code, RunEntry& entry) override;
    Verdict Accept(CodeUnit& code, RunEntry& entry);
    // `Accept` pops the selector when a clause takes it; this does it when none has, so that it
    // leaves the stack once either way.
    void OnNoClauseAccepted(CodeUnit& code) override { code.PopValue(); }

    // A range takes two neighbouring entries, start before end; `Decide` and `WriteSource` rely on
    // that.
    std::span<const KV_Case> cases_;
    KV_Instr* inline_;
};

// Stage 2n starts the value of case n, and stage 2n + 1 compares it.
ClauseStmt::Verdict KV_CaseJumpStmt::Decide(CodeUnit& code, RunEntry& entry)
{
    if (cases_.empty()) return Accept(code, entry);
    if (stage::IsHandedOver(entry.stage)) entry.stage = RunEntry::kStart;

    // The stage gives the case to go on with after a wait: 4 and 5 both lead to n = 2.
    for (size_t n = entry.stage / 2; n < cases_.size(); entry.stage = 2 * ++n) {
        const KV_Case& test = cases_[n];
        if (!RunAt(2 * n, *test.value, code, entry)) return Verdict::Waiting;

        const bool holds = code.Values().FromTop(1).Compare(code, test.comparison, code.TopValue(), true);
        // Done before the check for a stop, so that the selector is on top again whichever way the
        // code goes on.
        code.PopValue();
        if (code.StopRequested()) {
            // The result of a comparison that stopped the unit counts for nothing, so the clause
            // neither accepts nor declines.
            entry.stage = RunEntry::kFinished;
            return Verdict::Waiting;
        }
        if (test.role != KV_Case::Role::RangeStart) {
            if (holds) return Accept(code, entry);
        } else if (!holds) {
            // Skips the end of a range whose start has failed, without evaluating it. For `Case 3
            // To 7, 9` and selector 1, 1 >= 3 fails at n = 0; this makes n 1 and the loop makes it
            // 2, the 9. Selector 5 passes the start, goes on to n = 1 and is accepted by 5 <= 7.
            ++n;
        }
    }
    return Verdict::Declined;
}

ClauseStmt::Verdict KV_CaseJumpStmt::Accept(CodeUnit& code, RunEntry& entry)
{
    code.PopValue();
    // Set before the inline instructions run, so that if these do not finish, the entry no longer
    // stands at a case to be tested.
    entry.stage = RunEntry::kFinished;
    return !inline_ || inline_->Execute(code) ? Verdict::Accepted : Verdict::Waiting;
}

void KV_CaseJumpStmt::WriteSource(TextBuffer& out) const
{
    out.Append(cases_.empty() ? L"Case Else" : L"Case ");
    for (const KV_Case& test : cases_) {
        if (&test != cases_.data()) out.Append(test.role == KV_Case::Role::RangeEnd ? L" To " : L", ");
        // An equality is written without Is, so `Case Is = 5` comes out as `Case 5`. The two
        // comparisons of a range are implied by its To.
        if (test.role == KV_Case::Role::Alone && test.comparison != KV_OPNUM_EQ) {
            out.Append(L"Is ").Append(GetTokenText(GetDyadicOperator(test.comparison).token)).AppendChar(L' ');
        }
        test.value->WriteSource(out);
    }
    if (inline_) inline_->WriteSource(out.Append(L": "));
}

std::optional<DyadicOp> ParseCaseComparison(KV_Parse& parser)
{
    const DyadicDescriptor* op = GetKeywordRegistry().FindDyadicOp(parser.Language(), parser.CurrentToken());
    const bool isComparison = op && IsComparison(op->number);
    // Parsing goes on after the error: the wrong token is skipped, and the nullopt makes
    // `ParseCase` read the rest as a case without Is.
    if (!isComparison) RaiseError(Error::ExpectingComparison);
    parser.NextToken();
    return isComparison ? std::optional(op->number) : std::nullopt;
}

// case = "Is" comparison expression | expression ["To" expression]
void ParseCase(KV_Parse& parser, std::vector<KV_Case>& cases)
{
    const std::optional<DyadicOp> comparison = parser.IsToken(Token::Is) ? ParseCaseComparison(parser) : std::nullopt;
    KV_Expr* value = ParseRequiredExpr(parser);
    if (!comparison && parser.IsToken(Token::To)) {
        cases.push_back({value, KV_OPNUM_GE, KV_Case::Role::RangeStart});
        cases.push_back({ParseRequiredExpr(parser), KV_OPNUM_LE, KV_Case::Role::RangeEnd});
    } else {
        cases.push_back({value, comparison.value_or(KV_OPNUM_EQ), KV_Case::Role::Alone});
    }
}

// case line = "Case" ("Else" | case {"," case}) [":" instructions]
KV_Stmt* KV_CaseJumpStmt::Parse(KV_Parse& parser)
{
    if (!parser.IsToken(Token::Case)) return nullptr;

    std::vector<KV_Case> cases;
    if (!parser.IsToken(Token::Else)) {
        do ParseCase(parser, cases);
        while (parser.IsToken(Token::Comma));
    }
    KV_Instr* inlineInstr = parser.IsToken(Token::Colon) ? ParseInstructionList(parser) : nullptr;
    // The vector ends with this call, so the node gets a copy from the parser's pool.
    return MakeNode<KV_CaseJumpStmt>(parser, parser.Pool().CopyArray<KV_Case>(cases), inlineInstr);
}

/// A clause that evaluates the selector and always declines.
class KV_SelectJumpStmt final : public ClauseStmt {
public:
    explicit KV_SelectJumpStmt(KV_Expr& selector) : selector_(selector) {}

    bool Execute(CodeUnit& code) override { return ExecuteFrom(code, RunEntry::kStart); }
    Token GetToken() const override { return Token::Select; }
    bool EmitReg(RegBuilder& builder) override { return builder.BeginSelect(selector_, JumpIndex(), EndIndex()); }
    void WriteSource(TextBuffer& out) const override { selector_.WriteSource(out.Append(L"Select Case ")); }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        // This statement is continued by the first Case, so an End here means that the block has
        // none.
        if (afterEnd) return Failure<KV_Stmt*>(Error::UnexpectedEnd);
        if (KV_Stmt* firstCase = KV_CaseJumpStmt::Parse(parser)) return firstCase;
        // Empty lines and Rem comments may stand before the first Case; anything else is an error.
        if (!parser.AtEndOfStatement() && !parser.At(Token::Rem)) RaiseError(Error::ExpectingCase);
        return nullptr;
    }

private:
    Verdict Decide(CodeUnit& code, RunEntry& entry) override
    {
        // Declining passes control to the first Case line with the selector's value left on the
        // stack.
        return RunAt(RunEntry::kStart, selector_, code, entry) ? Verdict::Declined : Verdict::Waiting;
    }

    KV_Expr& selector_;
};

} // namespace

// select = "Select" "Case" expression
KV_Stmt* ParseSelectStmt(KV_Parse& parser)
{
    parser.Expect(Token::Case);
    return MakeNode<KV_SelectJumpStmt>(parser, *ParseRequiredExpr(parser));
}

} // namespace kvb
