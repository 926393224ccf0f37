// Reads operands and operators by their precedence. Only parentheses and arguments recurse; chains are loops.
#include "engine/compiler/expressions/expression_parser.h"

#include "base/scope.h"
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/expressions/terms.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/registry.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

bool HasDollarForm(MonadicOp op)
{
    switch (op) {
    case KV_OPNUM_CCHAR:
    case KV_OPNUM_CHR:
    case KV_OPNUM_CHRB:
    case KV_OPNUM_CHRW:
    case KV_OPNUM_CSTR:
    case KV_OPNUM_HEX:
    case KV_OPNUM_LCASE:
    case KV_OPNUM_LTRIM:
    case KV_OPNUM_OCT:
    case KV_OPNUM_RTRIM:
    case KV_OPNUM_SPACE:
    case KV_OPNUM_STR:
    case KV_OPNUM_STRREVERSE:
    case KV_OPNUM_TRIM:
    case KV_OPNUM_TYPENAME:
    case KV_OPNUM_UCASE: return true;
    default: return false;
    }
}

/// Stands for an expression that could not be read.
KV_Expr* MakeEmptyExpr(KV_Parse& parser) { return MakeNode<KV_VtExpr>(parser, TypeMask()); }

// expression := {prefix-operator} operand {dyadic-operator {prefix-operator} operand}
// operand    := function-operator ["("] expression [")"] | factor
class OperatorListParser {
public:
    OperatorListParser(KV_Parse& parser, const ExprOptions& options) : parser_(parser), options_(options) {}

    /// Null when there is no expression.
    KV_Expr* Parse()
    {
        if (!AtOperand()) return nullptr;
        for (;;) {
            KV_Expr* operand = ParseOperand();
            if (!operand) return terms_.empty() && waiting_.empty() ? nullptr : MakeEmptyExpr(parser_);

            const DyadicDescriptor* op = TakeDyadicOperator();
            if (!op && waiting_.empty()) return operand;
            terms_.push_back({.operand = operand});
            Release(op ? op->precedence : 0);
            if (!op) return Build();
            waiting_.push_back({.dyadic = op});
        }
    }

private:
    bool AtOperand() const
    {
        return !parser_.AtEndOfStatement() && !parser_.At(Token::Comma) && !parser_.At(Token::ParenClose) &&
               !parser_.At(Token::CmpEq) && !parser_.At(Token::Rem);
    }

    /// With its prefix operators, which then wait for their turn.
    KV_Expr* ParseOperand()
    {
        while (const MonadicDescriptor* descriptor = PeekPrefixOperator(parser_)) {
            if (IsWordToken(parser_.CurrentToken()) && parser_.LookupIdentifier()) break;
            const PrefixOperator op = TakePrefixOperator(parser_, *descriptor);
            waiting_.push_back({.monadic = op});
            if (op.IsFunction()) return ParseFunctionOperand(op);
        }
        if (!AtOperand()) return Failure<KV_Expr*>(Error::ExpectingFactor);
        const AssignKind use = waiting_.empty() ? options_.use : AssignKind::Read;
        return OperandParser(parser_, use, options_.stopBeforeLastName).ParseFactor();
    }

    /// Without parentheses, it is all the rest of the expression.
    KV_Expr* ParseFunctionOperand(PrefixOperator op)
    {
        const TypeMask suffix = ParseTypeCharacter(parser_);
        if (parser_.IsNet() && !suffix.IsNone() && NormalizeTypeMask(suffix) != op.ResultType())
            RaiseError(Error::TypeMismatch);
        const bool parenthesized = parser_.IsToken(Token::ParenOpen);
        KV_Expr* operand = ParseRequiredExpr(parser_);
        if (parenthesized) parser_.Expect(Token::ParenClose);
        return MakeParenthesizedOperand(parser_, *operand);
    }

    const DyadicDescriptor* TakeDyadicOperator()
    {
        const DyadicDescriptor* op = GetKeywordRegistry().FindDyadicOp(parser_.Language(), parser_.CurrentToken());
        if (op) parser_.NextToken();
        return op;
    }

    /// Applies the waiting operators that bind at least that tightly.
    void Release(int precedence)
    {
        for (; !waiting_.empty() && waiting_.back().Precedence() >= precedence; waiting_.pop_back())
            terms_.push_back(waiting_.back());
    }

    KV_Expr* Build()
    {
        if (const std::optional<TypeMask> type = InferType(terms_, parser_.Language()))
            return BuildExpression(parser_, terms_, *type);
        RaiseError(Error::OperandTypeMismatch);
        return MakeEmptyExpr(parser_);
    }

    KV_Parse& parser_;
    const ExprOptions& options_;
    std::vector<Term> terms_;
    std::vector<Term> waiting_;
};

/// Whether the value may depend on which instance is current.
bool DependsOnInstance(KV_Expr& expression)
{
    const KV_Var* variable = expression.GetVar(true);
    return !expression.GetConstValue() && !(variable && LivesInFrame(variable->Scope()));
}

} // namespace

KV_Expr* ParseExpr(KV_Parse& parser, const ExprOptions& options)
{
    NestingGuard guard(parser);
    if (!guard) return options.required ? MakeEmptyExpr(parser) : nullptr;

    ScopedValue inMemberScope(parser.InMemberScope(), false);
    KV_Expr* expression = OperatorListParser(parser, options).Parse();
    if (!expression) {
        if (!options.required) return nullptr;
        RaiseError(Error::ExpectingExpression);
        return MakeEmptyExpr(parser);
    }
    return inMemberScope.Saved() && DependsOnInstance(*expression) ? MakeCallersExpr(parser, *expression) : expression;
}

KV_Expr* ParseExpr(KV_Parse& parser, const ExprOptions& options, ParenState& parens)
{
    DecideParentheses(parser, parens);
    return ParseExpr(parser, options);
}

KV_Expr* ParseTypedExpr(KV_Parse& parser, TypeMask type)
{
    KV_Expr* expression = ParseRequiredExpr(parser);
    if (!type.IsNone() && !expression->GetTypeMask().IsAssignableTo(type)) RaiseError(Error::TypeMismatch);
    return expression;
}

// brace-list := expression {"," expression} "}"
KV_Expr* ParseBraceList(KV_Parse& parser, TypeMask arrayType)
{
    if (arrayType.GetDims() != -1 && arrayType.GetDims() != KV_UNKDIM) RaiseError(Error::ExpectingDynamicArray);
    ExprList elements;
    for (bool more = !parser.At(Token::BraceClose); more; more = parser.IsToken(Token::Comma))
        elements.push_back(ParseTypedExpr(parser, arrayType.Element()));
    parser.Expect(Token::BraceClose);
    return MakeArrayExpr(parser, elements, arrayType);
}

void MakeBoundPairs(KV_Parse& parser, ExprList& upperBounds, ExprList& bounds, bool useOptionBase)
{
    for (KV_Expr* upper : upperBounds) {
        bounds.push_back(NewLowerBoundLiteral(parser, useOptionBase));
        bounds.push_back(upper);
    }
    upperBounds.clear();
}

const MonadicDescriptor* PeekPrefixOperator(const KV_Parse& parser)
{
    if (parser.Code().IsTokenBlocked(parser.CurrentToken())) return nullptr;
    return GetKeywordRegistry().FindMonadicOp(parser.Language(), parser.CurrentToken());
}

PrefixOperator TakePrefixOperator(KV_Parse& parser, const MonadicDescriptor& descriptor)
{
    parser.NextToken();
    if (!HasDollarForm(descriptor.number)) return {&descriptor, MonadicForm::Plain};
    if (parser.IsToken(Token::Dollar)) return {&descriptor, MonadicForm::Dollar};
    return {&descriptor, parser.IsNet() ? MonadicForm::Plain : MonadicForm::Variant};
}

} // namespace kvb
