// The module-level statements that declare nothing: comments, options, attributes and the like.
#pragma once

#include "engine/declarations/module/block.h"
#include "engine/declarations/module/module_statements.h"

namespace kvb {

class KV_ImportsBlock final : public KV_Block {
public:
    KV_ImportsBlock(KV_Macro& macro, OwnedWString alias, OwnedWString target, const KV_* comment)
        : macro_(macro), alias_(std::move(alias)), target_(std::move(target)), comment_(comment)
    {
    }

    WideText Target() const { return target_; }

    Token GetToken() const override;
    WideText GetName() const override { return alias_; }
    KV_Macro* GetMacro() const override { return &macro_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::Imports; }
    bool IsPublic() const override { return false; }
    void WriteSource(TextBuffer& out) const override;

private:
    KV_Macro& macro_;
    OwnedWString alias_;
    OwnedWString target_;
    const KV_* comment_;
};

/// Null unless the symbol is the alias of an Imports statement.
inline const KV_ImportsBlock* AsImportsBlock(const KV_* symbol)
{
    return symbol && symbol->GetSymbolKind() == SymbolKind::Imports ? static_cast<const KV_ImportsBlock*>(symbol)
                                                                    : nullptr;
}

bool AtCommentLine(const KV_Parse& parser);
/// Reads a run of empty lines and comments, up to the first token of the line after it.
KV_Block* ParseCommentLines(KV_Parse& parser);

// As `DeclarationParser`. None of these allows an access word.
KV_Block* ParsePoundDirective(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseOptionStatement(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseAttributeStatement(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseImportsStatement(KV_Parse& parser, const DeclarationHead& head);
KV_Block* ParseDefStatement(KV_Parse& parser, const DeclarationHead& head);

/// Consumes the current token if it is that word, which need not be a keyword.
bool TakeWord(KV_Parse& parser, std::wstring_view word);
/// The word after "'#" when the current token begins such a comment; otherwise empty.
std::wstring_view DirectiveWord(const KV_Parse& parser);
/// A blank and the comment, if there is one.
void WriteTrailingComment(TextBuffer& out, const KV_* comment);

} // namespace kvb
