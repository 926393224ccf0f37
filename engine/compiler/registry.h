// What a token means where an operator, a built-in or a statement may stand.
#pragma once

#include "engine/compiler/lexer/tokens.h"
#include "engine/core/containers.h"
#include "engine/core/operators.h"

#include <array>

namespace kvb {

class KV_Block;
class KV_Instr;
class KV_Parse;
class KV_Stmt;

/// These are called on the token after their keyword.
using InstrParser = KV_Instr* (*)(KV_Parse&);
using StmtParser = KV_Stmt* (*)(KV_Parse&);

struct InstrKeyword {
    Token token;
    OperatorDialects dialects;
    InstrParser parse;
};

// What the run-time library adds to the language.

/// The file statements and SendKeys.
std::span<const InstrKeyword> LibraryInstructions();
KV_Stmt* ParseBeginDialog(KV_Parse& parser);
/// Makes a block in `pool` for every built-in of the dialect, and adds it to `table`.
void CreateBuiltinBlocks(NodePool& pool, Dialect dialect, TokenHashTable<KV_Block>& table);

/// Exists while any code unit does and never changes, so it is read without a lock. A miss is null.
class KeywordRegistry : Pinned {
public:
    KeywordRegistry();

    KV_Block* FindBuiltin(Dialect dialect, Token token) const;
    const MonadicDescriptor* FindMonadicOp(Dialect dialect, Token token) const;
    const DyadicDescriptor* FindDyadicOp(Dialect dialect, Token token) const;
    /// An instruction: complete within its line.
    InstrParser FindStatement(Dialect dialect, Token token) const;
    /// A statement that needs a line of its own.
    StmtParser FindCommonStatement(Token token) const;

private:
    template <class T>
    using ByToken = std::array<T, kTokenCount + 1>;

    struct Tables {
        TokenHashTable<KV_Block> builtins;
        ByToken<const MonadicDescriptor*> monadic{};
        ByToken<const DyadicDescriptor*> dyadic{};
        ByToken<InstrParser> instructions{};
    };

    void Fill(Tables& tables, Dialect dialect);
    const Tables& TablesOf(Dialect dialect) const { return dialect == Dialect::Net ? net_ : classic_; }

    NodePool pool_;
    Tables classic_;
    Tables net_;
    ByToken<StmtParser> statements_{};
};

/// With the first code unit and after the last, under the engine's global lock.
void BuildKeywordRegistry();
void DestroyKeywordRegistry();

const KeywordRegistry& GetKeywordRegistry();

} // namespace kvb
