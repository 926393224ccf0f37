// Reads the operands of a statement from a short description of them.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/core/errors.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {
namespace {

class PatternReader {
public:
    PatternReader(KV_Parse& parser, ExprList& operands) : parser_(parser), operands_(operands) {}

    void Read(char letter)
    {
        switch (letter) {
        case '[': return groups_.push_back(Group::Undecided);
        case ']': return groups_.pop_back();
        case '(': return void(parser_.Expect(Token::ParenOpen));
        case ')': return void(parser_.Expect(Token::ParenClose));
        case ',': return void(parser_.Expect(Token::Comma));
        case 'A':
        case 'a': return ReadArrayVariable();
        case '%': return ReadValue(KV_INT16);
        case '&':
        case '?': return ReadValue(KV_INT32);
        case '!': return ReadValue(KV_SNG);
        case '#': return ReadValue(KV_DBL);
        case '$': return ReadValue(KV_STR);
        case '~': return ReadValue(KV_BOOL);
        }
    }

    void Finish()
    {
        if (!pending_) return;
        RaiseError(Error::UnexpectedExpression);
        operands_.push_back(pending_);
    }

private:
    /// The first value of an optional group decides whether the others are wanted.
    enum class Group { Undecided, Required, Abandoned };

    void ReadValue(TypeMask type)
    {
        Group& group = groups_.back();
        if (group == Group::Abandoned) return;
        if (!pending_ && (!taken_ || parser_.IsToken(Token::Comma))) pending_ = ParseOptionalExpr(parser_);

        if (pending_ && pending_->GetTypeMask().IsAssignableTo(type)) {
            operands_.push_back(std::exchange(pending_, nullptr));
            taken_ = true;
            group = Group::Required;
        } else if (group == Group::Undecided) {
            group = Group::Abandoned;
        } else if (pending_) {
            RaiseError(Error::TypeMismatch);
        } else {
            RaiseError(taken_ ? Error::ExpectingComma : Error::ExpectingExpression);
        }
    }

    void ReadArrayVariable()
    {
        if (!pending_ && taken_) parser_.Expect(Token::Comma);
        KV_Var* variable = !pending_ && parser_.AtName() ? ExpectVariable(parser_) : nullptr;
        if (!variable) return RaiseError(Error::ExpectingArrayVar);
        taken_ = true;
        const TypeMask suffix = ParseTypeCharacter(parser_);
        if (!suffix.IsNone() && suffix != variable->GetTypeMask().Element()) RaiseError(Error::VarTypeDiffers);
        operands_.push_back(MakeVarOperand(parser_, *variable));
    }

    KV_Parse& parser_;
    ExprList& operands_;
    std::vector<Group> groups_{Group::Required};
    /// Parsed, but not yet accepted by a letter.
    KV_Expr* pending_ = nullptr;
    /// Whether the next operand needs a comma before it.
    bool taken_ = false;
};

} // namespace

void ParseArgPattern(KV_Parse& parser, ExprList& operands, std::string_view pattern)
{
    PatternReader reader(parser, operands);
    for (const char letter : pattern) reader.Read(letter);
    reader.Finish();
}

} // namespace kvb
