// The instructions of one line: lists separated by ":", the single-line If, and Rem.
#include "engine/compiler/instructions/instr.h"

#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/registry.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/declarations/module/block.h"

namespace kvb {
namespace {

// Made only for two or more instructions; a single one stands in the tree without this wrapper.
// Its progress is kept in the run entry, not in the node.
class KV_MultiInstr final : public KV_Instr {
public:
    explicit KV_MultiInstr(KV_IdxsImp<KV_Instr> children) : children_(children) {}

    /// The stage counts the children that have been started. A jump ends the list.
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        const KV_UserBlockHelp& frame = FrameOf(code);
        while (entry.stage < children_.Count() && !frame.HasJumped()) {
            // The stage moves on before the child runs. If the second of three children answers
            // false, the stage is already 2, so a later Step goes on with the third and does not
            // repeat the second.
            if (!children_[entry.stage++]->Execute(code)) return false;
        }
        return Finish(code, entry);
    }

    void CheckLabels() override
    {
        for (KV_Instr* child : children_) child->CheckLabels();
    }

    bool EmitReg(RegBuilder& builder) override
    {
        // One child that cannot be emitted makes the whole list answer false, although the
        // children before it have already been given to the builder.
        for (KV_Instr* child : children_)
            if (!child->EmitReg(builder)) return false;
        return true;
    }

    // A list has no keyword; the inherited version would write a name and a blank before the first
    // child.
    void WriteKeyword(TextBuffer&) const override {}
    void WriteOperands(TextBuffer& out) const override { children_.WriteChildren(out, L" : "); }

private:
    KV_IdxsImp<KV_Instr> children_;
};

// The text is kept only to be written back. Running and emitting do nothing and succeed.
class KV_RemInstr final : public KV_Instr {
public:
    explicit KV_RemInstr(const KV_Text* text) : text_(text) {}

    bool Execute(CodeUnit&) override { return true; }
    bool EmitReg(RegBuilder&) override { return true; }
    Token GetToken() const override { return Token::Rem; }
    void WriteOperands(TextBuffer& out) const override { WriteNodeIfAny(text_, out); }

private:
    const KV_Text* text_;
};

// The condition is held twice: as a formula, which Execute tries first, and as a node, for when
// the formula gives no answer. Either part may be null, and choosing a null part simply completes
// the instruction.
class KV_IfInstr : public KV_Instr {
public:
    KV_IfInstr(KV_Parse& parser, KV_Expr& condition, KV_Instr* thenPart, KV_Instr* elsePart)
        : condition_(condition), formula_(condition.GetFormula(parser)), then_(thenPart), else_(elsePart)
    {
    }

    bool Execute(CodeUnit& code) final
    {
        const std::optional<bool> truth = formula_.Test(code);
        return truth ? ExecutePart(code, *truth) : ExecuteByNodes(code);
    }

    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        const std::optional<bool> truth = StepCondition(condition_, code, entry);
        if (!truth) return false;
        // Set before the part runs, because the If has nothing left to do once a part is chosen:
        // the part's answer is returned as its own.
        entry.stage = RunEntry::kFinished;
        return ExecutePart(code, *truth);
    }

    void CheckLabels() final
    {
        if (then_) then_->CheckLabels();
        if (else_) else_->CheckLabels();
    }

    bool EmitReg(RegBuilder& builder) final
    {
        const int toElse = builder.JumpAhead(&condition_);
        // Read after the condition has been emitted, so that what the condition did counts for
        // both parts.
        const int effectsBefore = builder.EffectsInStatement();
        // Each part lets go of the texts that its calls handed back before the parts meet, where the other part
        // has held none.
        if (toElse < 0 || (then_ && (!then_->EmitReg(builder) || !builder.PopHeldTexts()))) return false;
        const int effectsOfThen = builder.EffectsInStatement();
        const int toEnd = else_ ? builder.JumpAhead(nullptr) : -1;
        // Must follow the jump to the end. Landing before it would send a false condition into
        // that jump and past the Else part.
        builder.Land(toElse);
        // What the Then part did has not happened where the Else part runs.
        builder.SetEffectsInStatement(effectsBefore);
        if (else_ && (!else_->EmitReg(builder) || !builder.PopHeldTexts())) return false;
        // Either part may have run, so the larger count holds from here on. With 1 before, 3 after
        // Then and 2 after Else, the result is 3.
        builder.SetEffectsInStatement(std::max(effectsOfThen, builder.EffectsInStatement()));
        builder.Land(toEnd);
        return true;
    }

    Token GetToken() const final { return Token::If; }

    void WriteOperands(TextBuffer& out) const final
    {
        condition_.WriteSource(out);
        out.Append(L" Then");
        if (then_) then_->WriteSource(out.AppendChar(L' '));
        if (else_) else_->WriteSource(out.Append(L" Else "));
        if (!then_ && !else_) out.Append(L" :"); // or it would read as a block If
    }

protected:
    virtual bool ExecuteByNodes(CodeUnit& code) { return ExecuteFrom(code, RunEntry::kStart); }

    bool ExecutePart(CodeUnit& code, bool truth) const
    {
        KV_Instr* part = truth ? then_ : else_;
        return part ? part->Execute(code) : Done(code);
    }

    KV_Expr& condition_;

private:
    Formula formula_;
    KV_Instr* then_;
    KV_Instr* else_;
};

/// For a condition that cannot suspend.
class KV_QuickIfInstr final : public KV_IfInstr {
public:
    using KV_IfInstr::KV_IfInstr;

private:
    bool ExecuteByNodes(CodeUnit& code) override
    {
        const bool truth = condition_.EvalBool(code);
        // A condition that failed or raised a request leaves no usable truth value, so neither
        // part may run.
        return !code.StopRequested() && ExecutePart(code, truth);
    }
};

/// A word that the macro has declared is no keyword, whereas the name of a built-in may be one too.
bool MayBeKeyword(const KV_* name)
{
    if (!name) return true;
    // The kind is tested first because the cast is valid only for a procedure. A declared
    // variable, or a procedure that is not built in, therefore hides a keyword of the same
    // spelling.
    return name->GetSymbolKind() == SymbolKind::Procedure &&
           static_cast<const KV_Block*>(name)->GetCallForm() != CallForm::NotBuiltin;
}

KV_Instr* ParseInstruction(KV_Parse& parser)
{
    KV_* name = parser.LookupIdentifier();
    const Token word = parser.CurrentToken();
    if (MayBeKeyword(name) && !parser.Code().IsTokenBlocked(word)) {
        // The keyword is passed over only once a parse function has been found. Otherwise the
        // parser still stands on the word, where ParseImplicitInstruction needs it.
        if (const InstrParser parse = GetKeywordRegistry().FindStatement(parser.Language(), word)) {
            parser.NextToken();
            return parse(parser);
        }
    }
    return ParseImplicitInstruction(parser, name);
}

} // namespace

void KV_Instr::WriteKeyword(TextBuffer& out) const { out.Append(GetName()).AppendChar(L' '); }

// instructions = [instruction] {":" [instruction]}
KV_Instr* ParseInstructionList(KV_Parse& parser)
{
    // Lists nest through the single-line If, whose parts are lists again, so the guard is taken on
    // each level.
    NestingGuard guard(parser);
    if (!guard) return nullptr;

    std::vector<KV_Instr*> instructions;
    do {
        // In a do-while, continue goes to the test for a colon, so empty places are skipped: "a :
        // : b" yields two instructions.
        if (parser.AtEndOfStatement()) continue;
        if (KV_Instr* instruction = ParseInstruction(parser)) {
            instructions.push_back(instruction->MakeQuick(*parser.GetParsing()));
        }
    } while (parser.IsToken(Token::Colon));

    if (instructions.size() <= 1) return instructions.empty() ? nullptr : instructions.front();
    return MakeNode<KV_MultiInstr>(parser, ChildListCreate<KV_Instr>(parser, instructions));
}

KV_Instr* ParseRemInstr(KV_Parse& parser)
{
    // The text must be taken before the parser skips it.
    const KV_Text* text = parser.RestOfLineText();
    parser.SkipToEndOfLine();
    return MakeNode<KV_RemInstr>(parser, text);
}

KV_Expr& ParseIfCondition(KV_Parse& parser)
{
    KV_Expr& condition = *ParseTypedExpr(parser, KV_BOOL);
    parser.Expect(Token::Then);
    return condition;
}

KV_Instr* ParseIfInstr(KV_Parse& parser)
{
    KV_Expr& condition = ParseIfCondition(parser);
    // A Then with nothing but a comment after it opens a block If, which is no instruction within
    // a line. "Then :" passes, and yields an If without parts.
    if (parser.At(Token::no) || parser.At(Token::Comment)) RaiseError(Error::InvalidInstruction);
    return ParseSingleLineIf(parser, condition);
}

// parts = instructions ["Else" instructions]
KV_Instr* ParseSingleLineIf(KV_Parse& parser, KV_Expr& condition)
{
    // The list stops at an Else, as that is no colon. In "If a Then If b Then x Else y" the inner
    // If is parsed first and takes the Else.
    KV_Instr* thenPart = ParseInstructionList(parser);
    KV_Instr* elsePart = parser.IsToken(Token::Else) ? ParseInstructionList(parser) : nullptr;
    if (condition.IsQuick()) return MakeNode<KV_QuickIfInstr>(parser, parser, condition, thenPart, elsePart);
    return MakeNode<KV_IfInstr>(parser, parser, condition, thenPart, elsePart);
}

} // namespace kvb
