// The text of each token.
#include "engine/compiler/lexer/tokens.h"

#include "engine/core/errors.h"

namespace kvb {

// Looks up token texts in a table built from the same list as the enumeration, so both keep one
// order, and words the "Expecting" errors with them.
const wchar_t* GetTokenText(Token token)
{
    static constexpr const wchar_t* kTexts[] = {
#define KV_TOKEN(name, text) L##text,
#include "engine/compiler/lexer/token_list.inc"
#undef KV_TOKEN
    };
    return kTexts[static_cast<size_t>(token)];
}

void RaiseExpectingToken(Token token) { RaiseErrorEx(Error::Expecting, GetTokenText(token)); }

void RaiseExpectingTokens(std::span<const Token> tokens)
{
    TextBuffer choices;
    // The separator goes before all but the first choice, as in "( | .".
    for (const Token token : tokens) choices.Append(choices.IsEmpty() ? L"" : L" | ").Append(GetTokenText(token));
    RaiseErrorEx(Error::Expecting, choices.View());
}

} // namespace kvb
