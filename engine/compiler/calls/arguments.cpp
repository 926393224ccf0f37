// The grammar of arguments, and the choice of their wrappers.
#include "engine/compiler/calls/arguments.h"

#include "base/scope.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/block.h"

namespace kvb {
namespace {

bool AtEndOfArgument(const KV_Parse& parser)
{
    return parser.AtEndOfStatement() || parser.At(Token::Comma) || parser.At(Token::ParenClose) ||
           parser.At(Token::Rem);
}

/// How an argument must be handed over.
enum class Passing { AsItIs, Copy, FittedReference };

Passing ChoosePassing(const KV_Expr& argument, TypeMask type, bool byReference)
{
    const RefKind kind = argument.GetRefKind();
    const TypeMask given = argument.GetTypeMask();
    if (byReference && (kind == RefKind::Constant || argument.IsShieldedReference())) return Passing::Copy;
    if (type.IsObject() || type.IsNet()) {
        if (given == type) return Passing::AsItIs;
        return byReference ? Passing::FittedReference : Passing::Copy;
    }
    if (!byReference) return kind != RefKind::Computed && type.IsArray() ? Passing::Copy : Passing::AsItIs;
    if (given == KV_BOX && type == KV_VARIANT) return Passing::FittedReference;

    const bool fits = kind == RefKind::Computed || type == KV_VARIANT || TypeMasksCompatible(given, type) ||
                      (type == KV_STR && given.CanHoldText());
    return fits ? Passing::AsItIs : Passing::FittedReference;
}

} // namespace

bool OpensArgumentList(KV_Parse& parser, bool mayBeTarget)
{
    if (!parser.At(Token::ParenOpen)) return false;
    const KV_ParseBase::Position start = parser.GetPosition();
    ScopeExit goBack([&] { parser.SetPosition(start); });
    const QuietTrial quietly(parser.Code());

    int depth = 0;
    do {
        if (parser.At(Token::Pound)) parser.ScanDate();
        const Token token = parser.CurrentToken();
        if (token == Token::ParenOpen || token == Token::BraceOpen) ++depth;
        if (token == Token::ParenClose || token == Token::BraceClose) --depth;
        if (parser.AtEndOfStatement() || (depth == 1 && (token == Token::Comma || token == Token::ColonEq)))
            return true;
        parser.NextToken();
    } while (depth > 0);

    if (parser.At(Token::CmpEq)) return mayBeTarget;
    return parser.AtEndOfStatement() || parser.GetAssignOpKind() || parser.At(Token::Rem) || parser.At(Token::Dot) ||
           parser.At(Token::Bang) || parser.At(Token::ParenOpen);
}

void DecideParentheses(KV_Parse& parser, ParenState& parens)
{
    if (parens != ParenState::Undecided) return;
    parens = OpensArgumentList(parser, false) ? ParenState::Open : ParenState::Settled;
    if (parens == ParenState::Open) parser.NextToken();
}

bool IsNamedArgumentAhead(const KV_Parse& parser)
{
    return IsWordToken(parser.CurrentToken()) && parser.IsTextAhead(L":=");
}

// argument := [name ":="] expression | <nothing>
CallArgument ParseArgument(KV_Parse& parser, const KV_Block* block, int position, ArgumentListState& state)
{
    const bool startsStatement = state.parens == ParenState::Undecided;
    DecideParentheses(parser, state.parens);

    CallArgument argument{.position = position};
    if (IsNamedArgumentAhead(parser)) {
        state.named = true;
        if (block) {
            argument.position = block->FindArg(parser.TokenText());
            if (argument.position < 0 || argument.position >= block->GetListedArgCount() ||
                block->GetArgKind(argument.position) == ArgKind::ParamArray) {
                RaiseError(Error::NoSuchNamedParameter);
                argument.position = 0;
            }
        }
        argument.name = parser.TakeTokenText();
        parser.Expect(Token::ColonEq);
    } else if (state.named) {
        RaiseError(Error::ExpectingParameterName);
        return argument;
    } else if (AtEndOfArgument(parser)) {
        return argument;
    }

    const bool declared = block && argument.position < block->GetArgCount();
    const TypeMask type = declared ? block->GetArgType(argument.position) : TypeMask();
    argument.value = type.IsArray() ? ParseArrayArgument(parser, nullptr, type) : ParseRequiredExpr(parser);

    if (argument.value->IsShieldedReference()) {
        // `F (a), b` passes the variable itself, as `F (a)` does.
        KV_Var* variable = argument.value->GetVar(true);
        if (variable && startsStatement && state.parens == ParenState::Settled)
            argument.value = MakeVarOperand(parser, *variable);
        else if (!block)
            argument.value = MakeByArgExpr(parser, *argument.value, KV_VARIANT, false);
    }
    return argument;
}

KV_Expr* ParseCallArgument(KV_Parse& parser, ArgumentListState& state)
{
    const CallArgument argument = ParseArgument(parser, nullptr, 0, state);
    return argument.name ? MakeNamedArgExpr(parser, *argument.value, *argument.name) : argument.value;
}

// array-argument := expression ["(" ")"]
KV_Expr* ParseArrayArgument(KV_Parse& parser, KV_Text* name, TypeMask parameterType)
{
    KV_Expr* argument = ParseRequiredExpr(parser);
    const TypeMask type = argument->GetTypeMask();
    if (type.IsArray() || type == KV_VARIANT || type == KV_BOX) {
        if (type.IsArray() && parameterType != KV_ANYARRAY && !TypeMasksCompatible(type, parameterType))
            RaiseError(Error::TypeMismatch);
        if (parser.IsToken(Token::ParenOpen)) parser.Expect(Token::ParenClose);
    } else {
        RaiseError(Error::ExpectingArrayVar);
    }
    return name ? MakeNamedArgExpr(parser, *argument, *name) : argument;
}

// paramarray-arguments := [[expression] {"," [expression]}]
KV_Op* ParseParamArrayArgs(KV_Parse& parser, bool& inParentheses, ParenState parens, TypeMask type)
{
    if (!inParentheses) DecideParentheses(parser, parens);
    if (parens == ParenState::Open) inParentheses = true;

    ExprList arguments;
    if (parser.At(Token::Comma) || !AtEndOfArgument(parser)) {
        do {
            KV_Expr* argument = AtEndOfArgument(parser) ? MakeMissingOperand(parser) : ParseRequiredExpr(parser);
            if (!argument->GetTypeMask().IsAssignableTo(type.Element())) RaiseError(Error::TypeMismatch);
            if (argument->IsShieldedReference()) argument = MakeByArgExpr(parser, *argument, type.Element(), false);
            arguments.push_back(argument);
        } while (parser.IsToken(Token::Comma));
    }
    return MakeArrayOperand(parser, arguments, type.GetDims() == -1 ? type.WithDims(1) : type);
}

bool CoerceArgument(KV_Parse& parser, KV_Expr*& argument, TypeMask type, bool byReference)
{
    if (type.IsNone()) return true;
    if (!argument->GetTypeMask().IsAssignableTo(type)) return Failure(Error::TypeMismatch);

    if (!byReference) argument->UseValueOnly();
    if (const Passing passing = ChoosePassing(*argument, type, byReference); passing != Passing::AsItIs)
        argument = MakeByArgExpr(parser, *argument, type, passing == Passing::FittedReference);
    return true;
}

} // namespace kvb
