// Matches the arguments of a call with the declared parameters while compiling.
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/calls/call_nodes.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/core/errors.h"
#include "engine/declarations/module/block.h"

namespace kvb {
namespace {

// Turns the source text after a procedure's name into one expression per listed parameter, in
// declared order, with defaults for omitted ones and a ParamArray gathered into a single last
// entry. Bind first settles who owns an opening parenthesis, then takes a short path for a lone
// required argument or goes through BindList. BindList collects values into slots by position, so
// named arguments may come in any order, and only then appends them to the caller's list. A binder
// serves one call, since parenthesized_ describes that call alone.
class CallBinder {
public:
    CallBinder(const KV_Block& block, KV_Parse& parser, AssignKind use)
        : block_(block), parser_(parser), use_(use), fixedCount_(block.GetListedArgCount())
    {
        hasParamArray_ = fixedCount_ > 0 && block.GetArgKind(fixedCount_ - 1) == ArgKind::ParamArray;
        // From here on fixedCount_ is also the index of the ParamArray: with three listed
        // parameters, the last a ParamArray, it becomes 2.
        if (hasParamArray_) --fixedCount_;
    }

    // call-arguments := "(" list ")" | list
    void Bind(ExprList& arguments)
    {
        const bool startedWithParen = parser_.At(Token::ParenOpen);
        parenthesized_ = startedWithParen && OwnsParenthesis();
        if (parenthesized_) parser_.NextToken();

        if (TakesOnePlainArgument(startedWithParen))
            arguments.push_back(ParseOnlyArgument());
        else if (block_.GetListedArgCount() > 0)
            BindList(arguments);
        if (parenthesized_) parser_.Expect(Token::ParenClose);
    }

private:
    bool OwnsParenthesis() const
    {
        // After a procedure without parameters, it indexes the result.
        if (block_.GetListedArgCount() == 0) return parser_.PeekChar() == L')';
        // Under CallOrLet the parenthesis may merely begin the first argument's expression; it
        // then stays unread for the argument parser.
        return use_ != AssignKind::CallOrLet || block_.IsProperty() || OpensArgumentList(parser_, block_.HasResult());
    }

    bool TakesOnePlainArgument(bool startedWithParen) const
    {
        // Both counts must be 1, and a name ahead needs the slots of BindList to be matched.
        if (block_.GetArgCount() != 1 || fixedCount_ != 1 || IsNamedArgumentAhead(parser_)) return false;
        if (block_.GetArgKind(0) != ArgKind::Required) return false;
        return block_.HasResult() ? parenthesized_ && use_ != AssignKind::CallOrLet : !startedWithParen;
    }

    KV_Expr* ParseOnlyArgument() const
    {
        const TypeMask type = block_.GetArgType(0);
        const bool needsArray = type.IsArray() && !type.IsByteOrCharArray();
        KV_Expr* argument = needsArray ? ParseArrayArgument(parser_, nullptr, type) : ParseTypedExpr(parser_, type);
        Coerce(argument, 0);
        return argument;
    }

    bool Coerce(KV_Expr*& argument, int position) const
    {
        return CoerceArgument(parser_, argument, block_.GetArgType(position), block_.IsArgByRef(position));
    }

    /// Whether something follows the name that is to be read as arguments.
    bool HasList() const
    {
        if (parenthesized_) return true;
        if (IsLet(use_) || (use_ == AssignKind::Call && fixedCount_ == 0)) return AtStatementArguments(parser_);
        return NeedsFixedArgument();
    }

    // The ParamArray lies outside the loop, so a procedure with only optional parameters yields
    // false, and a bare name read as a value gets the defaults.
    bool NeedsFixedArgument() const
    {
        for (int position = 0; position < fixedCount_; ++position)
            if (block_.GetArgKind(position) == ArgKind::Required) return true;
        return false;
    }

    void BindList(ExprList& arguments)
    {
        ExprList slots(fixedCount_);
        // With no fixed parameters there are no slots to fill, so the reader must be skipped and
        // the ParamArray takes the whole list.
        const bool restFollows = HasList() && (fixedCount_ == 0 || ReadFixedArguments(slots));

        for (int position = 0; position < fixedCount_; ++position) {
            if (!slots[position] && block_.GetArgKind(position) == ArgKind::Required)
                RaiseErrorEx(Error::ParameterRequiresExpression, block_.GetArgName(position));
            arguments.push_back(slots[position] ? slots[position]
                                                : MakeOmittedArgExpr(parser_, block_.GetArgDefault(position)));
        }
        if (!hasParamArray_) return;
        const TypeMask type = block_.GetArgType(fixedCount_);
        arguments.push_back(restFollows
                                ? ParseParamArrayArgs(parser_, parenthesized_, ParenState::Settled, type)
                                : MakeArrayOperand(parser_, {}, type.GetDims() == -1 ? type.WithDims(1) : type));
    }

    /// True when arguments for the ParamArray follow.
    bool ReadFixedArguments(ExprList& slots) const
    {
        // Bind has already consumed an owned parenthesis, so the argument parser must not look for
        // one again.
        ArgumentListState state{parenthesized_ ? ParenState::Settled : ParenState::Undecided};
        for (int position = 0;; ++position) {
            CallArgument argument = ParseArgument(parser_, &block_, position, state);
            if (argument.value) {
                // In a call such as F 1, a:=2, where a is the first parameter, both values claim
                // slot 0 and the second is refused.
                if (slots[argument.position]) return Failure(Error::ParameterAlreadyGiven);
                // Coercion may replace the expression through the reference, so the slot is filled
                // only afterwards.
                if (!Coerce(argument.value, argument.position)) return false;
                slots[argument.position] = argument.value;
            } else if (state.named) {
                return false;
            } else if (position > 0 && block_.GetArgKind(position) == ArgKind::Required) {
                return Failure(Error::ExpectingExpression);
            }

            if (!parser_.IsToken(Token::Comma)) return false;
            // With two fixed parameters and a ParamArray, F 1, 2, 3 stops at the comma after 2,
            // where position is 1, and leaves 3 to BindList. Once names are used, position no
            // longer tells which slot was filled, so this count is not applied.
            if (!state.named && position + 1 == fixedCount_)
                return hasParamArray_ || Failure(Error::WrongParameterCount);
        }
    }

    const KV_Block& block_;
    KV_Parse& parser_;
    AssignKind use_;
    int fixedCount_;
    bool hasParamArray_ = false;
    bool parenthesized_ = false;
};

} // namespace

void KV_Block::BindCall(KV_Parse& parser, ArgVector& arguments, AssignKind use)
{
    CallBinder(*this, parser, use).Bind(arguments);
}

KV_Op* KV_Block::CompileCall(KV_Parse& parser, ArgVector& arguments, bool, AssignKind use)
{
    return CreateCallFactorOp(parser, *this, arguments, use);
}

} // namespace kvb
