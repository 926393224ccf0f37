// Print # and Write #.
#include "engine/compiler/instructions/file_number.h"
#include "engine/compiler/instructions/instr.h"
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/files/file_instructions.h"
#include "engine/runtime/files/print_text.h"

#include <algorithm>

namespace kvb {
namespace {

/// The channel is looked up for each text, because the code behind an item may have closed it.
void PrintToChannel(CodeUnit& code, KV_Value& number, std::wstring_view text)
{
    KV_Stream* stream = number.GetStream(code);
    if (!stream) return;
    if (stream->GetMode() == FileMode::Input || stream->IsRandom()) return RaiseError(Error::WrongFileMode);
    PrintToStream(code, *stream, text);
}

/// Writes each item as soon as it has been evaluated. The file number, the first operand, stays on the stack meanwhile.
class KV_PrintInstr : public KV_Instr {
public:
    KV_PrintInstr(PrintForm form, ExprChildren operands, bool endsLine)
        : form_(form), operands_(operands), endsLine_(endsLine)
    {
    }

    Token GetToken() const final { return form_ == PrintForm::Write ? Token::Write : Token::Print; }

    void WriteOperands(TextBuffer& out) const final
    {
        operands_.First()->WriteSource(out.AppendChar(L'#'));
        for (int i = kFirstItem; i < operands_.Count(); ++i)
            operands_[i]->WriteSource(out.Append(i == kFirstItem || form_ == PrintForm::Write ? L", " : L"; "));
        if (!endsLine_) out.AppendChar(L';');
    }

    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        if (!ChildListRunEach(operands_, code, entry)) return false;
        if (endsLine_) PrintToChannel(code, code.TopValue(), kFileLineEnd);
        code.PopValue();
        return Finish(code, entry);
    }

    bool StepItem(CodeUnit& code, RunEntry& entry) final
    {
        const int operand = entry.stage - 1;
        if (operand < kFirstItem) return true;
        TextBuffer text;
        AppendPrintItem(text, form_, operand == kFirstItem, &code.TopValue());
        code.PopValue();
        PrintToChannel(code, code.TopValue(), text.View());
        return true;
    }

    KV_Instr* MakeQuick(Parsing& parsing) override;

protected:
    static constexpr int kFirstItem = 1;

    PrintForm form_;
    ExprChildren operands_;
    bool endsLine_;
};

/// For operands that are all constants or plain variables: the whole line is one write.
class KV_QuickPrintInstr final : public KV_PrintInstr {
public:
    explicit KV_QuickPrintInstr(const KV_PrintInstr& original) : KV_PrintInstr(original) {}

    static bool CanRead(KV_Expr* operand)
    {
        const KV_Var* variable = operand->GetVar(false);
        return operand->GetConstValue() || (variable && !variable->AutoCreate());
    }

    bool Execute(CodeUnit& code) override
    {
        TextBuffer text;
        for (int i = kFirstItem; i < operands_.Count(); ++i)
            AppendPrintItem(text, form_, i == kFirstItem, &Read(code, i));
        if (endsLine_) text.Append(kFileLineEnd);
        PrintToChannel(code, Read(code, 0), text.View());
        return Done(code);
    }

    KV_Instr* MakeQuick(Parsing&) override { return this; }

private:
    KV_Value& Read(CodeUnit& code, int operand) const
    {
        KV_Value* constant = operands_[operand]->GetConstValue();
        return constant ? *constant : operands_[operand]->GetVar(false)->GetValue(code);
    }
};

KV_Instr* KV_PrintInstr::MakeQuick(Parsing& parsing)
{
    const bool quick = std::all_of(operands_.begin(), operands_.end(), KV_QuickPrintInstr::CanRead);
    return quick ? MakeNode<KV_QuickPrintInstr>(parsing, *this) : this;
}

KV_Expr* ParsePrintItem(KV_Parse& parser)
{
    KV_Expr* item = ParseRequiredExpr(parser);
    if (item->GetTypeMask().IsArray() || item->GetTypeMask().IsRecord()) RaiseError(Error::ExpectingSimpleExpression);
    return item;
}

/// "Print" file number [ "," item { ";" item } [ ";" ] ]
/// "Write" file number { "," item }
KV_Instr* ParsePrinting(KV_Parse& parser, PrintForm form)
{
    ParenState parens = ParenState::Undecided;
    ExprList operands{ParseFileNumber(parser, true, parens)};
    bool endsLine = true;
    for (Token separator = Token::Comma; parser.IsToken(separator);) {
        endsLine = separator != Token::Semi || !parser.AtEndOfStatement();
        if (!endsLine) break;
        operands.push_back(ParsePrintItem(parser));
        if (form == PrintForm::Print) separator = Token::Semi;
    }
    if (parens == ParenState::Open) parser.Expect(Token::ParenClose);
    if (!parser.AtEndOfStatement()) RaiseError(Error::ExpectingExpression);
    return MakeNode<KV_PrintInstr>(parser, form, ChildListCreate<KV_Expr>(parser, operands), endsLine);
}

} // namespace

KV_Instr* ParsePrintInstr(KV_Parse& parser) { return ParsePrinting(parser, PrintForm::Print); }
KV_Instr* ParseWriteInstr(KV_Parse& parser) { return ParsePrinting(parser, PrintForm::Write); }

} // namespace kvb
