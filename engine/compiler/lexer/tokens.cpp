// The text of each token.
#include "engine/compiler/lexer/tokens.h"

namespace kvb {

const wchar_t* GetTokenText(Token token)
{
    static constexpr const wchar_t* kTexts[] = {
#define KV_TOKEN(name, text) L##text,
#include "engine/compiler/lexer/token_list.inc"
#undef KV_TOKEN
    };
    return kTexts[static_cast<size_t>(token)];
}

} // namespace kvb
