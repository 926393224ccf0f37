// The keyword tables of the three dialects, and the word lists that editors colour by.
#include "engine/compiler/lexer/keywords.h"

#include "base/flags.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/core/text.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {
namespace {

constexpr size_t kMaxKeywordLength = 31;

std::array<KeywordTable, 3> keywordTables;

Token Successor(Token token) { return static_cast<Token>(ToNumber(token) + 1); }

bool IsWordOf(Token token, std::wstring_view word)
{
    const wchar_t* text = GetTokenText(token);
    for (wchar_t c : word) {
        if (!*text || UpperCaseChar(*text++) != UpperCaseChar(c)) return false;
    }
    return !*text;
}

void ListKeywords(Token first, Token last, const CodeUnit& code, TextBuffer& out)
{
    for (Token token = Successor(first); token < last; token = Successor(token)) {
        const wchar_t* text = GetTokenText(token);
        if (code.LookupKeyword(text) != Token::id && !code.IsTokenBlocked(token)) out.Append(text).AppendChar(L' ');
    }
}

} // namespace

size_t KeywordTable::KeywordHash(std::wstring_view word)
{
    size_t hash = 0;
    for (size_t i = 0; i < word.size(); ++i) hash += size_t{UpperCaseChar(word[i])} << (i % 2 ? 4 : 0);
    return hash % kSlotCount;
}

void KeywordTable::AddRange(Token first, Token last)
{
    for (Token token = Successor(first); token < last; token = Successor(token)) {
        const std::wstring_view text = GetTokenText(token);
        if (text.starts_with(L'_')) continue;
        size_t slot = KeywordHash(text);
        while (slots_[slot] != Token::no) slot = (slot + 1) % kSlotCount;
        slots_[slot] = token;
    }
}

Token KeywordTable::Lookup(std::wstring_view word) const
{
    if (word.size() > kMaxKeywordLength) return Token::id;
    for (size_t slot = KeywordHash(word); slots_[slot] != Token::no; slot = (slot + 1) % kSlotCount) {
        if (IsWordOf(slots_[slot], word)) return slots_[slot];
    }
    return Token::id;
}

void BuildKeywordTables()
{
    keywordTables = {};

    KeywordTable& legacy = keywordTables[ToNumber(Dialect::Legacy)];
    legacy.AddRange(Token::_resOLDstart, Token::_resOLDstop);
    legacy.AddRange(Token::_idOLDstart, Token::_idOLDstop);

    KeywordTable& com = keywordTables[ToNumber(Dialect::Com)];
    com.AddRange(Token::_resCOMstart, Token::_resCOMstop);
    com.AddRange(Token::_idCOMstart, Token::_idCOMstop);

    KeywordTable& net = keywordTables[ToNumber(Dialect::Net)];
    net.AddRange(Token::_resNETstart, Token::_resNETstop);
    net.AddRange(Token::_idNETstart, Token::_idNETstop);
}

const KeywordTable& GetKeywordTable(Dialect dialect) { return keywordTables[ToNumber(dialect)]; }

Token LookupKeywordAnyDialect(std::wstring_view word)
{
    for (const KeywordTable& table : keywordTables) {
        if (const Token token = table.Lookup(word); token != Token::id) return token;
    }
    return Token::id;
}

void ListReservedWords(const CodeUnit& code, TextBuffer& out) { ListKeywords(Token::_res, Token::_id, code, out); }

void ListBuiltinNames(const CodeUnit& code, TextBuffer& out)
{
    ListKeywords(Token::_id, Token::id, code, out);
    out.Append(L"vbNullChar vbUTF16BOM ");
}

} // namespace kvb
