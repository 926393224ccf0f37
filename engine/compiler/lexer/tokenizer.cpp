// The tokenizer's text, its tests of the current token, and its look-ahead.
#include "engine/compiler/lexer/tokenizer.h"

#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/lexer/keywords.h"
#include "engine/compiler/parsing.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/core/unit/code_unit.h"

#include <algorithm>

namespace kvb {
namespace {

/// Whether `text` begins with `word`, in any letter case, and a blank.
bool BeginsWithWordAndBlank(std::wstring_view text, std::wstring_view word)
{
    // The size test is strict, so the character after the word exists when it is read. A text that
    // ends right after the word does not match, and neither does "Assume x" for the word "As",
    // because "s" is no blank.
    return text.size() > word.size() && EqualsNoCase(text.substr(0, word.size()), word) &&
           IsBlankChar(text[word.size()]);
}

} // namespace

// The member initializers have already given `text_` its single blank when Rewind runs, and
// `keywords_` is set before anything is scanned.
KV_ParseBase::KV_ParseBase(CodeUnit& code, Dialect dialect)
    : code_(code), keywords_(&GetKeywordTable(dialect)), language_(dialect)
{
    Rewind();
}

void KV_ParseBase::SetText(Parsing* parsing, std::wstring_view text, int user)
{
    // Everything from the first zero character on is dropped. Without one, `find` answers npos and
    // `substr` keeps the whole text.
    text = text.substr(0, text.find(L'\0'));
    parsing_ = parsing;
    // An empty text becomes one blank, so `text_` is never empty. The new string is complete
    // before the old one is replaced, so `text` may even be a view into `text_`.
    text_ = std::wstring(text.empty() ? L" " : text);
    user_ = user;
    // Must come before Rewind, which numbers the lines from it.
    firstLine_ = parsing ? parsing->FirstLine() : 1;
    Rewind();
}

void KV_ParseBase::Rewind()
{
    at_ = {};
    // The reset above has put both numbers back to 1, which is wrong for a text that starts
    // further down in its module.
    at_.line = at_.scanLine = firstLine_;
    BeginLine();
}

// The current token stays as it was read, since `at_` is not scanned again here.
void KV_ParseBase::SetLanguage(Dialect dialect)
{
    language_ = dialect;
    keywords_ = &GetKeywordTable(dialect);
    if (parsing_) parsing_->SetLanguage(dialect);
}

KV_Project* KV_ParseBase::GetProject() const { return parsing_ ? &parsing_->Project() : code_.SelectedProject(); }

// The answer tells the operator, not its role: "=" is the same token in a comparison, so this is
// meaningful only where an assignment may stand. AssignKind::Set never comes from here.
std::optional<AssignKind> KV_ParseBase::GetAssignOpKind() const
{
    switch (at_.token) {
    case Token::CmpEq: return AssignKind::Let;
    case Token::PlusEq: return AssignKind::Add;
    case Token::MinusEq: return AssignKind::Sub;
    case Token::MultiplyEq: return AssignKind::Mul;
    case Token::DivideEq: return AssignKind::Div;
    case Token::DivideIntEq: return AssignKind::IntDiv;
    case Token::PowerEq: return AssignKind::Pow;
    case Token::ShiftLeftEq: return AssignKind::ShiftLeft;
    case Token::ShiftRightEq: return AssignKind::ShiftRight;
    case Token::ConcatEq: return AssignKind::Concat;
    default: return std::nullopt;
    }
}

bool KV_ParseBase::IsToken(Token token)
{
    if (!At(token)) return false;
    NextToken();
    return true;
}

Token KV_ParseBase::IsOneOf(std::span<const Token> tokens)
{
    const Token token = at_.token;
    // Token::no is the sign of a miss, so listing it among `tokens` would make a match look like
    // one.
    if (std::ranges::find(tokens, token) == tokens.end()) return Token::no;
    NextToken();
    return token;
}

bool KV_ParseBase::Expect(Token token)
{
    // After a miss the unexpected token is still current, so the caller goes on from it.
    if (IsToken(token)) return true;
    RaiseExpectingToken(token);
    return false;
}

Token KV_ParseBase::ExpectOneOf(std::span<const Token> tokens)
{
    const Token token = IsOneOf(tokens);
    if (token == Token::no) RaiseExpectingTokens(tokens);
    return token;
}

// The character is tested first, so in "a .b" the dot is left unconsumed for the caller.
bool KV_ParseBase::IsAdjacentDot() { return at_.previousFollowingChar == L'.' && IsToken(Token::Dot); }

bool KV_ParseBase::EnterDirectiveComment()
{
    // The "#" must touch the "'": a blank between them leaves an ordinary comment.
    if (!At(Token::Comment) || at_.followingChar != L'#') return false;
    NextToken();
    NextToken();
    return true;
}

void KV_ParseBase::SkipParenthesized()
{
    // In "b(c)d)" the inner "(" raises the depth to 1, the first ")" brings it back to 0, and the
    // second one, met at 0, ends the skip. That ")" stays current for the caller to consume; if
    // the line ends first, nothing is reported here.
    for (int depth = 0; !At(Token::no) && !At(Token::Comment); NextToken()) {
        if (At(Token::ParenOpen)) ++depth;
        if (At(Token::ParenClose) && depth-- == 0) return;
    }
}

// operand = ["New"] ("TypeOf" operand ("Is" | "IsNot") type name | cast "(" ... ")" | head {tail})
// tail    = ("." | "!") name | "(" ... ")"
void KV_ParseBase::SkipOperand()
{
    const auto skipList = [this] {
        Expect(Token::ParenOpen);
        SkipParenthesized();
        Expect(Token::ParenClose);
    };

    size_t openTypeTests = 0;
    // Counts nested prefixes, with an optional New around each: "TypeOf TypeOf x Is A Is B" gives
    // 2, and the loop at the end then expects two type tests.
    for (IsToken(Token::New); IsToken(Token::TypeOf); IsToken(Token::New)) ++openTypeTests;

    if (IsOneOf({Token::CType, Token::DirectCast, Token::TryCast}) != Token::no) {
        skipList();
    } else {
        IsToken(Token::Dot);
        // Joins a "#" and what follows into one date token, so that the single NextToken below
        // passes all of it.
        ScanDate();
        // A "(" is left for the loop, which treats a parenthesized head like an argument list.
        if (!At(Token::ParenOpen)) NextToken();
        while (true) {
            if (At(Token::ParenOpen)) {
                skipList();
            } else if (IsOneOf({Token::Bang, Token::Dot}) != Token::no) {
                NextToken();
            } else {
                break;
            }
        }
    }

    for (; openTypeTests > 0; --openTypeTests) {
        // IsNot is tried quietly first, because Expect would report an error for it.
        if (!IsToken(Token::IsNot)) Expect(Token::Is);
        // For "A.B" this steps over A, takes the dot that touches it, and steps over B.
        do NextToken();
        while (IsAdjacentDot());
    }
}

// A colon separates statements and Else ends the branch of a one-line If, so both count as an end
// beside the line's own end and a comment.
bool KV_ParseBase::AtEndOfStatement() const
{
    return At(Token::no) || At(Token::Comment) || At(Token::Else) || At(Token::Colon);
}

bool KV_ParseBase::IsSimpleName() const { return AtName() && PeekChar() != L'(' && PeekChar() != L'.'; }

std::wstring_view KV_ParseBase::TextAhead() const { return std::wstring_view(text_).substr(at_.scan); }

bool KV_ParseBase::IsTextAhead(std::wstring_view text) const { return TextAhead().starts_with(text); }

// Compares the raw text after the current token, so no token is consumed and the position does not
// move.
bool KV_ParseBase::IsAsOrNewAhead() const
{
    return BeginsWithWordAndBlank(TextAhead(), GetTokenText(Token::As)) ||
           BeginsWithWordAndBlank(TextAhead(), GetTokenText(Token::New));
}

bool KV_ParseBase::IsQualifierAhead() const
{
    // Without a "(" only a dot qualifies. Behind a "(" blanks are passed over, so "(  Of T)"
    // counts, while "(x)" is a plain argument list.
    if (Peek() != L'(') return Peek() == L'.';
    size_t word = 1;
    while (IsBlankChar(Peek(word))) ++word;
    return BeginsWithWordAndBlank(TextAhead().substr(word), GetTokenText(Token::Of));
}

void KV_ParseBase::Dump(DumpWriter& writer) const
{
    writer.Field(L"language_", language_);
    writer.Field(L"user_", user_);
    writer.Field(L"linenum_", at_.line);
    writer.Field(L"nextlinenum_", at_.scanLine);
    writer.Field(L"offset", GetTokenColumn());
    writer.Field(L"line", L'"' + GetLineTextMarked() + L'"');
    writer.Field(L"token_", at_.text);
    writer.Field(L"tokentype_", at_.token);
    writer.Field(L"tokenvartype_", at_.varType);
    writer.Field(L"lineisbad_", lineIsBad_);
    writer.Field(L"ignorenextfetch_", false); // part of the format; no token is ever pushed back
    if (parsing_) {
        DumpWriter section(writer, L"Parsing");
        parsing_->Dump(section);
    }
}

} // namespace kvb
