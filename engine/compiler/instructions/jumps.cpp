// The instructions that move the run elsewhere: GoTo, Exit, Return, End and Stop; On Error, Resume and Throw.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/instructions/on_error.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>
#include <ranges>

namespace kvb {
namespace {

void CheckLabel(const KV_Label* label)
{
    if (label && !label->IsDefined()) RaiseErrorEx(Error::GoToLabelNotDefined, label->GetName());
}

/// Whether a jump between the two statements passes a statement of a Try or Using block, which the frame's record of
/// the block must see: leaving one runs its Finally clause or lets go of what it holds.
bool PassesProtectedBlock(const KV_UserBlock& procedure, int from, int to)
{
    const KV_IdxsImp<KV_Stmt>& statements = procedure.Body()->Statements();
    for (int index = std::min(from, to); index <= std::max(from, to); ++index)
        if (statements[index]->GetTryDepth(Direction::Forward).has_value()) return true;
    return false;
}

/// With objects stay as they are.
bool DepartTo(KV_CodeImp& code, int target)
{
    KV_UserBlockHelp& frame = FrameOf(code);
    frame.Depart({target, frame.WithDepth(), {}});
    return Done(code);
}

class KV_GotoInstr final : public KV_Instr {
public:
    explicit KV_GotoInstr(const KV_Label& label) : label_(label) {}

    bool Execute(KV_CodeImp& code) override { return DepartTo(code, label_.Index()); }
    /// Leaves every block as it is, as the nodes do, but for a Try or Using block, which the nodes leave. A jump to
    /// its own statement is left to the nodes, for only a jump to an earlier one lets the host in.
    bool EmitReg(RegBuilder& builder) override
    {
        const int from = builder.CurrentStatement();
        if (!label_.IsDefined() || label_.Index() == from ||
            PassesProtectedBlock(builder.Procedure(), from, label_.Index()))
            return false;
        builder.JumpTo(label_.Index());
        return true;
    }
    void CheckLabels() override { CheckLabel(&label_); }
    Token GetToken() const override { return Token::GoTo; }
    void WriteOperands(TextBuffer& out) const override { label_.WriteSource(out); }

private:
    const KV_Label& label_;
};

class KV_ExitInstr : public KV_Instr {
public:
    explicit KV_ExitInstr(Token what) : what_(what) {}

    Token GetToken() const final { return Token::Exit; }
    void WriteOperands(TextBuffer& out) const final { out.Append(GetTokenText(what_)); }

private:
    Token what_;
};

/// Exit Sub, Function or Property.
class KV_BlockExitInstr final : public KV_ExitInstr {
public:
    using KV_ExitInstr::KV_ExitInstr;

    bool Execute(KV_CodeImp& code) override
    {
        FrameOf(code).ClearError();
        return DepartTo(code, FrameOf(code).LastIndex());
    }
    /// Goes to the End line as the nodes do, which lets go of what the procedure's blocks hold; not out of a Try or
    /// Using block, whose record must see it leave.
    bool EmitReg(RegBuilder& builder) override
    {
        if (PassesProtectedBlock(builder.Procedure(), builder.CurrentStatement(), builder.Procedure().LastIndex()))
            return false;
        builder.ExitProcedure();
        return true;
    }
};

/// Exit Do, For, While or Try.
class KV_JumpExitInstr final : public KV_ExitInstr {
public:
    /// `blocks` are those that are left, innermost first: the last is the one that is named.
    explicit KV_JumpExitInstr(std::span<KV_JumpStmt* const> blocks)
        : KV_ExitInstr(blocks.back()->GetExitToken()), blocks_(blocks),
          withCount_(std::ranges::count(blocks, Token::With, &KV_::GetToken))
    {
    }

    bool Execute(KV_CodeImp& code) override
    {
        KV_UserBlockHelp& frame = FrameOf(code);
        frame.Depart({blocks_.back()->ExitIndex(), std::max(frame.WithDepth() - withCount_, 0), blocks_});
        return Done(code);
    }
    bool EmitReg(RegBuilder& builder) override
    {
        for (const KV_JumpStmt* block : blocks_)
            if (!block->EmitAbandon(builder)) return false;
        builder.JumpTo(blocks_.back()->ExitIndex());
        return true;
    }

private:
    std::span<KV_JumpStmt* const> blocks_;
    int withCount_;
};

class KV_AllExitInstr final : public KV_ExitInstr {
public:
    KV_AllExitInstr() : KV_ExitInstr(Token::All) {}

    bool Execute(KV_CodeImp& code) override
    {
        code.CodeImpCommand(RunCommand::End);
        return false;
    }
};

class KV_EndInstr final : public KV_Instr {
public:
    bool Execute(KV_CodeImp& code) override
    {
        code.CodeImpCommand(RunCommand::EndMacro);
        return false;
    }

    Token GetToken() const override { return Token::End; }
    void WriteOperands(TextBuffer&) const override {}
};

class KV_StopInstr final : public KV_Instr {
public:
    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        if (entry.stage++ == RunEntry::kStart) code.CodeImpCommand(RunCommand::Stop);
        return Done(code);
    }

    Token GetToken() const override { return Token::Stop; }
    void WriteOperands(TextBuffer&) const override {}
};

class KV_ReturnInstr final : public KV_Instr {
public:
    explicit KV_ReturnInstr(KV_Expr& result) : result_(result) {}

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        if (!RunAt(RunEntry::kStart, result_, code, entry)) return false;

        KV_UserBlockHelp& frame = FrameOf(code);
        code.TopValue().CopyTo(ValueOf(*frame.Procedure().GetResultVar(), code));
        code.PopValue();
        if (!code.StopRequested()) {
            frame.SetErrorHandler(nullptr);
            DepartTo(code, frame.LastIndex());
        }
        return Finish(code, entry);
    }

    Token GetToken() const override { return Token::Return; }
    void WriteOperands(TextBuffer& out) const override { result_.WriteSource(out); }

private:
    KV_Expr& result_;
};

class KV_GotoOnerrorInstr final : public KV_OnerrorInstr {
public:
    /// No label stands for GoTo 0.
    explicit KV_GotoOnerrorInstr(const KV_Label* label) : label_(label) {}

    const KV_Label* GetLabel() const override { return label_; }
    void CheckLabels() override { CheckLabel(label_); }

    bool Execute(KV_CodeImp& code) override
    {
        FrameOf(code).SetErrorHandler(label_ ? this : nullptr);
        return true;
    }

    /// A handler at a label, or none, is set by the node.
    bool EmitReg(RegBuilder&) override { return false; }
    void WriteOperands(TextBuffer& out) const override
    {
        out.Append(L"Error Goto ").Append(label_ ? label_->GetName() : L"0");
    }

private:
    const KV_Label* label_;
};

class KV_ResumeGotoInstr final : public KV_Instr {
public:
    /// No label stands for Resume Next.
    explicit KV_ResumeGotoInstr(const KV_Label* label) : label_(label) {}

    bool Execute(KV_CodeImp& code) override
    {
        KV_UserBlockHelp& frame = FrameOf(code);
        if (!frame.IsHandlingError()) return Failure(Error::ResumeOutsideHandler);

        const Departure departure = label_ ? Departure{label_->Index(), 0, {}} //
                                           : Departure{frame.ResumeIndex(), frame.WithDepth(), {}};
        frame.ClearError();
        frame.Depart(departure);
        return Done(code);
    }

    void CheckLabels() override { CheckLabel(label_); }
    Token GetToken() const override { return Token::Resume; }
    void WriteOperands(TextBuffer& out) const override { out.Append(label_ ? label_->GetName() : L"Next"); }

private:
    const KV_Label* label_;
};

class KV_ThrowInstr final : public KV_Instr {
public:
    /// Without an exception, the one that has been caught is thrown again.
    explicit KV_ThrowInstr(KV_Expr* exception) : exception_(exception) {}

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        if (!exception_) {
            if (!FrameOf(code).RethrowCaught()) RaiseError(Error::InvalidInstruction);
            return Finish(code, entry);
        }
        if (!RunAt(RunEntry::kStart, *exception_, code, entry)) return false;
        const ComPtr<_Box> exception = code.PopAsBox();
        exception ? NetRaiseError(exception.Get()) : RaiseError(Error::InvalidInstruction);
        return Finish(code, entry);
    }

    Token GetToken() const override { return Token::Throw; }
    void WriteOperands(TextBuffer& out) const override { WriteNodeIfAny(exception_, out); }

private:
    KV_Expr* exception_;
};

} // namespace

KV_Instr* ParseGotoInstr(KV_Parse& parser) { return MakeNode<KV_GotoInstr>(parser, FindOrCreateLabel(parser)); }

// exit = "Exit" ("All" | the procedure's keyword | the keyword of an open Do, For, While or Try)
KV_Instr* ParseExitInstr(KV_Parse& parser)
{
    const auto outwards = std::views::reverse(parser.Body().openBlocks);
    const KV_UserBlock& procedure = *parser.Body().procedure;
    const Token procedureWord = procedure.IsProperty() ? Token::Property : procedure.GetToken();

    std::vector<Token> words{Token::All, procedureWord};
    for (const KV_JumpStmt* block : outwards) {
        const Token word = block->GetExitToken();
        if (word != Token::no && std::ranges::find(words, word) == words.end()) words.push_back(word);
    }

    const Token word = parser.ExpectOneOf(words);
    if (word == Token::All || word == Token::no) return MakeNode<KV_AllExitInstr>(parser);
    if (word == procedureWord) return MakeNode<KV_BlockExitInstr>(parser, word);

    const auto named = std::ranges::find(outwards, word, &KV_JumpStmt::GetExitToken);
    const std::vector<KV_JumpStmt*> left(outwards.begin(), std::next(named));
    return MakeNode<KV_JumpExitInstr>(parser, parser.Pool().CopyArray<KV_JumpStmt*>(left));
}

// return = "Return" expression
KV_Instr* ParseReturnInstr(KV_Parse& parser)
{
    const TypeMask type = parser.Body().procedure->GetTypeMask();
    if (type.IsNone()) RaiseError(Error::InvalidInstruction);
    return MakeNode<KV_ReturnInstr>(parser, *ParseTypedExpr(parser, type));
}

KV_Instr* ParseEndInstr(KV_Parse& parser) { return MakeNode<KV_EndInstr>(parser); }

KV_Instr* ParseStopInstr(KV_Parse& parser) { return MakeNode<KV_StopInstr>(parser); }

bool KV_OnerrorInstr::Execute(KV_CodeImp& code)
{
    FrameOf(code).SetErrorHandler(this);
    return true;
}

bool KV_OnerrorInstr::EmitReg(RegBuilder& builder)
{
    builder.ResumeNextOnError();
    return true;
}

void KV_OnerrorInstr::WriteOperands(TextBuffer& out) const { out.Append(L"Error Resume Next"); }

// on error = "On" "Error" ("Resume" "Next" | "GoTo" ("0" | label))
KV_Instr* ParseOnErrorInstr(KV_Parse& parser)
{
    parser.Expect(Token::Error);
    if (parser.IsToken(Token::Resume)) {
        parser.Expect(Token::Next);
        return MakeNode<KV_OnerrorInstr>(parser);
    }
    parser.Expect(Token::GoTo);
    const bool isOff = parser.TokenText() == L"0" && parser.IsToken(Token::litNumber);
    return MakeNode<KV_GotoOnerrorInstr>(parser, isOff ? nullptr : &FindOrCreateLabel(parser));
}

// resume = "Resume" ("Next" | label)
KV_Instr* ParseResumeInstr(KV_Parse& parser)
{
    return MakeNode<KV_ResumeGotoInstr>(parser, parser.IsToken(Token::Next) ? nullptr : &FindOrCreateLabel(parser));
}

// throw = "Throw" [expression], which only a Catch clause may leave out
KV_Instr* ParseThrowInstr(KV_Parse& parser)
{
    const auto outwards = std::views::reverse(parser.Body().openBlocks);
    const auto clause = std::ranges::find(outwards, Token::Try, &KV_JumpStmt::GetExitToken);
    const bool rethrows =
        clause != outwards.end() && (*clause)->GetToken() == Token::Catch && parser.AtEndOfStatement();
    return MakeNode<KV_ThrowInstr>(parser, rethrows ? nullptr : ParseRequiredExpr(parser));
}

} // namespace kvb
