// Input #, Line Input #, Debug.Print, Debug.Clear and Dialog.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/file_number.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/debug_print.h"
#include "engine/core/errors.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_readers.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/runtime/dialogs/user_dialog.h"
#include "engine/runtime/files/stream.h"

namespace kvb {
namespace {

/// The first operand is the file number, which stays on the value stack. Each further one is a target, and stores
/// the field that is pushed just before it runs.
class KV_InputInstr final : public KV_Instr {
public:
    KV_InputInstr(ExprChildren operands, bool isLineInput, bool hasPound)
        : operands_(operands), isLineInput_(isLineInput), hasPound_(hasPound)
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!ChildListRunEach(operands_, code, entry)) return false;
        code.PopValue();
        return Finish(code, entry);
    }

    bool StepItem(CodeUnit& code, RunEntry& entry) override
    {
        return entry.stage >= operands_.Count() || PushField(code, operands_[entry.stage]->GetTypeMask());
    }

    Token GetToken() const override { return isLineInput_ ? Token::Line : Token::Input; }
    void WriteKeyword(TextBuffer& out) const override { out.Append(isLineInput_ ? L"Line Input " : L"Input "); }

    void WriteOperands(TextBuffer& out) const override
    {
        operands_.WriteChildren(out.Append(hasPound_ ? L"#" : L""), L", ");
    }

private:
    bool PushField(CodeUnit& code, TypeMask targetType) const
    {
        KV_Stream* stream = code.TopValue().GetStream(code);
        if (!stream) return false;
        const FileMode mode = stream->GetMode();
        if (mode != FileMode::Input && (mode != FileMode::Binary || isLineInput_)) return Failure(Error::WrongFileMode);

        Variant field;
        InputFieldToVariant(field, *stream, isLineInput_ ? TypeMask() : targetType, code);
        if (code.StopRequested()) return false;
        VariantToValue(field,
                       targetType.IsLateBound() ? code.NewTempUntyped() : code.NewTempDefault(VariantTypeMask(field)));
        return true;
    }

    ExprChildren operands_;
    bool isLineInput_;
    bool hasPound_;
};

// input = file number "," target {"," target}, with one target only for Line Input
KV_Instr* ParseInput(KV_Parse& parser, bool isLineInput)
{
    ParenState parens = ParenState::Undecided;
    ExprList operands{ParseFileNumber(parser, true, parens)};
    parser.Expect(Token::Comma);
    do {
        operands.push_back(ParseQualifiedTarget(parser, AssignKind::Let));
        if (!CheckSimpleTarget(*operands.back())) break;
        if (isLineInput) CheckTextTarget(*operands.back());
    } while (!isLineInput && parser.IsToken(Token::Comma));
    if (parens == ParenState::Open) parser.Expect(Token::ParenClose);
    return MakeNode<KV_InputInstr>(parser, ChildListCreate<KV_Expr>(parser, operands), isLineInput, !parser.IsNet());
}

class KV_DebugInstr : public KV_Instr {
public:
    Token GetToken() const final { return Token::Debug; }
    void WriteKeyword(TextBuffer& out) const final { out.Append(L"Debug."); }
};

class KV_ClearDebugInstr final : public KV_DebugInstr {
public:
    bool Execute(CodeUnit& code) override
    {
        code.Host().Notify(Notification::DebugClear);
        return Done(code);
    }

    void WriteOperands(TextBuffer& out) const override { out.Append(L"Clear"); }
};

/// The text is collected in a temporary under the items, so that nothing is sent when one of them fails.
class KV_PrintDebugInstr final : public KV_DebugInstr {
public:
    KV_PrintDebugInstr(ExprChildren items, bool endsLine) : items_(items), endsLine_(endsLine) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) code.NewTempString({});
        if (!ChildListRunEach(items_, code, entry)) return false;

        // Text that cannot be had is an error of the statement, never a line that goes missing.
        const Bstr text = code.PopAsBstr(TextMode::NullAsEmpty);
        if (!code.StopRequested()) endsLine_ ? DebugPrintLine(code, text.View()) : DebugPrint(code, text);
        return Finish(code, entry);
    }

    bool EmitReg(RegBuilder& builder) override { return builder.PrintItems(items_.Items(), endsLine_); }

    bool StepItem(CodeUnit& code, RunEntry&) override
    {
        Bstr item = code.TopValue().ToText(kPrintForm);
        if (code.StopRequested()) return false;
        code.PopValue();
        KV_Value& text = code.TopValue();
        text.SetBSTRMove(BstrConcat(text.GetBSTRDefault(TextMode::NullAsEmpty), std::move(item)));
        return true;
    }

    void WriteOperands(TextBuffer& out) const override
    {
        items_.WriteChildren(out.Append(L"Print "), L"; ");
        if (!endsLine_) out.AppendChar(L';');
    }

private:
    static constexpr int kPrintForm = 0;

    ExprChildren items_;
    bool endsLine_;
};

class KV_DialogInstr final : public KV_Instr {
public:
    KV_DialogInstr(KV_Var& variable, KV_Expr* defaultButton) : variable_(variable), defaultButton_(defaultButton) {}

    bool Execute(CodeUnit& code) override
    {
        return ExecuteUserDialog(code, variable_, defaultButton_, DialogUse::Statement);
    }

    Token GetToken() const override { return Token::Dialog; }

    void WriteOperands(TextBuffer& out) const override
    {
        variable_.WriteSource(out);
        if (defaultButton_) defaultButton_->WriteSource(out.Append(L", "));
    }

private:
    KV_Var& variable_;
    KV_Expr* defaultButton_;
};

} // namespace

KV_Expr* ParseFileNumber(KV_Parse& parser, bool needsPound, ParenState& parens)
{
    if (!parser.IsNet()) {
        if (parser.IsToken(Token::Pound)) return ParseTypedExpr(parser, KV_INT16);
        if (needsPound) RaiseError(Error::ExpectingPound);
    }
    KV_Expr* number = ParseExpr(parser, {}, parens);
    if (!number->GetTypeMask().IsAssignableTo(KV_INT16)) RaiseError(Error::ExpectingStreamNumber);
    return number;
}

KV_Instr* ParseInputInstr(KV_Parse& parser) { return ParseInput(parser, false); }

KV_Instr* ParseLineInputInstr(KV_Parse& parser)
{
    parser.Expect(Token::Input);
    return ParseInput(parser, true);
}

// debug = "Debug" "." ("Clear" | "Print" {expression ";"} [expression])
KV_Instr* ParseDebugInstr(KV_Parse& parser)
{
    parser.Expect(Token::Dot);
    if (parser.ExpectOneOf({Token::Clear, Token::Print}) == Token::Clear) return MakeNode<KV_ClearDebugInstr>(parser);

    ExprList items;
    bool endsLine = true;
    while (!parser.AtEndOfStatement()) {
        items.push_back(ParseRequiredExpr(parser));
        const TypeMask type = items.back()->GetTypeMask();
        if (type.IsArray() || type.IsRecord()) RaiseError(Error::ExpectingSimpleExpression);
        endsLine = !parser.IsToken(Token::Semi);
        if (endsLine) break;
    }
    return MakeNode<KV_PrintDebugInstr>(parser, ChildListCreate<KV_Expr>(parser, items), endsLine);
}

// dialog = "Dialog" variable ["," default button]
KV_Instr* ParseDialogInstr(KV_Parse& parser)
{
    KV_Var& variable = *ParseVarReference(parser);
    if (!variable.IsDialogVar()) RaiseError(Error::ExpectingDialogVar);
    KV_Expr* defaultButton = parser.IsToken(Token::Comma) ? ParseTypedExpr(parser, KV_INT16) : nullptr;
    return MakeNode<KV_DialogInstr>(parser, variable, defaultButton);
}

} // namespace kvb
