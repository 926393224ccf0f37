// Seek, Get, Put, Lock and Unlock.
#include "engine/compiler/instructions/file_number.h"
#include "engine/compiler/nodes/op.h"
#include "engine/core/errors.h"
#include "engine/runtime/calls/operand_instr.h"
#include "engine/runtime/files/file_instructions.h"
#include "engine/runtime/files/stream_table.h"

namespace kvb {
namespace {

void WriteFileNumber(TextBuffer& out, const KV_Expr& number)
{
    if (SelectedDialect() != Dialect::Net) out.AppendChar(L'#');
    number.WriteSource(out);
}

KV_Expr* ParseFilePosition(KV_Parse& parser) { return ParseTypedExpr(parser, NormalizeTypeMask(KV_WIDEINT)); }

/// The operands of a statement that begins with a file number. They may all stand in parentheses.
class ChannelOperands {
public:
    explicit ChannelOperands(KV_Parse& parser) : parser_(parser), list_{ParseFileNumber(parser, false, parens_)} {}

    void Add(KV_Expr* operand) { list_.push_back(operand); }

    const ExprList& End()
    {
        if (parens_ == ParenState::Open) parser_.Expect(Token::ParenClose);
        return list_;
    }

private:
    KV_Parse& parser_;
    ParenState parens_ = ParenState::Undecided;
    ExprList list_;
};

class KV_SeekInstr final : public OperandInstr {
public:
    using OperandInstr::OperandInstr;

    Token GetToken() const override { return Token::Seek; }

    void WriteOperands(TextBuffer& out) const override
    {
        WriteFileNumber(out, *operands_.First());
        operands_.Last()->WriteSource(out.Append(L", "));
    }

private:
    void Act(CodeUnit& code) const override
    {
        const int64_t position = code.PopAsInt64OrInt32();
        KV_Stream* stream = code.PopAsStream();
        if (!stream) return;
        if (position < 1)
            RaiseError(Error::InvalidArgument);
        else
            stream->SetPosition(position);
    }
};

/// Positions the channel, and leaves the transfer to the variable, which takes the file number off the stack.
class KV_XfrInstr final : public KV_Instr {
public:
    KV_XfrInstr(Token keyword, ExprChildren operands, KV_Op* variable)
        : keyword_(keyword), operands_(operands), variable_(variable)
    {
    }

    Token GetToken() const override { return keyword_; }

    void WriteOperands(TextBuffer& out) const override
    {
        WriteFileNumber(out, *operands_.First());
        WriteNodeIfAny(HasRecordNumber() ? operands_.Last() : nullptr, out.Append(L", "));
        WriteNodeIfAny(variable_, out.Append(L", "));
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage != kTransferring) {
            if (!ChildListRun(operands_, code, entry)) return false;
            entry.stage = kTransferring;
            if (Position(code) && !variable_->Execute(code)) return false;
        }
        return Finish(code, entry);
    }

private:
    static constexpr int32_t kTransferring = INT32_MAX;

    bool HasRecordNumber() const { return operands_.Count() > 1; }

    bool Position(CodeUnit& code) const
    {
        const int32_t record = HasRecordNumber() ? code.PopAsInt32() : 0;
        const int32_t number = code.PopAsInt32();
        KV_Stream* stream = code.StopRequested() ? nullptr : GetOpenStream(code, number);
        if (!stream) return false;
        if (!stream->IsRandom() && stream->GetMode() != FileMode::Binary) return Failure(Error::WrongFileMode);
        if (HasRecordNumber() && !stream->SetPosition(record)) return Failure(Error::InvalidArgument);
        code.NewTempInt32(number);
        return true;
    }

    Token keyword_;
    ExprChildren operands_;
    KV_Op* variable_;
};

class KV_LockInstr final : public OperandInstr {
public:
    struct Bounds {
        bool first = false;
        bool last = false;
    };

    KV_LockInstr(KV_Parse& parser, const ExprList& operands, Bounds given, LockAction action)
        : OperandInstr(parser, operands), given_(given), action_(action)
    {
    }

    Token GetToken() const override { return action_ == LockAction::Lock ? Token::Lock : Token::Unlock; }

    void WriteOperands(TextBuffer& out) const override
    {
        WriteFileNumber(out, *operands_.First());
        if (given_.first || given_.last) out.AppendChar(L',');
        if (given_.first) operands_[1]->WriteSource(out.AppendChar(L' '));
        if (given_.last) operands_.Last()->WriteSource(out.Append(L" To "));
    }

private:
    void Act(CodeUnit& code) const override
    {
        const auto last = given_.last ? std::optional(code.PopAsInt64OrInt32()) : std::nullopt;
        const auto first = given_.first ? std::optional(code.PopAsInt64OrInt32()) : std::nullopt;
        if (KV_Stream* stream = code.PopAsStream()) stream->Lock(RecordRange::Between(first, last), action_);
    }

    Bounds given_;
    LockAction action_;
};

/// file number "," [ record number ] "," variable
KV_Instr* ParseTransfer(KV_Parse& parser, Token keyword, AssignKind use)
{
    ChannelOperands operands(parser);
    parser.Expect(Token::Comma);
    if (!parser.At(Token::Comma)) operands.Add(ParseTypedExpr(parser, KV_INT32));
    parser.Expect(Token::Comma);
    KV_Op* variable = ParseQualifiedTarget(parser, use);
    return MakeNode<KV_XfrInstr>(parser, keyword, ChildListCreate<KV_Expr>(parser, operands.End()), variable);
}

/// file number [ "," [ first ] [ "To" last ] ]
KV_Instr* ParseLocking(KV_Parse& parser, LockAction action)
{
    ChannelOperands operands(parser);
    KV_LockInstr::Bounds given;
    if (parser.IsToken(Token::Comma)) {
        given.first = !parser.At(Token::To) && !parser.AtEndOfStatement();
        if (given.first) operands.Add(ParseFilePosition(parser));
        given.last = parser.IsToken(Token::To);
        if (given.last) operands.Add(ParseFilePosition(parser));
    }
    return MakeNode<KV_LockInstr>(parser, parser, operands.End(), given, action);
}

} // namespace

/// "Seek" file number "," position
KV_Instr* ParseSeekInstr(KV_Parse& parser)
{
    ChannelOperands operands(parser);
    parser.Expect(Token::Comma);
    operands.Add(ParseFilePosition(parser));
    return MakeNode<KV_SeekInstr>(parser, parser, operands.End());
}

KV_Instr* ParseGetInstr(KV_Parse& parser) { return ParseTransfer(parser, Token::Get, AssignKind::Get); }
KV_Instr* ParsePutInstr(KV_Parse& parser) { return ParseTransfer(parser, Token::Put, AssignKind::Put); }
KV_Instr* ParseLockInstr(KV_Parse& parser) { return ParseLocking(parser, LockAction::Lock); }
KV_Instr* ParseUnlockInstr(KV_Parse& parser) { return ParseLocking(parser, LockAction::Unlock); }

} // namespace kvb
