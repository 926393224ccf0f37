// The operands that begin with a parenthesis, a literal or a keyword.
#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {
namespace {

// constructor-arguments := ["(" [[name ":="] expression {"," [name ":="] expression}] ")"]
ExprList ParseConstructorArguments(KV_Parse& parser)
{
    ExprList arguments;
    if (!parser.IsToken(Token::ParenOpen) || parser.IsToken(Token::ParenClose)) return arguments;
    ArgumentListState state{ParenState::Settled};
    do {
        if (state.named && !IsNamedArgumentAhead(parser)) RaiseError(Error::NoSuchNamedParameter);
        KV_Expr* argument = ParseCallArgument(parser, state);
        arguments.push_back(argument ? argument : MakeMissingOperand(parser));
    } while (parser.IsToken(Token::Comma));
    parser.Expect(Token::ParenClose);
    return arguments;
}

} // namespace

// new-operand := "{" brace-list | constructor-arguments
KV_Op* ParseNewOperand(KV_Parse& parser, KV_Var* owner, TypeMask type)
{
    if (type.IsDynamicArray()) {
        parser.Expect(Token::BraceOpen);
        return MakeNewArrayOperand(parser, *ParseBraceList(parser, type));
    }
    if (!type.IsCreatable(parser.Code())) RaiseError(Error::AutomationCannotCreate);
    if (type.IsNet()) return MakeConstructNewOperand(parser, type, owner, ParseConstructorArguments(parser));
    if (parser.IsNet() && parser.IsToken(Token::ParenOpen)) parser.Expect(Token::ParenClose);
    return MakeNewOperand(parser, type);
}

// factor := "(" expression ")" | literal | "New" type new-operand | address-of | type-of | cast | get-type | name
KV_Op* OperandParser::ParseFactor()
{
    if (parser_.Code().IsTokenBlocked(parser_.CurrentToken()) && !parser_.AtName())
        return StandIn(Error::FeatureDisabled);

    switch (parser_.CurrentToken()) {
    case Token::ParenOpen: {
        parser_.NextToken();
        KV_Expr* inner = ParseRequiredExpr(parser_);
        parser_.Expect(Token::ParenClose);
        return MakeParenthesizedOperand(parser_, *inner);
    }
    case Token::litDate:
    case Token::litNumber:
    case Token::litString: return ParseLiteralOperand();
    case Token::New:
        parser_.NextToken();
        return ParseNewOperand(parser_, nullptr, TypeToCreate(parser_, ParseAsTypeWithArray(parser_)));
    case Token::AddressOf: return ParseAddressOf();
    case Token::TypeOf: return ParseTypeOf();
    case Token::CType:
    case Token::DirectCast:
    case Token::TryCast: return ParseMemberAccess(*ParseCast());
    case Token::GetType: return ParseMemberAccess(*ParseGetType());
    default: break;
    }

    if (LeavesNameToCaller()) return nullptr;
    KV_* item = parser_.LookupIdentifier();
    if (!item && !parser_.At(Token::id)) {
        if (KV_Op* literal = ParseLiteralOperand()) return literal;
    }
    return ParseNameOperand(item);
}

/// Null when there is no literal.
KV_Op* OperandParser::ParseLiteralOperand()
{
    const std::optional<Variant> value = ParseLiteralConstant(parser_, false);
    if (!value) return nullptr;
    KV_Op* literal = MakeLiteralOperand(parser_, *value);
    return literal ? literal : StandIn(Error::TypeMismatch);
}

// address-of := "AddressOf" [object "."] procedure
KV_Op* OperandParser::ParseAddressOf()
{
    parser_.NextToken();
    KV_Expr* object = ParseExpr(parser_, {.required = false, .stopBeforeLastName = true});
    Parsing* parsing = parser_.GetParsing();
    if (!parsing) return StandIn(Error::MemberNotFound);

    KV_* member = nullptr;
    if (object && object->GetTypeMask().IsObject()) {
        KV_Macro* module = ModuleOfType(parser_.Code(), object->GetTypeMask());
        if (!module) return StandIn(Error::TypeMismatch);
        member = module == &parsing->Macro() ? parsing->FindDeclaration(parser_.TokenText())
                                             : parsing->FindModuleMember(*module, parser_.TokenText());
    } else {
        member = parsing->FindDeclaration(parser_.TokenText());
    }

    KV_Block* block = AsBlock(member);
    KV_UserBlock* procedure = block ? block->AsUserBlock() : nullptr;
    if (!procedure || procedure->IsProperty()) return StandIn(Error::MemberNotFound);
    parser_.NextToken();
    return MakeAddressofOperand(parser_, object, *procedure);
}

// type-of := "TypeOf" name "Is" type
KV_Op* OperandParser::ParseTypeOf()
{
    parser_.NextToken();
    KV_Op* operand = OperandParser(parser_, AssignKind::Read).ParseNameOperand(parser_.LookupIdentifier());
    parser_.Expect(Token::Is);
    const TypeMask type = parser_.IsNet() ? ExpectType() : ParseAsTypeWithArray(parser_);
    if (!parser_.IsNet() && !type.IsObject()) RaiseError(Error::ExpectingSpecificObjectType);
    return MakeTypeofOperand(parser_, *operand, type);
}

// cast := ("CType" | "DirectCast" | "TryCast") "(" expression "," type ")"
KV_Op* OperandParser::ParseCast()
{
    const Token keyword = parser_.CurrentToken();
    parser_.NextToken();
    parser_.Expect(Token::ParenOpen);
    KV_Expr* operand = ParseRequiredExpr(parser_);
    parser_.Expect(Token::Comma);
    const TypeMask type = ExpectType();
    parser_.Expect(Token::ParenClose);
    return MakeCastOperand(parser_, keyword, *operand, type);
}

// get-type := "GetType" "(" type ")"
KV_Op* OperandParser::ParseGetType()
{
    parser_.NextToken();
    parser_.Expect(Token::ParenOpen);
    const TypeMask type = ExpectType();
    parser_.Expect(Token::ParenClose);
    return MakeGettypeOperand(parser_, type);
}

// dialog-function := "Dialog" "(" variable ["," expression] ")"
KV_Op* OperandParser::ParseDialogFunction()
{
    parser_.NextToken();
    parser_.Expect(Token::ParenOpen);
    KV_Var* dialog = ParseVarReference(parser_);
    if (!dialog || !dialog->IsDialogVar()) return StandIn(Error::ExpectingDialogVar);
    KV_Expr* defaultButton = parser_.IsToken(Token::Comma) ? ParseTypedExpr(parser_, KV_INT16) : nullptr;
    parser_.Expect(Token::ParenClose);
    return MakeDialogOperand(parser_, *dialog, defaultButton, use_);
}

TypeMask OperandParser::ExpectType()
{
    const TypeMask type = ParseAsTypeWithArray(parser_);
    if (type.IsNone()) RaiseError(Error::ExpectingDataType);
    return type;
}

KV_Op* OperandParser::StandIn(Error error)
{
    RaiseError(error);
    isStatement_ = false;
    return MakeBoolOperand(parser_, false);
}

} // namespace kvb
