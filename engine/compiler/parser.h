// A code unit's parser: the tokenizer, the policy for syntax errors, and the state of the body being compiled.
// The grammar itself lives with the statements, expressions and declarations, in functions that take the parser.
#pragma once

#include "engine/compiler/lexer/tokenizer.h"
#include "engine/compiler/text_node.h"
#include "engine/core/containers.h"
#include "engine/core/error_numbers.h"
#include "engine/core/node_pool.h"
#include "engine/core/type_mask.h"
#include "engine/core/unit/error_state.h"

#include <memory>
#include <string>
#include <vector>

namespace kvb {

class KV_Block;
class KV_Expr;
class KV_JumpStmt;
class KV_Label;
class KV_Stmt;
class KV_Type;
class KV_UserBlock;
class KV_Var;

/// How far a name is searched.
enum class LookupScope {
    Locals,      ///< The parameters, locals and statics of the procedure being compiled.
    Declaration, ///< As Any, but the locals only while the module's own pass runs: for the name of a declaration.
    Any,         ///< The locals, then the module, the modules it uses, the project and the built-ins.
    Module,      ///< As Any without the locals.
};

/// What is collected while one procedure body is compiled. The nodes belong to the module's pool.
struct BodyState {
    KV_UserBlock* procedure = nullptr;
    std::vector<KV_Stmt*> statements;
    std::vector<KV_JumpStmt*> openBlocks; ///< Innermost last.
    NamedObjectList<KV_Label> labels;
    std::vector<KV_Var*> locals; ///< With the hidden temporaries of statements.
    std::vector<KV_Var*> statics;
    NamedObjectList<KV_Var> names; ///< Parameters, locals and statics.
    NamedObjectList<KV_Type> dialogTypes;
    std::wstring helpDescription; ///< Set by Attribute lines, like helpContext.
    int32_t helpContext = 0;
};

class KV_Parse final : public KV_ParseBase {
public:
    KV_Parse(CodeUnit& code, Dialect dialect);
    ~KV_Parse();

    /// Where new nodes go: the pool of the module being compiled, else the code unit's current pool, else a pool
    /// that lives as long as this parser.
    NodePool& Pool();

    BodyState& Body() { return body_; }

    /// The identifier of the next item of the user dialog being defined.
    int32_t& NextDialogItemId() { return nextDialogItemId_; }

    /// Whether what is being parsed will run with the instance of another module current, as its members do.
    bool& InMemberScope() { return inMemberScope_; }

    /// Keeps a type alive until the compile ends. A type is held once, however often it is given.
    void HoldType(KV_Type& type);
    void ReleaseHeldTypes();

    // Errors

    /// Records an error of the module being compiled, once for a line and up to the limit.
    void ReportSyntaxError(Error number, std::wstring_view text);
    int ErrorCount() const { return errorCount_; }
    int ErrorLimit() const { return errorLimit_; }
    void SetErrorLimit(int limit) { errorLimit_ = limit; }
    bool ErrorLimitReached() const { return errorCount_ >= errorLimit_; }
    /// Forgets the errors counted so far, and that the line is bad.
    void ResetErrors();

    // Names. The lookups consume nothing and raise nothing; a miss is null.

    KV_* LookupIdentifier(LookupScope scope = LookupScope::Any);
    KV_* LookupNameText(std::wstring_view name, LookupScope scope = LookupScope::Any);
    KV_Var* LookupVariable(LookupScope scope = LookupScope::Any);

    /// Consumes the current token and answers its text; null at the end of the line.
    KV_Text* TakeTokenText();
    /// The rest of the line, with the current token; null when that is empty. Consumes nothing.
    KV_Text* RestOfLineText();
    /// Consumes a "'" comment and answers it; null when there is none.
    KV_Text* ParseTrailingComment();

    /// Consumes the name of a new declaration. Reports `notAName` for a reserved word, and a clash with a name of
    /// this module; `declaration` is the procedure being declared, which may be a property's second accessor.
    KV_Text* ParseNewName(LookupScope scope, Error notAName, const KV_Block* declaration = nullptr);
    KV_Text* ParseNewTypeName(bool thisModule, Error notAName);

    // Parameters

    /// Answers true for by value. "ParamArray" is taken, and sets the flag, unless it or `optionalSeen` is set.
    bool ParseByValByRef(bool& paramArray, bool optionalSeen);
    /// The "=" and constant of an optional parameter, as a literal operand; null when there is none.
    KV_Expr* ParseDefaultValue(TypeMask type);
    /// The "(ByVal name As type)" of a .NET Set accessor.
    KV_Var* ParseSetterParameter(std::wstring_view propertyName, std::span<KV_Var* const> parameters);

    void Dump(DumpWriter& writer) const;

private:
    friend class NestingGuard;

    KV_* Lookup(std::wstring_view name, Token token, LookupScope scope);
    bool MayRedeclare(const KV_& existing, const KV_Block* declaration) const;

    int errorLimit_ = 1;
    int errorCount_ = 0;
    int32_t nextDialogItemId_ = 0;
    int nesting_ = 0;
    bool inMemberScope_ = false;
    BodyState body_;
    std::vector<KV_Type*> heldTypes_;
    std::unique_ptr<NodePool> ownPool_;
};

/// Builds a node where the parser's nodes go.
template <class Node, class... Args>
Node* MakeNode(KV_Parse& parser, Args&&... args)
{
    return parser.Pool().Make<Node>(std::forward<Args>(args)...);
}

/// Every parse function that can reach itself begins `NestingGuard guard(parser); if (!guard) return nullptr;`.
/// When the nesting is too deep the error is reported and the line is given up, so that the callers unwind.
class [[nodiscard]] NestingGuard : Pinned {
public:
    explicit NestingGuard(KV_Parse& parser);
    ~NestingGuard() { --parser_.nesting_; }

    /// False when too deep.
    explicit operator bool() const { return allowed_; }

private:
    KV_Parse& parser_;
    bool allowed_;
};

/// Gives the code unit a fresh parser over a text that belongs to no module, for a scope. The quiet trials open on
/// the parser it replaces do not silence the errors of this text.
class [[nodiscard]] TextParseScope : Pinned {
public:
    /// Without `keepDialect` the text is read in the code unit's default dialect.
    TextParseScope(CodeUnit& code, std::wstring_view text, bool keepDialect);
    ~TextParseScope();

    KV_Parse& Parser() { return parser_; }

private:
    void Restore();

    CodeUnit& code_;
    Dialect savedDialect_;
    KV_Parse* savedParser_;
    QuietTrials savedQuiet_;
    NodePool* savedPool_;
    KV_Parse parser_;
};

} // namespace kvb
