// Reading source lines word by word.
#include "ide/editor/text/line_scanner.h"

#include "ide/editor/text/char_class.h"

#include <cwchar>
#include <utility>

namespace kvb::ide {

namespace {

bool IsSkipped(wchar_t unit, ScanMode mode)
{
    if (IsBlankChar(unit)) return true;
    return mode == ScanMode::kSkipPunctuation && (unit == L',' || unit == L'$' || unit == L'(' || unit == L')');
}

bool IsLineEnd(wchar_t unit) { return unit == 0 || unit == L'\r'; }

/// The index after the word that starts at `start`.
int WordEnd(const wchar_t* text, int start)
{
    const wchar_t first = text[start];
    int end = start + 1;
    if (first == L'"') {
        // The closing quote is not part of the word; the caller steps over it.
        for (; !IsLineEnd(text[end]); ++end) {
            if (text[end] != L'"') continue;
            if (text[end + 1] != L'"') break;
            ++end;
        }
        return end;
    }
    if ((first == L'-' && IdentCharClass::IsDigit(text[end])) || IdentCharClass::IsDigit(first)) {
        while (IdentCharClass::IsDigit(text[end])) ++end;
        return end;
    }
    if (first == L':') return text[end] == L'=' ? end + 1 : end;
    if (first == L'_' || IdentCharClass::IsLetter(first)) {
        while (IdentCharClass::IsIdentifierChar(text[end])) ++end;
        return end;
    }
    if (first == L'[') {
        while (!IsLineEnd(text[end]) && text[end] != L']') ++end;
        return text[end] == L']' ? end + 1 : end;
    }
    if (first == L'\'') {
        while (!IsLineEnd(text[end])) ++end;
        return end;
    }
    return end;
}

} // namespace

void LineScanner::Construct(const wchar_t* text, int count, ScanMode mode)
{
    text_.InitFromTextN(text, count);
    mode_ = mode;
    position_ = wordStart_ = lineStart_ = 0;
    ReadWord();
}

void LineScanner::Destroy()
{
    text_.Free();
    word_.Free();
    mode_ = ScanMode::kBlanks;
    position_ = wordStart_ = lineStart_ = 0;
}

void LineScanner::SkipSeparators()
{
    const wchar_t* text = text_.Text();
    for (;;) {
        while (IsSkipped(text[position_], mode_)) ++position_;
        if (text[position_] == L'_' && text[position_ + 1] == L'\r' && text[position_ + 2] == L'\n') {
            position_ += 3;
            continue;
        }
        break;
    }
    if (mode_ == ScanMode::kCutComments &&
        (text[position_] == L'\'' || MatchKeywordTail(text + position_, L"REM", L"rem")))
        text_.Truncate(position_);
}

void LineScanner::ReadWord()
{
    SkipSeparators();
    const wchar_t* text = text_.Text();
    if (IsLineEnd(text[position_])) {
        word_.Free();
        return;
    }
    const int end = WordEnd(text, position_);
    word_.AssignN(text + position_, end - position_);
    position_ = end;
    if (text[position_] == L'"' && word_.FirstChar() == L'"') ++position_;
}

void LineScanner::Advance()
{
    wordStart_ = position_;
    ReadWord();
}

WString LineScanner::TakeWord()
{
    WString word(std::move(word_));
    Advance();
    return word;
}

int LineScanner::TakeInt()
{
    const int value = word_.ToInt();
    Advance();
    return value;
}

bool LineScanner::Accept(const wchar_t* keyword)
{
    if (!HasWord() || !EqualsNoCase(word_.Get(), keyword)) return false;
    Advance();
    return true;
}

void LineScanner::SkipGroup()
{
    if (!word_.Equals(L"(")) return;
    int depth = 0;
    while (HasWord() && !AtComment()) {
        if (word_.Equals(L"("))
            ++depth;
        else if (word_.Equals(L")") && --depth == 0) {
            Advance();
            return;
        }
        Advance();
    }
}

void LineScanner::SkipTo(const wchar_t* word)
{
    while (HasWord() && !AtComment()) {
        if (EqualsNoCase(word_.Get(), word)) {
            Advance();
            return;
        }
        if (word_.Equals(L"("))
            SkipGroup();
        else
            Advance();
    }
}

void LineScanner::SkipToWord(const wchar_t* word)
{
    while (HasWord() && !EqualsNoCase(word_.Get(), word)) {
        Advance();
        SkipGroup();
    }
}

WString LineScanner::ReadArgument(bool* isString)
{
    const wchar_t* text = text_.Text();
    int start = wordStart_;
    if (text[start] == L',') ++start;
    while (IsBlankChar(text[start])) ++start;

    bool inLiteral = false, inName = false, onlyLiterals = true;
    int depth = 0, end = start;
    for (; !IsLineEnd(text[end]); ++end) {
        const wchar_t here = text[end];
        if (here == L'"' && !inName) {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral) continue;
        if (!inName && depth <= 0 && (here == L',' || here == L'\'')) break;
        if (!IsBlankChar(here)) onlyLiterals = false;
        if (inName)
            inName = here != L']';
        else if (here == L'[')
            inName = true;
        else if (here == L'(')
            ++depth;
        else if (here == L')')
            --depth;
    }
    int argumentEnd = end;
    while (argumentEnd > start && IsBlankChar(text[argumentEnd - 1])) --argumentEnd;
    WString argument(text + start, argumentEnd - start);
    if (onlyLiterals) argument.Unquote();
    if (isString) *isString = onlyLiterals;
    position_ = wordStart_ = end;
    ReadWord();
    return argument;
}

WString LineScanner::ReadProcedureHeader(bool netStyle, bool* isPublic, ProcedureKind* kind, bool* isDeclare)
{
    if (word_.Equals(L"<")) {
        int depth = 0;
        while (HasWord()) {
            if (word_.Equals(L"<"))
                ++depth;
            else if (word_.Equals(L">") && --depth == 0)
                break;
            Advance();
        }
        Advance();
    }
    const bool isPrivate = Accept(L"Private");
    if (!isPrivate && !Accept(L"Public")) Accept(L"Friend");
    const bool declared = Accept(L"Declare");
    if (!declared) Accept(L"Default");

    ProcedureKind found = ProcedureKind::kNone;
    if (Accept(L"Sub"))
        found = ProcedureKind::kSub;
    else if (Accept(L"Function"))
        found = ProcedureKind::kFunction;
    else if (Accept(L"Property")) {
        if (netStyle)
            found = ProcedureKind::kProperty;
        else if (Accept(L"Get"))
            found = ProcedureKind::kPropertyGet;
        else if (Accept(L"Let"))
            found = ProcedureKind::kPropertyLet;
        else if (Accept(L"Set"))
            found = ProcedureKind::kPropertySet;
    } else if (Accept(L"ReadOnly")) {
        if (Accept(L"Property")) found = ProcedureKind::kReadOnlyProperty;
    } else if (Accept(L"WriteOnly")) {
        if (Accept(L"Property")) found = ProcedureKind::kWriteOnlyProperty;
    }

    if (isPublic) *isPublic = !isPrivate;
    if (isDeclare) *isDeclare = declared;
    if (kind) *kind = found;
    switch (found) {
    case ProcedureKind::kNone: return WString();
    case ProcedureKind::kSub:
    case ProcedureKind::kFunction:
        if (declared) word_.Append(L" [Declare]");
        break;
    case ProcedureKind::kPropertyGet: word_.Append(L" [PropertyGet]"); break;
    case ProcedureKind::kPropertyLet: word_.Append(L" [PropertyLet]"); break;
    case ProcedureKind::kPropertySet: word_.Append(L" [PropertySet]"); break;
    default: break;
    }
    return word_;
}

bool LineScanner::AtComment() const { return word_.FirstChar() == L'\'' || EqualsNoCase(word_.Get(), L"Rem"); }

WString LineScanner::GetComment()
{
    if (word_.FirstChar() == L'\'') return word_.Mid(1);
    if (!EqualsNoCase(word_.Get(), L"Rem")) return WString();
    Advance();
    return RestFromWord();
}

bool LineScanner::IsIdentifierWord() const
{
    if (!HasWord()) return false;
    for (const wchar_t* unit = word_.Get(); *unit; ++unit)
        if (!IdentCharClass::IsIdentifierChar(*unit)) return false;
    return true;
}

// The position never passes the terminator, so the steps below look only at the text ahead of it and cost nothing
// for the lines already read.

bool LineScanner::NextLine()
{
    const wchar_t* text = text_.Text();
    const wchar_t* lineEnd = std::wcschr(text + position_, L'\r');
    if (!lineEnd) {
        position_ += TextLength(text + position_);
        wordStart_ = lineStart_ = position_;
        word_.Free();
        return false;
    }
    position_ = static_cast<int>(lineEnd - text) + 1;
    if (text[position_] == L'\n') ++position_;
    wordStart_ = lineStart_ = position_;
    ReadWord();
    return text_.Text()[position_] != 0 || HasWord();
}

bool LineScanner::SkipLines(int count)
{
    if (count < 0) return false;
    for (int line = 0; line < count; ++line)
        if (!NextLine()) return false;
    return true;
}

WString LineScanner::TakeLine()
{
    const wchar_t* start = text_.Text() + lineStart_;
    const wchar_t* end = std::wcschr(start, L'\r');
    WString line(start, end ? static_cast<int>(end - start) : kNone);
    NextLine();
    return line;
}

WString LineScanner::RestFromWord() const { return WString(text_.Text() + wordStart_); }

void LineScanner::ReplaceWord(const wchar_t* text)
{
    const wchar_t* own = text_.Text();
    int at = wordStart_;
    if (own[at] == L',') ++at;
    while (IsBlankChar(own[at])) ++at;
    const int oldLength = word_.Length();
    const WString replacement(text);
    WString edited(own, at);
    edited.Append(replacement);
    edited.Append(own + at + oldLength);
    text_ = std::move(edited);
    position_ += replacement.Length() - oldLength;
    word_ = replacement;
}

} // namespace kvb::ide
