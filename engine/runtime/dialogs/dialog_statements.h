// The lines of a Begin Dialog block. While it is compiled the block defines a record type with a field for each item;
// when it runs, its lines build the description that `Dialog` then shows.
#pragma once

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/runtime/dialogs/item_kinds.h"

namespace kvb {

class KV_UserBlock;

/// What the Begin Dialog line says besides its operands, which are [x, y,] width, height [, title] [, font].
struct DialogHeading {
    OwnedWString typeName;
    bool hasPosition = false;
    bool hasTitle = false;
    bool hasFont = false;
    KV_UserBlock* function = nullptr;
};

class KV_BeginDlgStmt final : public KV_Stmt {
public:
    KV_BeginDlgStmt(DialogHeading heading, ExprChildren operands) : heading_(std::move(heading)), operands_(operands) {}

    Token GetToken() const override { return Token::Begin; }
    void ParseBody(KV_Parse& parser) override;
    bool Step(CodeUnit& code, RunEntry& entry) override;
    void WriteSource(TextBuffer& out) const override;

private:
    DialogHeading heading_;
    ExprChildren operands_;
    TypeMask recordType_;
};

/// The line of one item.
class KV_DlgStmt final : public KV_Stmt {
public:
    KV_DlgStmt(const ItemKind& kind, ExprChildren operands, const FieldSite& field, KV_Var* list, int16_t option)
        : kind_(kind), operands_(operands), field_(field), list_(list), option_(option)
    {
    }

    Token GetToken() const override { return kind_.keyword; }
    bool Step(CodeUnit& code, RunEntry& entry) override;
    void WriteSource(TextBuffer& out) const override;

private:
    OwnedWString GetDefaultCaption() const;

    const ItemKind& kind_;
    ExprChildren operands_;
    FieldSite field_;
    KV_Var* list_;
    int16_t option_;
};

} // namespace kvb
