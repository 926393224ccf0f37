// Finds the token of a word, dialect by dialect.
#pragma once

#include "engine/compiler/lexer/tokens.h"
#include "engine/core/dialect.h"

#include <array>
#include <string_view>

namespace kvb {

class CodeUnit;
class TextBuffer;

/// The reserved words and built-in names of one dialect.
class KeywordTable {
public:
    /// The word's token whatever its letter case, or Token::id.
    Token Lookup(std::wstring_view word) const;

    /// Enters the words strictly between two markers.
    void AddRange(Token first, Token last);

private:
    static constexpr size_t kSlotCount = 2048;

    static size_t KeywordHash(std::wstring_view word);

    std::array<Token, kSlotCount> slots_{}; ///< Token::no marks an empty slot.
};

/// Part of BuildCharTables.
void BuildKeywordTables();

const KeywordTable& GetKeywordTable(Dialect dialect);

/// For where the dialect is not known yet: the word's token in the first dialect that has it, or Token::id.
Token LookupKeywordAnyDialect(std::wstring_view word);

/// Append the words that the code unit accepts in its current dialect, each followed by a blank.
void ListReservedWords(const CodeUnit& code, TextBuffer& out);
void ListBuiltinNames(const CodeUnit& code, TextBuffer& out);

} // namespace kvb
