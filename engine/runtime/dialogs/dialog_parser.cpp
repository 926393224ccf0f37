// The grammar of a Begin Dialog block.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instr.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/registry.h"
#include "engine/compiler/statements/wrappers.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/types/type_table.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/dialogs/dialog_statements.h"
#include "engine/runtime/dialogs/dialog_type.h"

#include <algorithm>

namespace kvb {
namespace {

constexpr int kFirstControlId = 1001;

/// Function Name(item As String, action As Integer, supplement As Integer) As Boolean, or with wider integers.
Error CheckDialogFunction(const KV_UserBlock* function)
{
    const auto isInteger = [](TypeMask type) { return type == KV_INT16 || type == KV_INT32; };
    if (!function || !function->HasResult() || function->IsProperty()) return Error::InvalidArgument;
    if (function->GetTypeMask() != KV_BOOL && !isInteger(function->GetTypeMask())) return Error::FunctionTypeDiffers;
    if (function->GetArgCount() != 3) return Error::WrongParameterCount;
    if (function->GetArgType(0) != KV_STR) return Error::TypeMismatchParam1;
    if (!isInteger(function->GetArgType(1))) return Error::TypeMismatchParam2;
    if (!isInteger(function->GetArgType(2)) && function->GetArgType(2) != KV_INT64) return Error::TypeMismatchParam3;
    return Error::None;
}

KV_UserBlock* ParseDialogFunction(KV_Parse& parser)
{
    parser.Expect(Token::Dot);
    KV_Block* block = AsBlock(parser.LookupIdentifier());
    KV_UserBlock* function = block ? block->AsUserBlock() : nullptr;
    if (const Error fault = CheckDialogFunction(function); fault != Error::None) return Failure<KV_UserBlock*>(fault);
    parser.NextToken();
    return function;
}

/// What follows the first two numbers and their comma, up to the dialog function. Answers whether that follows.
bool ParseDialogOperands(KV_Parse& parser, DialogHeading& heading, ExprList& operands)
{
    if (parser.At(Token::Dot)) return true;
    if (!parser.At(Token::Comma)) {
        operands.push_back(ParseRequiredExpr(parser));
        const TypeMask type = operands.back()->GetTypeMask();
        heading.hasTitle = type.IsAssignableTo(KV_STR);
        heading.hasPosition = !heading.hasTitle;
        if (heading.hasPosition && !type.IsAssignableTo(KV_INT16)) return Failure(Error::TypeMismatch);
    }
    if (heading.hasPosition) {
        parser.Expect(Token::Comma);
        operands.push_back(ParseTypedExpr(parser, KV_INT16));
        if (!parser.IsToken(Token::Comma)) return false;
        if (parser.At(Token::Dot)) return true;
        operands.push_back(ParseTypedExpr(parser, KV_STR));
        heading.hasTitle = true;
    }

    if (!parser.IsToken(Token::Comma)) return false;
    if (parser.At(Token::Dot)) return true;
    operands.push_back(ParseTypedExpr(parser, KV_STR));
    heading.hasFont = true;
    return parser.IsToken(Token::Comma);
}

KV_Var* ParseListVariable(KV_Parse& parser)
{
    KV_Var* list = ParseVarReference(parser);
    const TypeMask type = list->GetTypeMask();
    if (!type.IsLateBound() && !type.IsString() && type.GetRank() != 1 && type.GetRank() != KV_UNKDIM)
        RaiseError(Error::ExpectingStringArray);
    if (parser.IsToken(Token::ParenOpen)) parser.Expect(Token::ParenClose);
    parser.Expect(Token::Comma);
    return list;
}

OwnedWString ParseFieldName(KV_Parse& parser)
{
    parser.Expect(Token::Dot);
    if (!parser.AtName()) return Failure<OwnedWString>(Error::ExpectingFieldIdentifier);
    OwnedWString name = parser.TokenText();
    parser.NextToken();
    return name;
}

/// Reads the lines between Begin Dialog and End Dialog, and collects their fields.
class DialogBodyParser {
public:
    explicit DialogBodyParser(KV_Parse& parser) : parser_(parser), body_(parser.Body()) {}

    void ParseDialogBody()
    {
        parser_.NextDialogItemId() = kFirstControlId;
        while (!ended_ && !parser_.ErrorLimitReached()) {
            // A body has one statement for every source line, continued ones too.
            while (body_.procedure->GetLineOf(body_.statements.size()) <= parser_.LineNumber() && HasRoom())
                Append(Nothing());
            if (!parser_.NextLine() || !HasRoom()) return RaiseError(Error::UnexpectedEndOfFile);
            Append(ParseLine());
        }
        if (std::ranges::none_of(fields_, &KV_FieldUserRecElem::IsButton)) RaiseError(Error::ExpectingOkOrCancel);
    }

    ComPtr<KV_Type> CreateDlgUserRecDefType(const DialogHeading& heading)
    {
        return Adopt<KV_Type>(new KV_DlgUserRecDefType(*parser_.GetParsing(), {Access::Private, heading.typeName},
                                                       std::move(layout_), std::move(fields_), heading.function));
    }

private:
    bool HasRoom() const { return std::ssize(body_.statements) < body_.procedure->LastIndex(); }
    KV_Stmt& Nothing() { return *MakeNode<KV_NopStmt>(parser_); }
    void Append(KV_Stmt& statement) { body_.statements.push_back(&statement); }

    KV_Stmt& ParseLine()
    {
        if (parser_.IsToken(Token::Rem)) return *ParseRemInstr(parser_);
        if (parser_.IsToken(Token::End)) {
            parser_.Expect(Token::Dialog);
            CloseOptionGroup();
            ended_ = true;
            return WrapInTrailingComment(parser_, *MakeNode<KV_EndStmt>(parser_, Token::Dialog));
        }
        if (const ItemKind* kind = FindItemKind(parser_.CurrentToken())) {
            parser_.NextToken();
            return WrapInTrailingComment(parser_, ParseItem(*kind));
        }
        if (!parser_.At(Token::no) && !parser_.At(Token::Comment)) RaiseError(Error::ExpectingDialogItem);
        return WrapInTrailingComment(parser_, Nothing());
    }

    KV_Stmt& ParseItem(const ItemKind& kind)
    {
        using enum FieldSyntax;
        ExprList operands;
        ParseArgPattern(parser_, operands, kind.operands);
        KV_Var* list = kind.syntax == List ? ParseListVariable(parser_) : nullptr;

        FieldSite site = DefaultSiteOf(kind.keyword);
        const bool nameRequired = kind.syntax != Optional && kind.syntax != OptionalWithOption;
        TypeMask declaredType;
        if (nameRequired || parser_.IsToken(Token::Comma)) site.name = ParseFieldName(parser_);
        if (nameRequired) declaredType = ParseTypeCharacter(parser_);
        const bool takesOption = kind.syntax != Optional && kind.syntax != Required;
        const int16_t option = takesOption && parser_.IsToken(Token::Comma) ? EvaluateConstantInt16(parser_) : 0;

        std::unique_ptr<KV_FieldUserRecElem> field = CreateField(site, list, option, parser_.Language());
        if (!declaredType.IsNone() && declaredType.Differs(field->GetTypeMask())) RaiseError(Error::WrongFieldType);
        AddField(std::move(field));
        return *MakeNode<KV_DlgStmt>(parser_, kind, ChildListCreate<KV_Expr>(parser_, operands), site, list, option);
    }

    /// Every item uses up an id, so that the buttons of an option group have those after the group's.
    FieldSite DefaultSiteOf(Token item)
    {
        const int id = parser_.NextDialogItemId()++;
        if (item == Token::OKButton) return {item, L"OK", IDOK};
        if (item == Token::CancelButton) return {item, L"Cancel", IDCANCEL};
        return {item, {}, id};
    }

    void AddField(std::unique_ptr<KV_FieldUserRecElem> field)
    {
        const Token item = field->GetItemToken();
        if (item != Token::OptionButton)
            CloseOptionGroup();
        else if (group_)
            group_->AddButton();
        else
            RaiseError(Error::ExpectingOptionGroup);
        if (item == Token::OptionGroup) group_ = static_cast<KV_OptiongroupFieldUserRecElem*>(field.get());

        if (item == Token::OKButton && HasItem(item)) RaiseError(Error::OnlyOneOkButton);
        if (item == Token::CancelButton && HasItem(item)) RaiseError(Error::OnlyOneCancelButton);
        if (!field->GetName().empty() && layout_.HasField(field->GetName())) RaiseError(Error::IdentifierInUse);
        fields_.push_back(field.get());
        layout_.Add(std::move(field));
    }

    bool HasItem(Token item) const { return std::ranges::count(fields_, item, &KV_FieldUserRecElem::GetItemToken) > 0; }

    void CloseOptionGroup()
    {
        if (group_ && group_->ButtonCount() < 2) RaiseError(Error::ExpectingTwoOptionButtons);
        group_ = nullptr;
    }

    KV_Parse& parser_;
    BodyState& body_;
    RecordLayout layout_;
    std::vector<KV_FieldUserRecElem*> fields_;
    KV_OptiongroupFieldUserRecElem* group_ = nullptr;
    bool ended_ = false;
};

} // namespace

/// "Begin" "Dialog" name [ x "," y "," ] width "," height [ "," [ title ] [ "," font ] ] [ "," "." function ]
KV_Stmt* ParseBeginDialog(KV_Parse& parser)
{
    DialogHeading heading;
    parser.Expect(Token::Dialog);
    if (const KV_Text* name = parser.ParseNewTypeName(true, Error::InvalidTypeIdentifier))
        heading.typeName = name->GetName();

    ExprList operands;
    ParseArgPattern(parser, operands, "%%");
    if (parser.IsToken(Token::Comma) && ParseDialogOperands(parser, heading, operands))
        heading.function = ParseDialogFunction(parser);
    return MakeNode<KV_BeginDlgStmt>(parser, std::move(heading), ChildListCreate<KV_Expr>(parser, operands));
}

void KV_BeginDlgStmt::ParseBody(KV_Parse& parser)
{
    if (!parser.Code().Types().HasRoom()) return RaiseError(Error::OutOfMemory);
    DialogBodyParser body(parser);
    body.ParseDialogBody();

    // The name is known only in this procedure; the module keeps the type.
    ComPtr<KV_Type> type = body.CreateDlgUserRecDefType(heading_);
    recordType_ = type->GetTypeMask();
    parser.Body().dialogTypes.Prepend(type.Get());
    KeepType(*parser.GetParsing(), std::move(type));
}

} // namespace kvb
