// Builds the character tables.
#include "engine/compiler/lexer/characters.h"

#include "base/platform.h"
#include "engine/compiler/lexer/keywords.h"

#include <algorithm>

namespace kvb {

CharClass char_tables::classes[kCharCount];
wchar_t char_tables::upperCase[kCharCount];

namespace {

constexpr wchar_t kFirstNonAscii = 128;
constexpr size_t kFirstSurrogate = 0xD800;
constexpr size_t kSurrogatesEnd = 0xE000;

void SetTokenClass(wchar_t c, Token token) { char_tables::classes[c].token = static_cast<uint16_t>(token); }

void BuildUpperCaseTable()
{
    wchar_t* table = char_tables::upperCase;
    for (size_t c = 0; c < kCharCount; ++c) table[c] = static_cast<wchar_t>(c);
    // Surrogates are left out, or two neighbours in the table would be mapped as a pair.
    CharUpperBuffW(table + 1, kFirstSurrogate - 1);
    CharUpperBuffW(table + kSurrogatesEnd, kCharCount - kSurrogatesEnd);
}

void BuildClassTable()
{
    constexpr CharClass kLetter{static_cast<uint16_t>(Token::id), false, true, true};
    constexpr CharClass kDigit{static_cast<uint16_t>(Token::litNumber), true, true, false};
    constexpr CharClass kOther{static_cast<uint16_t>(Token::other), false, false, false};

    CharClass* table = char_tables::classes;
    std::fill(table, table + kFirstNonAscii, kOther);
    std::fill(table + kFirstNonAscii, table + kCharCount, kLetter);
    std::fill(table + L'A', table + L'Z' + 1, kLetter);
    std::fill(table + L'a', table + L'z' + 1, kLetter);
    std::fill(table + L'0', table + L'9' + 1, kDigit);

    for (auto number = static_cast<uint16_t>(Token::Bang); number < static_cast<uint16_t>(Token::_res); ++number) {
        const auto token = static_cast<Token>(number);
        const wchar_t* text = GetTokenText(token);
        if (TokenClassOf(text[0]) != Token::op) SetTokenClass(text[0], text[1] ? Token::op : token);
    }
    SetTokenClass(L'[', Token::id);
    SetTokenClass(L'"', Token::litString);
    table[L'_'].identifierPart = true;
}

} // namespace

void BuildCharTables()
{
    BuildUpperCaseTable();
    BuildClassTable();
    BuildKeywordTables();
}

void UpperCaseChars(const wchar_t* source, wchar_t* destination, size_t count)
{
    std::transform(source, source + count, destination, UpperCaseChar);
}

bool IsIdentifierText(std::wstring_view text)
{
    return !text.empty() && IsIdentifierStart(text.front()) && std::ranges::all_of(text, IsIdentifierPart);
}

} // namespace kvb
