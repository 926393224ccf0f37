// The keywords that begin a statement, and the tables that find operators and built-ins by token.
#include "engine/compiler/registry.h"

#include "base/flags.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/declarations.h"
#include "engine/declarations/module/block.h"

namespace kvb {
namespace {

struct StmtKeyword {
    Token token;
    StmtParser parse;
};

constexpr StmtKeyword kStatementKeywords[] = {
    {Token::Attribute, ParseAttributeStmt},
    {Token::Begin, ParseBeginDialog},
    {Token::Const, ParseConstStmt},
    {Token::Dim, ParseDimStmt},
    {Token::Do, ParseDoStmt},
    {Token::For, ParseForStmt},
    {Token::If, ParseIfStmt},
    {Token::Rem, ParseRemStmt},
    {Token::Select, ParseSelectStmt},
    {Token::Static, ParseStaticStmt},
    {Token::Try, ParseTryStmt},
    {Token::Using, ParseUsingStmt},
    {Token::While, ParseWhileStmt},
    {Token::With, ParseWithStmt},
};

constexpr InstrKeyword kInstructionKeywords[] = {
    {Token::AddHandler, OperatorDialects::All, ParseAddHandlerInstr},
    {Token::Call, OperatorDialects::All, ParseCallInstr},
    {Token::Debug, OperatorDialects::All, ParseDebugInstr},
    {Token::Dialog, OperatorDialects::All, ParseDialogInstr},
    {Token::End, OperatorDialects::All, ParseEndInstr},
    {Token::Erase, OperatorDialects::All, ParseEraseInstr},
    {Token::Exit, OperatorDialects::All, ParseExitInstr},
    {Token::GoTo, OperatorDialects::All, ParseGotoInstr},
    {Token::If, OperatorDialects::All, ParseIfInstr},
    {Token::Input, OperatorDialects::All, ParseInputInstr},
    {Token::Let, OperatorDialects::All, ParseLetInstr},
    {Token::Line, OperatorDialects::Classic, ParseLineInputInstr},
    {Token::LSet, OperatorDialects::All, ParseLsetInstr},
    {Token::Mid, OperatorDialects::All, ParseMidInstr},
    {Token::On, OperatorDialects::All, ParseOnErrorInstr},
    {Token::RaiseEvent, OperatorDialects::All, ParseRaiseEventInstr},
    {Token::ReDim, OperatorDialects::All, ParseRedimInstr},
    {Token::Rem, OperatorDialects::All, ParseRemInstr},
    {Token::RemoveHandler, OperatorDialects::All, ParseRemoveHandlerInstr},
    {Token::Resume, OperatorDialects::All, ParseResumeInstr},
    {Token::Return, OperatorDialects::All, ParseReturnInstr},
    {Token::RSet, OperatorDialects::All, ParseRsetInstr},
    {Token::Set, OperatorDialects::All, ParseSetInstr},
    {Token::Stop, OperatorDialects::All, ParseStopInstr},
    {Token::Throw, OperatorDialects::All, ParseThrowInstr},
};

/// Not an owning pointer: it must not be destroyed at process exit under a code unit that the host has leaked.
KeywordRegistry* theRegistry;

} // namespace

KeywordRegistry::KeywordRegistry()
{
    Fill(classic_, Dialect::Com);
    Fill(net_, Dialect::Net);
    for (const StmtKeyword& keyword : kStatementKeywords) statements_[ToNumber(keyword.token)] = keyword.parse;
}

void KeywordRegistry::Fill(Tables& tables, Dialect dialect)
{
    for (const MonadicDescriptor& op : MonadicOperators()) {
        if (op.ExistsIn(dialect)) tables.monadic[ToNumber(op.token)] = &op;
    }
    for (const DyadicDescriptor& op : DyadicOperators()) {
        if (op.ExistsIn(dialect)) tables.dyadic[ToNumber(op.token)] = &op;
    }

    const OperatorDialects others = dialect == Dialect::Net ? OperatorDialects::Classic : OperatorDialects::Net;
    for (const std::span<const InstrKeyword> list :
         {std::span<const InstrKeyword>(kInstructionKeywords), LibraryInstructions()}) {
        for (const InstrKeyword& keyword : list) {
            if (keyword.dialects != others) tables.instructions[ToNumber(keyword.token)] = keyword.parse;
        }
    }
    CreateBuiltinBlocks(pool_, dialect, tables.builtins);
}

KV_Block* KeywordRegistry::FindBuiltin(Dialect dialect, Token token) const
{
    return TablesOf(dialect).builtins.Find(token);
}

const MonadicDescriptor* KeywordRegistry::FindMonadicOp(Dialect dialect, Token token) const
{
    return TablesOf(dialect).monadic[ToNumber(token)];
}

const DyadicDescriptor* KeywordRegistry::FindDyadicOp(Dialect dialect, Token token) const
{
    return TablesOf(dialect).dyadic[ToNumber(token)];
}

InstrParser KeywordRegistry::FindStatement(Dialect dialect, Token token) const
{
    return TablesOf(dialect).instructions[ToNumber(token)];
}

StmtParser KeywordRegistry::FindCommonStatement(Token token) const { return statements_[ToNumber(token)]; }

void BuildKeywordRegistry() { theRegistry = new KeywordRegistry; }

void DestroyKeywordRegistry() { delete std::exchange(theRegistry, nullptr); }

const KeywordRegistry& GetKeywordRegistry() { return *theRegistry; }

} // namespace kvb
