// Open, Close and Name.
#include "engine/compiler/instructions/file_number.h"
#include "engine/core/errors.h"
#include "engine/runtime/calls/operand_instr.h"
#include "engine/runtime/files/file_instructions.h"
#include "engine/runtime/files/stream_table.h"

namespace kvb {
namespace {

constexpr struct {
    Token word;
    FileMode mode;
} kModeWords[] = {{Token::Input, FileMode::Input},
                  {Token::Output, FileMode::Output},
                  {Token::Append, FileMode::Append},
                  {Token::Binary, FileMode::Binary},
                  {Token::Random, FileMode::Random}};

const wchar_t* AccessWords(bool read, bool write) { return read && write ? L"Read Write" : read ? L"Read" : L"Write"; }

class KV_OpenInstr final : public OperandInstr {
public:
    KV_OpenInstr(KV_Parse& parser, const ExprList& operands, const OpenOptions& options)
        : OperandInstr(parser, operands), options_(options)
    {
    }

    Token GetToken() const override { return Token::Open; }

    void WriteOperands(TextBuffer& out) const override
    {
        operands_[kName]->WriteSource(out);
        for (const auto& [word, mode] : kModeWords)
            if (mode == options_.mode) out.Append(L" For ").Append(GetTokenText(word));
        if (const FileAccess access = options_.access; access != FileAccess::Default)
            out.Append(L" Access ").Append(AccessWords(access != FileAccess::Write, access != FileAccess::Read));
        if (const FileLock lock = options_.lock; lock == FileLock::Shared)
            out.Append(L" Shared");
        else if (lock != FileLock::None)
            out.Append(L" Lock ").Append(AccessWords(lock != FileLock::Write, lock != FileLock::Read));
        operands_[kNumber]->WriteSource(out.Append(L" As "));
        if (HasLength()) operands_[kLength]->WriteSource(out.Append(L" Len = "));
    }

private:
    enum { kName, kNumber, kLength };

    bool HasLength() const { return operands_.Count() > kLength; }

    void Act(CodeUnit& code) const override
    {
        OpenOptions options = options_;
        if (HasLength()) options.recordLength = code.PopAsInt16();
        const int32_t number = code.PopAsInt32();
        const OwnedWString name = code.PopAsOwnedWString(TextMode::Locale);
        if (!code.StopRequested()) OpenStream(code, number, name.c_str(), options);
    }

    OpenOptions options_;
};

class KV_CloseInstr final : public KV_Instr {
public:
    explicit KV_CloseInstr(ExprChildren numbers) : numbers_(numbers) {}

    Token GetToken() const override { return Token::Close; }
    void WriteOperands(TextBuffer& out) const override { numbers_.WriteChildren(out, L", "); }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (numbers_.IsEmpty())
            CloseInstanceStreams(code);
        else if (!ChildListRunEach(numbers_, code, entry))
            return false;
        return Finish(code, entry);
    }

    bool StepItem(CodeUnit& code, RunEntry&) override
    {
        const int32_t number = code.PopAsInt32();
        if (!code.StopRequested()) CloseStream(code, number);
        return true;
    }

private:
    ExprChildren numbers_;
};

class KV_NameInstr final : public OperandInstr {
public:
    using OperandInstr::OperandInstr;

    Token GetToken() const override { return Token::Name; }
    void WriteOperands(TextBuffer& out) const override { operands_.WriteChildren(out, L" As "); }

private:
    void Act(CodeUnit& code) const override
    {
        const OwnedWString newName = code.PopAsOwnedWString(TextMode::Locale);
        const OwnedWString oldName = code.PopAsOwnedWString(TextMode::Locale);
        if (!code.StopRequested()) RenameFile(oldName.c_str(), newName.c_str());
    }
};

FileMode ParseFileMode(KV_Parse& parser)
{
    for (const auto& [word, mode] : kModeWords)
        if (parser.IsToken(word)) return mode;
    RaiseError(Error::ExpectingFileMode);
    return FileMode::Input;
}

/// "Read" [ "Write" ] | "Write", as a `FileAccess` or a `FileLock`.
template <class Choice>
Choice ParseReadWrite(KV_Parse& parser)
{
    const bool read = parser.IsToken(Token::Read);
    const bool write = parser.IsToken(Token::Write);
    if (!read && !write) RaiseError(Error::ExpectingReadOrWrite);
    return read && write ? Choice::ReadWrite : read ? Choice::Read : Choice::Write;
}

} // namespace

/// "Open" name "For" mode [ "Access" access ] [ "Shared" | "Lock" access ] "As" file number [ "Len" "=" length ]
KV_Instr* ParseOpenInstr(KV_Parse& parser)
{
    ExprList operands{ParseTypedExpr(parser, KV_STR)};
    parser.Expect(Token::For);
    OpenOptions options{ParseFileMode(parser)};
    const bool isRandom = options.mode == FileMode::Random;
    if ((isRandom || options.mode == FileMode::Binary) && parser.IsToken(Token::Access))
        options.access = ParseReadWrite<FileAccess>(parser);
    if (parser.IsToken(Token::Shared))
        options.lock = FileLock::Shared;
    else if (parser.IsToken(Token::Lock))
        options.lock = ParseReadWrite<FileLock>(parser);

    parser.Expect(Token::As);
    ParenState parens = ParenState::Settled;
    operands.push_back(ParseFileNumber(parser, false, parens));
    if (isRandom ? parser.Expect(Token::Len) : parser.IsToken(Token::Len)) {
        parser.Expect(Token::CmpEq);
        operands.push_back(ParseTypedExpr(parser, KV_INT16));
    }
    return MakeNode<KV_OpenInstr>(parser, parser, operands, options);
}

/// "Close" [ file number { "," file number } ]
KV_Instr* ParseCloseInstr(KV_Parse& parser)
{
    ExprList numbers;
    if (!parser.AtEndOfStatement()) {
        ParenState parens = ParenState::Undecided, settled = ParenState::Settled;
        numbers.push_back(ParseFileNumber(parser, false, parens));
        while (parser.IsToken(Token::Comma)) numbers.push_back(ParseFileNumber(parser, false, settled));
        if (parens == ParenState::Open) parser.Expect(Token::ParenClose);
    }
    return MakeNode<KV_CloseInstr>(parser, ChildListCreate<KV_Expr>(parser, numbers));
}

/// "Name" old name "As" new name
KV_Instr* ParseNameInstr(KV_Parse& parser)
{
    ExprList names{ParseTypedExpr(parser, KV_STR)};
    parser.Expect(Token::As);
    names.push_back(ParseTypedExpr(parser, KV_STR));
    return MakeNode<KV_NameInstr>(parser, parser, names);
}

} // namespace kvb
