// The parse functions of the block statements, each called on the token after its keyword.
#pragma once

namespace kvb {

class KV_Parse;
class KV_Stmt;

/// A block If, or a single-line If when more follows "Then".
KV_Stmt* ParseIfStmt(KV_Parse& parser);
KV_Stmt* ParseSelectStmt(KV_Parse& parser);
KV_Stmt* ParseWhileStmt(KV_Parse& parser);
KV_Stmt* ParseDoStmt(KV_Parse& parser);
KV_Stmt* ParseForStmt(KV_Parse& parser);
/// After "For Each".
KV_Stmt* ParseForEachStmt(KV_Parse& parser);
KV_Stmt* ParseWithStmt(KV_Parse& parser);
KV_Stmt* ParseTryStmt(KV_Parse& parser);
KV_Stmt* ParseUsingStmt(KV_Parse& parser);

} // namespace kvb
