// The tokenizer's view of lines: blanks, continuations, and the ways to skip ahead.
#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/lexer/tokenizer.h"
#include "engine/core/errors.h"
#include "engine/core/root.h"

namespace kvb {
namespace {

/// Whether the word Rem begins at `c`, which is not the first character of its text.
bool BeginsRemComment(const wchar_t* c)
{
    const bool beginsWord = !IsIdentifierPart(c[-1]) && c[-1] != L'.' && c[-1] != L'!';
    return beginsWord && UpperCaseChar(c[0]) == L'R' && UpperCaseChar(c[1]) == L'E' && UpperCaseChar(c[2]) == L'M' &&
           (IsBlankChar(c[3]) || IsLineEndChar(c[3]));
}

} // namespace

size_t KV_ParseBase::LineEndFrom(size_t offset) const
{
    while (!IsLineEndChar(text_[offset])) ++offset;
    return offset;
}

void KV_ParseBase::StepOverLineBreak()
{
    SkipChar(L'\r');
    SkipChar(L'\n');
    ++at_.scanLine;
    at_.scanLineStart = at_.scan;
}

bool KV_ParseBase::SkipContinuation()
{
    if (Peek() != L'_' || at_.scan == 0 || text_[at_.scan - 1] != L' ') return false;
    if (Peek(1) != L'\r' && Peek(1) != L'\n') return false;
    ++at_.scan;
    StepOverLineBreak();
    return true;
}

void KV_ParseBase::SkipBlanks()
{
    do {
        while (IsBlankChar(Peek())) ++at_.scan;
    } while (SkipContinuation());
}

void KV_ParseBase::BeginLine()
{
    lineIsBad_ = false;
    SkipBlanks();
    NextToken();
}

bool KV_ParseBase::NextLine()
{
    ExpectEndOfLine();
    StepOverLineBreak();
    BeginLine();
    return !IsAtEndOfText();
}

void KV_ParseBase::ExpectEndOfLine()
{
    if (At(Token::no)) return;
    RaiseError(Error::UnexpectedText);
    SkipToEndOfLine();
}

void KV_ParseBase::SkipToEndOfLine()
{
    // A comment ends with its own line, even when its first word is followed by " _".
    at_.scanLine = at_.line;
    at_.scanLineStart = at_.tokenLineStart;
    at_.scan = LineEndFrom(at_.tokenEnd);
    at_.followingChar = 0;
    NextToken();
}

void KV_ParseBase::SkipToComment()
{
    if (At(Token::no) || At(Token::Comment)) return;
    if (At(Token::Rem)) return SkipToEndOfLine();

    wchar_t closer = 0; // of the string or bracketed name that the walk is in
    while (!IsLineEndChar(Peek())) {
        const wchar_t c = Peek();
        if (closer) {
            if (c == closer) closer = 0;
        } else if (c == L'\'') {
            break;
        } else if (c == L'"' || c == L'[') {
            closer = c == L'[' ? L']' : c;
        } else if (SkipContinuation()) {
            continue;
        } else if (BeginsRemComment(&text_[at_.scan])) {
            at_.scan = LineEndFrom(at_.scan);
            break;
        }
        ++at_.scan;
    }
    at_.followingChar = 0;
    NextToken();
}

void KV_ParseBase::SkipToLine(int line)
{
    if (at_.line >= line) return;
    SkipToEndOfLine();
    while (true) {
        StepOverLineBreak();
        if (at_.scanLine >= line || !Peek()) break;
        at_.scan = LineEndFrom(at_.scan);
    }
    BeginLine();
}

void KV_ParseBase::SkipEmptyLines()
{
    while (At(Token::no) || At(Token::Comment)) {
        SkipToEndOfLine();
        if (!NextLine()) return;
    }
}

bool KV_ParseBase::IsAtEndOfText() const
{
    return ReportOutOfMemory() || (at_.tokenLineStart == text_.size() && At(Token::no));
}

std::wstring_view KV_ParseBase::GetLineText() const
{
    return std::wstring_view(text_).substr(at_.tokenLineStart, LineEndFrom(at_.tokenLineStart) - at_.tokenLineStart);
}

std::wstring KV_ParseBase::GetLineTextMarked() const
{
    return std::wstring(GetLineText()).insert(GetTokenColumn(), L"<here>");
}

std::wstring_view KV_ParseBase::RestOfLine() const { return GetLineText().substr(GetTokenColumn()); }

} // namespace kvb
