// Built-ins that search, cut and compose strings.
#include "engine/core/variant/strings.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/builtins/text_argument.h"
#include "engine/runtime/calls/builtin.h"

#include <algorithm>

namespace kvb {
namespace {

// Searches, cuts, pads, replaces, compares and repeats strings. Macros count positions from 1 and
// read 0 as not found, while the string views count from 0, hence the steps of one throughout. A
// body typically settles Null first, then checks its numbers, then reads its strings through
// TextArgument, and hands on a newly made string. The templates count in their Unit, so a position
// or length is in characters for wchar_t and in bytes for char.
constexpr int32_t kReplaceAll = -1;
// Also the lowest start InStrRev accepts: -2 and below raise.
constexpr int32_t kFromTheEnd = -1;

/// Makes the result Null when one of the arguments is.
template <class... Values>
bool PassesNull(BuiltinCall& call, Values&... arguments)
{
    // Tests from left to right and stops at the first Null. On true the result is already set and
    // the caller must simply return.
    if (!(arguments.IsNull(call.code) || ...)) return false;
    call.result->SetNull();
    return true;
}

// The byte forms of the built-ins are the same templates with `char` as their unit.

template <class Unit>
void SetUnits(BuiltinCall& call, std::basic_string_view<Unit> units)
{
    // The length goes over in bytes, so 3 characters make 6, and a byte form can pass an odd
    // number.
    Bstr text = call.code.Values().MakeText({reinterpret_cast<const char*>(units.data()), units.size() * sizeof(Unit)});
    if (!text) return RaiseError(Error::OutOfMemory);
    call.result->SetBSTRMove(std::move(text));
}

template <class Unit>
void InStr(BuiltinCall& call)
{
    // The optional start comes first, so a third argument shifts the others: two arguments are
    // text and sought, three are start, text and sought.
    const size_t textPosition = call.Optional(2) ? 1 : 0;
    const int32_t start = textPosition > 0 ? call.Int32(0) : 1;
    if (start < 1) return RaiseError(Error::BadStringIndex);
    if (PassesNull(call, call[textPosition], call[textPosition + 1])) return;

    const TextArgument textArgument(call[textPosition]), soughtArgument(call[textPosition + 1]);
    const auto text = textArgument.Units<Unit>(), sought = soughtArgument.Units<Unit>();
    const size_t from = start - 1;
    // A start beyond the text finds nothing. Sought `a` in `abcabc` from 3 searches from offset 2,
    // finds offset 3 and answers 4.
    const size_t found = from >= text.size() ? text.npos : sought.empty() ? 0 : text.find(sought, from);
    call.result->SetInt32(found == text.npos ? 0 : found + 1);
}

void InStrRev(BuiltinCall& call)
{
    if (PassesNull(call, call[0], call[1])) return;
    const int32_t start = call.Int32(2, kFromTheEnd);
    if (start < kFromTheEnd) return RaiseError(Error::InvalidArgument);

    const TextArgument textArgument(call[0]), soughtArgument(call[1]);
    const std::wstring_view text = textArgument.Units(), sought = soughtArgument.Units();
    const size_t end = start == kFromTheEnd ? text.size() : start;
    // A start beyond the text answers 0, unlike an omitted one, which means the whole text.
    if (end > text.size()) return call.result->SetInt32(0);
    if (sought.empty()) return call.result->SetInt32(end);
    // A match must lie wholly before `end`: `c` in `abcabc` with start 5 is sought in `abcab` and
    // gives 3.
    const size_t found = text.substr(0, end).rfind(sought);
    call.result->SetInt32(found == text.npos ? 0 : found + 1);
}

enum class Side { Left, Right };

template <class Unit, Side side>
void TakeEnd(BuiltinCall& call)
{
    if (PassesNull(call, call[0])) return;
    const int32_t length = call.Int32(1);
    if (length < 0) return RaiseError(Error::InvalidArgument);

    const TextArgument argument(call[0]);
    const auto text = argument.Units<Unit>();
    // A length beyond the text takes all of it. The right 2 of `abc` start at 3 - 2 = 1 and give
    // `bc`.
    const size_t taken = std::min<size_t>(length, text.size());
    SetUnits(call, text.substr(side == Side::Left ? 0 : text.size() - taken, taken));
}

template <class Unit>
void Mid(BuiltinCall& call)
{
    if (PassesNull(call, call[0])) return;
    const int32_t start = call.Int32(1);
    // An omitted length means all the rest, as substr trims it to what is there.
    const int32_t length = call.Int32(2, INT32_MAX);
    if (length < 0) return RaiseError(Error::InvalidArgument);
    if (start < 1) return RaiseError(Error::BadStringIndex);

    const TextArgument argument(call[0]);
    const auto text = argument.Units<Unit>();
    // substr throws when its offset lies past the end, so the offset is capped: start 9 in `abc`
    // gives an empty string, start 2 gives `bc`.
    SetUnits(call, text.substr(std::min<size_t>(start - 1, text.size()), length));
}

template <Side side>
void Justify(BuiltinCall& call)
{
    if (PassesNull(call, call[0])) return;
    const int32_t length = call.Int32(1);
    if (length < 0) return RaiseError(Error::InvalidArgument);

    const TextArgument argument(call[0]);
    // Text that is too long loses its right end on both sides: `abcd` in 2 gives `ab` for RSet as
    // well.
    const std::wstring_view text = argument.Units().substr(0, length);
    Bstr padded = AllocateText(length);
    // AllocateText has raised the error already.
    if (!padded) return;
    // Blanks fill the whole string first and the text is laid over them: `ab` set right in 5
    // starts at offset 3.
    std::fill_n(padded.Get(), length, L' ');
    std::ranges::copy(text, padded.Get() + (side == Side::Left ? 0 : length - text.size()));
    call.result->SetBSTRMove(std::move(padded));
}

void GetChar(BuiltinCall& call)
{
    const TextArgument argument(call[0]);
    const std::wstring_view text = argument.Units();
    const int32_t index = call.Int32(1);
    if (index < 1 || index > std::ssize(text)) return RaiseError(Error::BadStringIndex);
    call.result->SetChar(text[index - 1]);
}

void Replace(BuiltinCall& call)
{
    const int32_t start = call.Int32(3, 1);
    const int32_t limit = call.Int32(4, kReplaceAll);
    if (start < 1) return RaiseError(Error::BadStringIndex);
    if (limit < kReplaceAll) return RaiseError(Error::InvalidArgument);

    const TextArgument textArgument(call[0]), soughtArgument(call[1]), replacementArgument(call[2]);
    const std::wstring_view sought = soughtArgument.Units(), replacement = replacementArgument.Units();
    std::wstring_view text = textArgument.Units();
    // What precedes the start is missing from the result too: replacing `a` by `x` in `abcabc`
    // from 3 gives `cxbc`. A start past the end gives an empty string.
    text.remove_prefix(std::min<size_t>(start - 1, text.size()));

    // A limit of 0 replaces nothing and gives back the text from the start position on.
    Bstr replaced = ReplacedText(text, sought, replacement, limit == kReplaceAll ? SIZE_MAX : limit);
    if (!replaced) return RaiseError(Error::OutOfMemory);
    call.result->SetBSTRMove(std::move(replaced));
}

void StrComp(BuiltinCall& call)
{
    if (PassesNull(call, call[0], call[1])) return;
    // Without a third argument the code unit's own comparison setting decides; with one, 1 and
    // above ignore case.
    const bool ignoreCase = call.Optional(2) ? call.Int16(2) >= 1 : call.code.ComparesText();
    const TextArgument left(call[0]), right(call[1]);
    const int order = BstrCompare(left.Units(), right.Units(), ignoreCase);
    // Reduces any positive or negative order to 1 or -1, so that macros can test for exact values.
    call.result->SetInt32((order > 0) - (order < 0));
}

void ConvertText(BuiltinCall& call)
{
    if (PassesNull(call, call[0])) return;
    call.result->SetBSTRMove(StrConvText(call[0].GetBSTR(TextMode::Locale), Flags<StrConv>::FromBits(call.Int16(1))));
}

void StrDup(BuiltinCall& call)
{
    const int32_t count = call.Int32(0);
    if (count < 0) return RaiseError(Error::InvalidArgument);
    const bool isText = call[1].GetContentVarType() == VT_BSTR;
    // A string gives its first character, any other value is taken as a character code: 3 and 65
    // make `AAA`.
    const wchar_t ch = isText ? WideText(call[1].GetBSTR(TextMode::Locale)).FirstChar() : call.Int16(1);

    Bstr repeated = AllocateText(count);
    if (!repeated) return;
    std::fill_n(repeated.Get(), count, ch);
    call.result->SetBSTRMove(std::move(repeated));
}

void RepeatCharacter(BuiltinCall& call)
{
    // Adds only the test for a Null character; PassesNull has then set the result, and StrDup must
    // not run.
    if (!PassesNull(call, call[1])) StrDup(call);
}

} // namespace

BuiltinFamily StringBuiltins()
{
    // InStr starts with `?` and not `S` because its first argument may be the start number or the
    // text.
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::GetChar, "$&", KV_CHAR, GetChar).Foldable().NetOnly(),
        Builtin(Token::InStr, "?S[S", KV_VARIANT, InStr<wchar_t>).Foldable(),
        Builtin(Token::InStrB, "?S[S", KV_VARIANT, InStr<char>).Foldable().ClassicOnly(),
        Builtin(Token::InStrRev, "SS[&", KV_VARIANT, InStrRev).Foldable(),
        Builtin(Token::Left, "S&", KV_STR, TakeEnd<wchar_t, Side::Left>).Foldable(),
        Builtin(Token::LeftB, "S&", KV_STR, TakeEnd<char, Side::Left>).Foldable().ClassicOnly(),
        Builtin(Token::LSet, "S&", KV_STR, Justify<Side::Left>).Foldable().NetOnly(),
        Builtin(Token::Mid, "S&[&", KV_STR, Mid<wchar_t>).Foldable(),
        Builtin(Token::MidB, "S&[&", KV_STR, Mid<char>).Foldable().ClassicOnly(),
        Builtin(Token::Replace, "SSS[&&", KV_STR, Replace).Foldable(),
        Builtin(Token::Right, "S&", KV_STR, TakeEnd<wchar_t, Side::Right>).Foldable(),
        Builtin(Token::RightB, "S&", KV_STR, TakeEnd<char, Side::Right>).Foldable().ClassicOnly(),
        Builtin(Token::RSet, "S&", KV_STR, Justify<Side::Right>).Foldable().NetOnly(),
        Builtin(Token::StrComp, "SS[%", KV_VARIANT, StrComp),
        Builtin(Token::StrConv, "S%", KV_STR, ConvertText),
        Builtin(Token::StrDup, "&?", KV_STR, StrDup).NetOnly(),
        Builtin(Token::String, "&?", KV_STR, RepeatCharacter).ClassicOnly(),
    };
    return kFamily;
}

} // namespace kvb
