// Turns the tokens of literals into values, whatever the locale.
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/evaluators.h"

#include <algorithm>
#include <limits>

namespace kvb {
namespace {

/// Consumes the current token and converts its text; for VT_EMPTY, to the number that it looks like.
Variant ConvertTokenText(KV_Parse& parser, VARTYPE type)
{
    // Text and emptiness are both taken before NextToken, which replaces the current token.
    Variant value(ToBstr(parser.TokenText()));
    const bool isEmpty = parser.TokenText().empty();
    parser.NextToken();
    if (isEmpty)
        RaiseError(Error::TypeMismatch);
    else
        StringToNumberInPlace(value, parser.Code(), type, true, OnFailure::Raise);
    return value;
}

bool IsAllDigits(std::wstring_view text)
{
    // all_of is true for an empty range, so empty text needs its own test. A sign or a decimal
    // point fails here, which sends the text to the general conversion.
    return !text.empty() && std::ranges::all_of(text, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

/// Zero after raising an overflow.
template <class Integer>
Integer IntegerOfDigits(std::wstring_view digits)
{
    // The builtins check at the width of Integer. With an 8-bit unsigned type, "256" gets to 25,
    // then 250, and adding 6 overflows.
    Integer value = 0;
    for (const wchar_t digit : digits)
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, digit - L'0', &value))
            return Failure<Integer>(Error::Overflow);
    return value;
}

/// Nothing unless `type` is an integer type. Without a type, a Long unless that is too small.
std::optional<Variant> IntegerLiteral(std::wstring_view digits, VARTYPE type)
{
    // Without a type, "3000000000" raises an overflow where int64Variants is off, because it is
    // read as VT_I4; where it is on, the result is a VT_I8.
    if (type == VT_EMPTY) {
        if (!g_platform.int64Variants) return IntegerLiteral(digits, VT_I4);
        const int64_t number = IntegerOfDigits<int64_t>(digits);
        // Digits carry no sign, so testing the upper limit is enough: 2147483647 stays VT_I4 and
        // 2147483648 becomes VT_I8, even behind a minus, which is applied later.
        const bool fits = number <= std::numeric_limits<int32_t>::max();
        return Variant::Adopt(fits ? NumberAsVariant<VT_I4>(number) : NumberAsVariant<VT_I8>(number));
    }
    // Stays empty for a type that is not an integer type, which makes ParseTypedNumber convert the
    // text instead.
    std::optional<Variant> value;
    VisitNumberType(type, [&]<VARTYPE Type>() {
        if constexpr (kIsIntegerType<Type>)
            value = Variant::Adopt(NumberAsVariant<Type>(IntegerOfDigits<NumberOf<Type>>(digits)));
    });
    return value;
}

Variant ParseTypedNumber(KV_Parse& parser)
{
    // Behind a minus the current token may be something other than a number; VT_EMPTY then lets
    // its text decide.
    const VARTYPE type = parser.At(Token::litNumber) ? parser.TokenVarType() : VARTYPE{VT_EMPTY};
    if (IsAllDigits(parser.TokenText())) {
        if (std::optional<Variant> integer = IntegerLiteral(parser.TokenText(), type)) {
            parser.NextToken();
            return std::move(*integer);
        }
    }
    return ConvertTokenText(parser, type);
}

std::optional<Variant> ValueOfWordOrString(const KV_Parse& parser)
{
    // Leaves the token in place; the caller moves on once it has a value. Nothing, Empty and Null
    // stay distinct: an object variant with a null pointer, a default Variant and VT_NULL.
    switch (parser.CurrentToken()) {
    case Token::litString: return Variant(ToBstr(parser.StringLiteral()));
    case Token::True:
    case Token::Win32: return Variant(true);
    case Token::False:
    case Token::Win16:
    case Token::Win64:
    case Token::Debug: return Variant(false);
    case Token::Nothing: return Variant(ComPtr<IDispatch>());
    case Token::Empty: return Variant();
    case Token::Null: {
        Variant null;
        null.vt = VT_NULL;
        return null;
    }
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Variant> ParseLiteralConstant(KV_Parse& parser, bool allowMinus)
{
    // IsToken consumes the minus, so there is no way back to std::nullopt from here: what follows
    // is converted as a number or raises an error.
    if (allowMinus && parser.IsToken(Token::Minus)) {
        Variant number = ParseTypedNumber(parser);
        VariantMonadicOp(number, parser.Code(), KV_OPNUM_NEG, OperandKind::Variant);
        return number;
    }
    if (parser.At(Token::litNumber)) return ParseTypedNumber(parser);
    if (parser.At(Token::litDate) || (parser.At(Token::Pound) && parser.ScanDate()))
        return ConvertTokenText(parser, VT_DATE);

    std::optional<Variant> value = ValueOfWordOrString(parser);
    if (value) parser.NextToken();
    return value;
}

int32_t EvaluateConstantInt16(KV_Parse& parser) { return VariantToInt16(EvaluateConstant(parser)); }

} // namespace kvb
