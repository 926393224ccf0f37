// Compiling a call of a built-in.
#include "base/scope.h"
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/calls/call_nodes.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/parser.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/calls/builtin_block.h"
#include "engine/runtime/calls/builtin_syntax.h"

#include <algorithm>

namespace kvb {
namespace {

/// At a "(" that follows the name at the start of a statement, where it may also belong to the first argument.
bool ParenthesisEnclosesList(KV_Parse& parser, const KV_Block& block)
{
    const KV_ParseBase::Position start = parser.GetPosition();
    ScopeExit goBack([&] { parser.SetPosition(start); });
    parser.NextToken();
    parser.SkipParenthesized();
    if (!parser.IsToken(Token::ParenClose) || parser.AtEndOfStatement()) return true;
    return block.GetTypeMask().IsLateBound() &&
           (parser.At(Token::Dot) || parser.At(Token::Bang) || parser.At(Token::ParenOpen));
}

KV_Expr* ParseBuiltinArgument(KV_Parse& parser, TypeMask type)
{
    return type.IsArray() && type != KV_ANYARRAY ? ParseArrayArgument(parser, nullptr, type)
                                                 : ParseRequiredExpr(parser);
}

/// An argument that does not suit an optional position is tried at the next one. False after raising.
bool PlaceArgument(const KV_BuiltinBlock& block, ArgVector& arguments, KV_Expr& argument)
{
    for (int position = arguments.size(); !block.Accepts(position, argument.GetTypeMask()); ++position) {
        if (position == block.GetArgCount() - 1) return Failure(Error::TypeMismatch);
        if (block.GetArgKind(position) == ArgKind::Required) return Failure(Error::WrongParameterCount);
        arguments.push_back(nullptr);
    }
    arguments.push_back(&argument);
    return true;
}

/// arguments = { [ argument ] "," } argument
bool BindPositions(KV_Parse& parser, const KV_BuiltinBlock& block, ArgVector& arguments)
{
    const int count = block.GetArgCount();
    do {
        const int position = arguments.size();
        if (parser.At(Token::Comma) && position < count - 1) {
            if (block.GetArgKind(position) == ArgKind::Required) return Failure(Error::WrongParameterCount);
            arguments.push_back(nullptr);
        } else {
            KV_Expr* argument = ParseBuiltinArgument(parser, block.GetArgType(position));
            if (!argument || !PlaceArgument(block, arguments, *argument)) return false;
        }
    } while (std::ssize(arguments) < count && parser.IsToken(Token::Comma));
    return true;
}

bool IsPlainConstant(KV_Expr* argument)
{
    if (!argument) return true;
    const KV_Value* value = argument->GetConstValue();
    return value && !value->GetTypeMask().IsArray() && !value->GetTypeMask().IsLateBound();
}

/// Null for a result that no literal can hold.
KV_Op* FoldCall(KV_Parse& parser, const KV_BuiltinBlock& block, const ArgVector& arguments, bool asVariant)
{
    CodeUnit& code = parser.Code();
    if (asVariant)
        code.NewTempUntyped();
    else
        code.NewTempDefault(block.GetTypeMask());
    for (size_t position = 0; position < arguments.size(); ++position) {
        if (!arguments[position]) {
            code.NewTempMissing();
            continue;
        }
        code.PushValue(*arguments[position]->GetConstValue());
        block.CoerceArgument(code, position);
    }
    block.InvokeBuiltin(code, arguments.size(), true);
    const Variant result = code.PopAsUnboxedVariant();
    return asVariant ? MakeVariantOperand(parser, result) : MakeLiteralOperand(parser, result);
}

} // namespace

ListOpening OpenArgumentList(KV_Parse& parser, const KV_Block& block, AssignKind use)
{
    const bool beginsStatement = use == AssignKind::CallOrLet || use == AssignKind::Let;
    if (parser.At(Token::ParenOpen) && (!beginsStatement || ParenthesisEnclosesList(parser, block))) {
        parser.NextToken();
        return {.parenthesised = true, .hasArguments = !parser.At(Token::ParenClose)};
    }
    if (parser.AtEndOfStatement()) return {};
    if (!beginsStatement) return {.hasArguments = !block.AllArgsOptional()};

    // A dot after a blank begins a member of the With object.
    const bool continuesName =
        parser.At(Token::Bang) || (parser.At(Token::Dot) && parser.PreviousFollowingChar() == L'.');
    return {.hasArguments = !continuesName && !parser.At(Token::CmpEq)};
}

void KV_BuiltinBlock::BindCall(KV_Parse& parser, ArgVector& arguments, AssignKind use)
{
    ListOpening list = OpenArgumentList(parser, *this, use);
    if (GetArgKind(0) == ArgKind::ParamArray) {
        arguments.push_back(ParseParamArrayArgs(parser, list.parenthesised, ParenState::Settled, GetArgType(0)));
    } else {
        const bool bound = !list.hasArguments || GetArgCount() == 0 || BindPositions(parser, *this, arguments);
        const int next = arguments.size();
        if (bound && next < GetArgCount() && GetArgKind(next) == ArgKind::Required)
            RaiseError(Error::WrongParameterCount);
    }
    if (list.parenthesised) parser.Expect(Token::ParenClose);
}

KV_Op* KV_BuiltinBlock::CompileCall(KV_Parse& parser, ArgVector& arguments, bool untyped, AssignKind use)
{
    if (use != AssignKind::Read) return CreateCallFactorOp(parser, *this, arguments, use);

    const bool asVariant = untyped && (GetTypeMask() == KV_STR || GetTypeMask() == KV_VARIANT);
    // After an error the arguments may be incomplete.
    const bool isSound = !parser.IsLineBad() && !parser.Code().Quiet().WasNoted() && !parser.Code().StopRequested();
    if (IsConstantFoldable() && isSound && std::ranges::all_of(arguments, IsPlainConstant)) {
        if (KV_Op* literal = FoldCall(parser, *this, arguments, asVariant)) return literal;
    }
    if (asVariant) return CreateVariantBuiltinCallFactorOp(parser, *this, arguments);
    return CreateCallFactorOp(parser, *this, arguments, use);
}

} // namespace kvb
