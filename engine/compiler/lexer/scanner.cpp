// Turns characters into the next token.
#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/lexer/keywords.h"
#include "engine/compiler/lexer/tokenizer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {
namespace {

bool IsHexDigitChar(wchar_t c) { return IsDigitChar(c) || (UpperCaseChar(c) >= L'A' && UpperCaseChar(c) <= L'F'); }

VARTYPE IntegerOf(Dialect dialect) { return dialect == Dialect::Net ? VT_I4 : VT_I2; }
VARTYPE LongOf(Dialect dialect) { return dialect == Dialect::Net ? VT_I8 : VT_I4; }

VARTYPE Supported(VARTYPE type) { return type == VT_I8 && !g_platform.int64Variants ? VARTYPE{VT_I4} : type; }

VARTYPE UnsignedOf(VARTYPE type)
{
    switch (type) {
    case VT_I2: return VT_UI2;
    case VT_I4: return VT_UI4;
    case VT_I8: return VT_UI8;
    default: return type;
    }
}

/// What a type character after a number asks for; VT_EMPTY when the character is none.
struct NumberSuffix {
    VARTYPE type = VT_EMPTY;
    bool allowed = true;
};

NumberSuffix DecimalSuffix(wchar_t c, Dialect dialect, bool isWhole, bool isUnsigned)
{
    const bool net = dialect == Dialect::Net;
    switch (UpperCaseChar(c)) {
    case L'!':
    case L'F': return {VT_R4, !isUnsigned};
    case L'#':
    case L'R': return {VT_R8, !isUnsigned};
    case L'%':
    case L'I': return {IntegerOf(dialect), isWhole};
    case L'&':
    case L'L': return {LongOf(dialect), isWhole};
    case L'?': return {VT_I4, isWhole && !net};
    case L'@': return {net ? VT_DECIMAL : VT_CY, !isUnsigned};
    case L'C': return {VT_CY, !isUnsigned && !net};
    case L'D': return {VT_DECIMAL, !isUnsigned};
    case L'H': return {VT_I8, isWhole && !net};
    case L'S': return {VT_I2, isWhole && dialect != Dialect::Legacy};
    default: return {};
    }
}

NumberSuffix RadixSuffix(wchar_t c, Dialect dialect)
{
    const bool net = dialect == Dialect::Net;
    switch (UpperCaseChar(c)) {
    case L'%':
    case L'I': return {IntegerOf(dialect)};
    case L'&':
    case L'L': return {LongOf(dialect)};
    case L'?': return {VT_I4, !net};
    case L'H': return {VT_I8, !net};
    case L'S': return {VT_I2, net};
    default: return {};
    }
}

} // namespace

bool KV_ParseBase::SkipChar(wchar_t c)
{
    if (Peek() != c) return false;
    ++at_.scan;
    return true;
}

bool KV_ParseBase::SkipLetter(wchar_t upperCaseLetter)
{
    return UpperCaseChar(Peek()) == upperCaseLetter && SkipChar(Peek());
}

bool KV_ParseBase::TakeChar(wchar_t c)
{
    if (!SkipChar(c)) return false;
    at_.text += c;
    return true;
}

void KV_ParseBase::TakeWhile(bool (*wanted)(wchar_t))
{
    size_t count = 0;
    while (at_.text.size() + count < kMaxTokenLength && wanted(Peek(count))) ++count;
    at_.text.append(text_, at_.scan, count);
    at_.scan += count;
}

void KV_ParseBase::NextToken()
{

    at_.tokenLineStart = at_.scanLineStart;
    at_.line = at_.scanLine;
    at_.varType = VT_EMPTY;
    at_.tokenStart = at_.tokenEnd = at_.scan;
    at_.previousFollowingChar = std::exchange(at_.followingChar, 0);
    at_.text.clear();

    const wchar_t first = Peek();
    if (IsLineEndChar(first)) {
        at_.token = Token::no;
        return;
    }

    TakeChar(first);
    at_.token = TokenClassOf(first);
    switch (at_.token) {
    case Token::id: first == L'[' ? ScanBracketedName() : ScanWord(); break;
    case Token::op: at_.token = ScanOperator(); break;
    case Token::litString: ScanString(); break;
    case Token::litNumber: ScanNumber(); break;
    case Token::Dot:
        if (IsDigitChar(Peek())) ScanNumber();
        break;
    default: break;
    }
    FinishToken();
}

void KV_ParseBase::FinishToken()
{
    at_.followingChar = Peek();
    at_.tokenEnd = at_.scan;
    SkipBlanks();
}

Token KV_ParseBase::LookupWord() const
{
    const Token token = keywords_->Lookup(at_.text);
    return token != Token::id && code_.IsTokenUnreserved(token) ? Token::id : token;
}

void KV_ParseBase::ScanWord()
{
    TakeWhile(IsIdentifierPart);
    at_.token = LookupWord();
}

void KV_ParseBase::ScanBracketedName()
{
    at_.text.clear();
    while (!IsLineEndChar(Peek()) && at_.text.size() < kMaxTokenLength) {
        const wchar_t c = text_[at_.scan++];
        const bool doubled = (c == L'[' || c == L']') && SkipChar(c);
        if (c == L']' && !doubled) break;
        at_.text += c;
    }
    if (at_.text.empty()) at_.text = L"[]";
}

void KV_ParseBase::ScanString()
{
    while (!IsLineEndChar(Peek())) {
        const wchar_t c = text_[at_.scan++];
        if (c == L'"' && !SkipChar(L'"')) break;
        at_.text += c;
    }
    const bool isCharLiteral =
        IsNet() && StringLiteral().size() == 1 && UpperCaseChar(Peek()) == L'C' && !IsIdentifierPart(Peek(1));
    if (isCharLiteral) ++at_.scan;
}

Token KV_ParseBase::ScanOperator()
{
    const auto orWithEquals = [this](Token plain, Token withEquals) { return TakeChar(L'=') ? withEquals : plain; };
    switch (at_.text.front()) {
    case L'>':
        if (TakeChar(L'>')) return orWithEquals(Token::ShiftRight, Token::ShiftRightEq);
        return orWithEquals(Token::CmpGt, Token::CmpGe);
    case L'<':
        if (TakeChar(L'>')) return Token::CmpNe;
        if (TakeChar(L'<')) return orWithEquals(Token::ShiftLeft, Token::ShiftLeftEq);
        return orWithEquals(Token::CmpLt, Token::CmpLe);
    case L':': return orWithEquals(Token::Colon, Token::ColonEq);
    case L'+': return orWithEquals(Token::Plus, Token::PlusEq);
    case L'-': return orWithEquals(Token::Minus, Token::MinusEq);
    case L'*': return orWithEquals(Token::Multiply, Token::MultiplyEq);
    case L'/': return orWithEquals(Token::Divide, Token::DivideEq);
    case L'\\': return orWithEquals(Token::DivideInt, Token::DivideIntEq);
    case L'^': return orWithEquals(Token::Power, Token::PowerEq);
    default: break;
    }

    if (UpperCaseChar(Peek()) == L'H' || UpperCaseChar(Peek()) == L'O') {
        ScanRadixNumber();
        return Token::litNumber;
    }
    // In "n&=1" the ampersand is the name's type character.
    const bool standsApart = at_.tokenStart == at_.tokenLineStart || IsBlankChar(text_[at_.tokenStart - 1]);
    return standsApart ? orWithEquals(Token::Concat, Token::ConcatEq) : Token::Concat;
}

// number = (digits ["." [digits]] | "." digits) [("D" | "E") ["+" | "-"] digits] ["U"] [type character]
void KV_ParseBase::ScanNumber()
{
    at_.token = Token::litNumber;
    TakeWhile(IsDigitChar);
    if (at_.text.front() == L'.' || TakeChar(L'.')) {
        TakeWhile(IsDigitChar);
        at_.varType = VT_R8;
    }

    const wchar_t letter = UpperCaseChar(Peek());
    if ((letter == L'D' || letter == L'E') && (IsDigitChar(Peek(1)) || Peek(1) == L'+' || Peek(1) == L'-')) {
        TakeChar(Peek());
        if (!TakeChar(L'+')) TakeChar(L'-');
        TakeWhile(IsDigitChar);
        at_.varType = VT_R8;
    }
    ScanNumberType(SkipLetter(L'U'));
}

void KV_ParseBase::ScanNumberType(bool isUnsigned)
{
    const bool isWhole = at_.varType == VT_EMPTY;
    const NumberSuffix suffix = DecimalSuffix(Peek(), language_, isWhole, isUnsigned);
    if (suffix.type != VT_EMPTY) {
        ++at_.scan;
        at_.varType = Supported(suffix.type);
    }
    if (isUnsigned) at_.varType = UnsignedOf(at_.varType);
    if (!suffix.allowed || (isUnsigned && (!isWhole || suffix.type == VT_EMPTY))) RaiseError(Error::TypeMismatch);
}

// number = "&" ("H" | "O") hex digits ["U"] [type character]
void KV_ParseBase::ScanRadixNumber()
{
    TakeChar(Peek());
    const size_t prefixLength = at_.text.size();
    TakeWhile(IsHexDigitChar);
    wchar_t* digits = at_.text.data() + prefixLength;
    UpperCaseChars(digits, digits, at_.text.size() - prefixLength);

    const bool isMarked = SkipLetter(L'U');
    const NumberSuffix suffix = RadixSuffix(Peek(), language_);
    // "%", "&" and "?" always name the signed type; a letter names the unsigned one in the .NET dialect.
    const bool staysSigned = suffix.type != VT_EMPTY && !IsIdentifierPart(text_[at_.scan++]);
    at_.varType = Supported(suffix.type);
    if (!staysSigned && (isMarked || IsNet())) at_.varType = UnsignedOf(at_.varType);

    if (!suffix.allowed || (isMarked && suffix.type == VT_EMPTY) || IsIdentifierPart(Peek())) {
        RaiseError(Error::TypeMismatch);
    }
}

bool KV_ParseBase::ScanDate()
{
    if (!At(Token::Pound) || at_.scan != at_.tokenEnd) return false;

    size_t length = 0;
    for (; Peek(length) != L'#'; ++length) {
        if (IsLineEndChar(Peek(length)) || length == kMaxTokenLength) return false;
    }
    at_.text.assign(text_, at_.scan, length);
    at_.token = Token::litDate;
    at_.scan += length + 1;
    FinishToken();
    return true;
}

} // namespace kvb
