// The statements that declare: Dim, Static, Const, Rem and Attribute.
#pragma once

#include "engine/compiler/statements/stmt.h"
#include "engine/core/containers.h"

namespace kvb {

class KV_Construct;

/// A .NET declaration list, whose variables are initialised each time it is reached.
class KV_DimStmt : public KV_Stmt {
public:
    explicit KV_DimStmt(KV_IdxsImp<KV_Construct> constructs) : constructs_(constructs) {}

    bool Step(CodeUnit& code, RunEntry& entry) final;
    Token GetToken() const override { return Token::Dim; }
    void WriteSource(TextBuffer& out) const final;

    /// Whether running the statement does anything.
    bool HasNonTrivialConstruct() const;
    /// The source after the keyword.
    void WriteDeclarations(TextBuffer& out) const;

private:
    KV_IdxsImp<KV_Construct> constructs_;
};

KV_Stmt* ParseDimStmt(KV_Parse& parser);
KV_Stmt* ParseStaticStmt(KV_Parse& parser);
KV_Stmt* ParseConstStmt(KV_Parse& parser);
KV_Stmt* ParseRemStmt(KV_Parse& parser);
KV_Stmt* ParseAttributeStmt(KV_Parse& parser);

} // namespace kvb
