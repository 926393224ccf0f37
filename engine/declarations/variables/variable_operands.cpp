// The variables that statements name, and the indexes or bounds after them.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {

namespace {

/// The name of a keyword that the host has blocked is no error of the macro's.
void RaiseUnlessBlocked(KV_Parse& parser, Error error, const wchar_t* insert = nullptr)
{
    CodeUnit& code = parser.Code();
    if (code.IsTokenBlocked(code.LookupKeyword(parser.TokenText()))) return RaiseError(Error::FeatureDisabled);
    RaiseErrorEx(error, insert);
}

/// What is left to go on with after an error.
KV_Var* DeclareStandIn(KV_Parse& parser, TypeMask wanted)
{
    if (!parser.GetParsing()) return nullptr;
    return NewMacroVar(*parser.GetParsing(), nullptr, wanted.IsNone() ? KV_VARIANT : wanted, VarScope::Temporary);
}

// name ["As" type]
KV_Var* DeclareOnTheSpot(KV_Parse& parser, TypeMask& declared)
{
    Parsing& parsing = *parser.GetParsing();
    const wchar_t letter = parsing.GetOptionExplicit() ? L'\0' : WideText(parser.TokenText()).FirstChar();
    const KV_Text* name = parser.ParseNewName(LookupScope::Locals, Error::ExpectingVarName);
    declared = ParseTypeCharacter(parser);
    if (declared.IsNone()) declared = ParseAsType(parser, letter);
    if (declared.IsNone()) RaiseError(Error::ExpectingExistingScalar);
    return NewMacroVar(parsing, name, declared.IsNone() ? KV_VARIANT : declared, VarScope::Local);
}

KV_Var* DeclareImplicitly(KV_Parse& parser)
{
    Parsing* parsing = parser.GetParsing();
    CodeUnit& code = parser.Code();
    if (!parsing || parsing->GetOptionExplicit() || code.IsTokenBlocked(code.LookupKeyword(parser.TokenText())))
        RaiseUnlessBlocked(parser, Error::ExpectingExistingScalar, parser.TokenText().c_str());
    const KV_Text* name = parser.TakeTokenText();
    TypeMask type = ParseTypeCharacter(parser);
    if (parser.At(Token::ParenOpen)) RaiseError(Error::ExpectingDimensionedArray);
    if (!parsing) return nullptr;
    if (type.IsNone()) type = parsing->GetDefaultTypeOfLetter(name->GetName().FirstChar());
    return NewMacroVar(*parsing, name, type, VarScope::Local);
}

/// After the name of a declared variable. A "!" after an object selects a member.
void CheckTypeCharacter(KV_Parse& parser, TypeMask type)
{
    if (type.IsLateBound()) return;
    const TypeMask written = ParseTypeCharacter(parser);
    if (written.IsNone() || (written.IsString() && type.Element().IsFixedString())) return;
    if (written.Differs(type.Element())) RaiseError(Error::VarTypeDiffers);
}

void CheckWantedType(const KV_Parse& parser, const KV_Var& variable, TypeMask wanted)
{
    if (wanted.IsNone()) return;
    if (variable.IsConstant() == Constness::Constant) return RaiseError(Error::ExpectingVarName);
    const TypeMask type = variable.GetTypeMask();
    const bool converts = parser.IsNet() || (wanted.IsObject() && type.IsLateBound());
    if (converts ? !type.IsAssignableTo(wanted) : type != wanted) RaiseError(Error::VarTypeDiffers);
}

} // namespace

KV_Var* ParseVarReference(KV_Parse& parser, KV_Var* given, TypeMask wanted, TypeMask* declared)
{
    KV_Var* variable = given;
    if (!variable) {
        if (declared && parser.IsNet() && parser.GetParsing() && !parser.LookupVariable())
            return DeclareOnTheSpot(parser, *declared);
        if (!parser.AtName()) {
            RaiseUnlessBlocked(parser, Error::UnexpectedText, parser.TokenText().c_str());
            return DeclareStandIn(parser, wanted);
        }
        KV_* symbol = parser.LookupIdentifier();
        if (!symbol) return DeclareImplicitly(parser);
        variable = AsVariable(symbol);
        if (!variable) RaiseUnlessBlocked(parser, Error::ExpectingVarName);
        parser.NextToken();
        if (!variable) return DeclareStandIn(parser, wanted);
    }
    CheckTypeCharacter(parser, variable->GetTypeMask());
    CheckWantedType(parser, *variable, wanted);
    return variable;
}

KV_Var* ExpectVariable(KV_Parse& parser, LookupScope scope)
{
    if (!parser.AtName()) return Failure<KV_Var*>(Error::ExpectingVarName);
    KV_Var* variable = parser.LookupVariable(scope);
    parser.NextToken();
    return variable;
}

// "(" [expression "To"] expression {"," [expression "To"] expression} ")"
bool ParseIndexesOrBounds(KV_Parse& parser, std::vector<KV_Expr*>& indexes, std::vector<KV_Expr*>* bounds, int dims,
                          bool boundsMode, bool withOptionBase)
{
    const int rank = TypeMask().WithDims(dims).GetRank();
    parser.Expect(Token::ParenOpen);
    for (int count = 1;; ++count) {
        KV_Expr* entry = ParseTypedExpr(parser, KV_INT32);
        if (bounds && parser.IsToken(Token::To)) {
            boundsMode = true;
            MakeBoundPairs(parser, indexes, *bounds, withOptionBase);
            bounds->push_back(entry);
            bounds->push_back(ParseTypedExpr(parser, KV_INT32));
        } else {
            indexes.push_back(entry);
        }
        if (count == rank || !(rank > 0 ? parser.Expect(Token::Comma) : parser.IsToken(Token::Comma))) break;
        if (count == KV_MAXDIM) {
            RaiseError(Error::TooManyDimensions);
            break;
        }
    }
    parser.Expect(Token::ParenClose);

    const bool accessFollows = parser.At(Token::Bang) || parser.At(Token::Dot) || parser.At(Token::ParenOpen);
    if (!bounds || (!boundsMode && accessFollows)) return false;
    MakeBoundPairs(parser, indexes, *bounds, withOptionBase);
    return true;
}

} // namespace kvb
