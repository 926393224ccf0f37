// The class of every UTF-16 unit for the tokenizer, and the upper-case mapping behind all name comparisons.
#pragma once

#include "engine/compiler/lexer/tokens.h"

#include <cstdint>
#include <string_view>

namespace kvb {

struct CharClass {
    uint16_t token : 12; ///< The Token, or class of tokens, that begins with this character.
    uint16_t digit : 1;
    uint16_t identifierPart : 1;
    uint16_t identifierStart : 1;
};

inline constexpr size_t kCharCount = 0x10000;

namespace char_tables {
extern CharClass classes[kCharCount];
extern wchar_t upperCase[kCharCount];
} // namespace char_tables

/// Fills the character and keyword tables. Runs once, while the library loads; they are read-only afterwards.
void BuildCharTables();

inline Token TokenClassOf(wchar_t c) { return static_cast<Token>(char_tables::classes[c].token); }
inline bool IsDigitChar(wchar_t c) { return char_tables::classes[c].digit; }
inline bool IsIdentifierStart(wchar_t c) { return char_tables::classes[c].identifierStart; }
inline bool IsIdentifierPart(wchar_t c) { return char_tables::classes[c].identifierPart; }
constexpr bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t'; }
/// A line break, or the end of the text.
constexpr bool IsLineEndChar(wchar_t c) { return c == L'\r' || c == L'\n' || c == 0; }
inline wchar_t UpperCaseChar(wchar_t c) { return char_tables::upperCase[c]; }

/// `source` and `destination` may be the same.
void UpperCaseChars(const wchar_t* source, wchar_t* destination, size_t count);

/// Whether `text` would be scanned as one word.
bool IsIdentifierText(std::wstring_view text);

} // namespace kvb
