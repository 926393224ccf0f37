// Calling a built-in from the direct evaluator, which computes while it reads.
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/compiler/parser.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/runtime/calls/builtin_block.h"
#include "engine/runtime/calls/builtin_syntax.h"

namespace kvb {
namespace {

Error MismatchAt(int position)
{
    const int number = ToNumber(Error::TypeMismatchParam1) + position;
    return number <= ToNumber(Error::TypeMismatchParam9) ? static_cast<Error>(number) : Error::TypeMismatch;
}

void EvaluateParamArray(EvalScope& evaluator)
{
    Variant list;
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = evaluator.EvaluateList().Detach();
    evaluator.Code().NewTempVariant(std::move(list));
}

/// Pushes the argument at `position`. False after raising.
bool EvaluatePosition(EvalScope& evaluator, const KV_BuiltinBlock& block, int position)
{
    CodeUnit& code = evaluator.Code();
    KV_Parse& parser = evaluator.Parser();
    if (parser.At(Token::Comma)) {
        code.NewTempMissing();
        return block.GetArgKind(position) != ArgKind::Required || Failure(Error::WrongParameterCount);
    }

    evaluator.EvaluateOrEmpty();
    if (code.StopRequested() || parser.IsLineBad()) return false;
    if (!block.Accepts(position, code.TopValue().GetTypeMask())) return Failure(MismatchAt(position));
    block.CoerceArgument(code, position);
    return true;
}

/// Answers how many values it has pushed; nothing after an error.
std::optional<int> EvaluateArguments(EvalScope& evaluator, const KV_BuiltinBlock& block, bool hasArguments)
{
    if (block.GetArgKind(0) == ArgKind::ParamArray) {
        EvaluateParamArray(evaluator);
        return 1;
    }

    int count = 0;
    for (bool more = hasArguments && block.GetArgCount() > 0; more;) {
        if (!EvaluatePosition(evaluator, block, count++)) return std::nullopt;
        more = count < block.GetArgCount() && evaluator.Parser().IsToken(Token::Comma);
    }
    if (count < block.GetArgCount() && block.GetArgKind(count) == ArgKind::Required)
        return Failure<std::optional<int>>(Error::WrongParameterCount);
    return count;
}

} // namespace

void KV_BuiltinBlock::EvaluateCall(EvalScope& evaluator, AssignKind use)
{
    CodeUnit& code = evaluator.Code();
    KV_Parse& parser = evaluator.Parser();
    const bool valueUsed = use == AssignKind::Read;
    if (valueUsed && !HasResult()) return RaiseError(Error::SubInExpression);
    const TypeMask declared = ParseTypeCharacter(parser);
    if (!declared.IsNone() && declared.Differs(GetTypeMask())) return RaiseError(Error::FunctionTypeDiffers);

    if (HasResult()) code.NewTempDefault(GetTypeMask());
    const size_t base = code.Values().Count();
    const ListOpening list = OpenArgumentList(parser, *this, valueUsed ? use : AssignKind::CallOrLet);
    const std::optional<int> count = EvaluateArguments(evaluator, *this, list.hasArguments);
    if (!count || (list.parenthesised && !parser.Expect(Token::ParenClose)) || parser.IsLineBad()) {
        code.PopValuesTo(base);
        return PopCall(code, 0, valueUsed);
    }

    InvokeBuiltin(code, *count, valueUsed);
    if (!valueUsed) {
        parser.ExpectEndOfLine();
    } else if (GetTypeMask() == KV_ANYNUM && !code.TopValue().IsNull(code)) {
        const Variant number = code.PopAsUnboxedVariant();
        code.NewTempDefault(VariantTypeMask(number)).AssignFromVariant(number);
    }
}

} // namespace kvb
