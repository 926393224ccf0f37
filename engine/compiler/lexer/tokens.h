// Token numbers and their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace kvb {

// The C library has a macro of the same name as one of the tokens.
#pragma push_macro("EOF")
#undef EOF

// Token::no is the end of the line, Token::id a name that is no keyword of the dialect.
enum class Token : uint16_t {
#define KV_TOKEN(name, text) name,
#include "engine/compiler/lexer/token_list.inc"
#undef KV_TOKEN
};

inline constexpr Token kEofToken = Token::EOF;
#pragma pop_macro("EOF")

// The tokens that have a text: all below Token::id.
inline constexpr size_t kTokenCount = static_cast<size_t>(Token::id);

// True for a token that may name something: an identifier or the name of a built-in.
constexpr bool IsNameToken(Token token) { return token > Token::_id; }

// True for names and reserved words, false for punctuation, literals and the end of the line.
constexpr bool IsWordToken(Token token) { return token > Token::_res; }

// The token's zero-terminated text; empty for Token::no and Token::id.
const wchar_t* GetTokenText(Token token);

/// Raises "Expecting" with the token's text, or with the texts of the choices.
[[gnu::cold]] void RaiseExpectingToken(Token token);
[[gnu::cold]] void RaiseExpectingTokens(std::span<const Token> tokens);
inline void RaiseExpectingTokens(std::initializer_list<Token> tokens) { RaiseExpectingTokens(std::span(tokens)); }

} // namespace kvb
