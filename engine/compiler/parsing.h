// The state of one module's compile: its settings, what it has declared so far, and what its names mean.
#pragma once

#include "engine/compiler/parser.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kvb {

class KV_Macro;
class NameCache;

/// The lists own nothing: the nodes live in the module's pool.
class Parsing : Pinned {
public:
    Parsing(KV_Macro& macro, std::wstring_view text);
    ~Parsing();

    KV_Macro& Macro() const { return macro_; }
    CodeUnit& Code() const { return code_; }
    KV_Project& Project() const { return project_; }
    KV_Parse& Parser() const { return parser_; }
    NodePool& Pool() const { return pool_; }
    const std::wstring& SourceText() const { return text_; }
    /// The number that the tokenizer gives the text's first line.
    int FirstLine() const;

    /// A pass binds the parser to this module's text, dialect and pool, from the first line.
    void BeginPass();
    void EndPass();

    // Settings. Each can be given once; a second time is reported.

    Dialect Language() const { return language_; }
    void SetLanguage(Dialect dialect);
    int GetOptionBase();
    void SetOptionBase(int base);
    bool GetOptionExplicit();
    /// False, and nothing changes, when it has been decided before.
    bool SetOptionExplicit(bool on);
    TypeMask GetDefaultTypeOfLetter(wchar_t letter) const;
    /// False when `letter` is none of A to Z or has its type already.
    bool SetDefaultTypeForLetter(wchar_t letter, TypeMask type);
    KV_* DefaultProperty() const { return defaultProperty_; }
    void SetDefaultProperty(KV_& member);
    /// Whether this is a class module or an object module.
    bool HasInstanceKind() const;

    // Declarations

    /// A module-level name: a procedure, variable, constant or member of an enumeration.
    void AddDeclaration(KV_& declaration);
    void AddProcedure(KV_Block& block);
    /// Answers the event's number.
    int AddEvent(KV_Block& event);
    void AddDimBlock(KV_Block& block) { dimBlocks.push_back(&block); }
    void AddDefType(KV_Type& type);
    /// Files the variable by its scope, with the procedure being compiled or with the module.
    void AddVariable(KV_Var& variable);

    KV_* FindDeclaration(std::wstring_view name) const;
    KV_Block* FindEvent(std::wstring_view name) const;
    KV_Type* FindDefType(std::wstring_view name) const;
    /// The first module variable that has a handler for the event.
    KV_Var* FindEventSourceVar(std::wstring_view name) const;

    // Lookups. They raise nothing; a miss is null.

    KV_* LookupName(std::wstring_view name, Token token, LookupScope scope);
    /// A public member of another module.
    KV_* FindModuleMember(KV_Macro& module, std::wstring_view name);
    /// A type of this module or of a module that it uses.
    KV_Type* FindTypeName(std::wstring_view name);
    /// The same, then whatever types the project or an extension offers.
    KV_Type* FindTypeNameAnywhere(std::wstring_view name);
    /// While declarations are still being collected, a name that is missing now may be found later.
    void RememberMisses(bool on);

    void Dump(DumpWriter& writer) const;

    std::vector<KV_Block*> blocks; ///< Every module-level line that yielded a block, in source order.
    NamedObjectList<KV_> declarations;
    NamedObjectList<KV_Block> events;
    NamedObjectList<KV_UserBlock> procedures;
    std::vector<KV_Block*> dimBlocks; ///< Those whose declarations have work to do at run time.
    NamedObjectList<KV_Type> definedTypes;
    std::vector<KV_Var*> variables; ///< Of module or Static scope, in declaration order.
    KV_Block* versionBlock = nullptr;
    KV_UserBlock* initializeBlock = nullptr;
    KV_UserBlock* terminateBlock = nullptr;
    int atLine = 0; ///< Where the next declaration pass begins.

    /// How many Try or Using blocks, and how many With blocks, are open.
    int tryDepth = 0;
    int withDepth = 0;

private:
    KV_* SearchBeyondModule(std::wstring_view name, Token token);
    KV_Type* FindPublicTypeOf(KV_Macro& module, std::wstring_view name);

    KV_Macro& macro_;
    std::wstring text_;
    CodeUnit& code_;
    KV_Project& project_;
    KV_Parse& parser_;
    NodePool& pool_;
    Dialect language_;
    bool languageChanged_ = false;
    std::optional<Dialect> savedLanguage_; ///< The code unit's, while a pass runs.
    std::optional<int> optionBase_;
    std::optional<bool> optionExplicit_;
    std::array<std::optional<TypeMask>, 26> letterTypes_;
    KV_* defaultProperty_ = nullptr;
    std::unique_ptr<NameCache> nameCache_;
};

/// Builds a node in the module's pool.
template <class Node, class... Args>
Node* MakeNode(Parsing& parsing, Args&&... args)
{
    return parsing.Pool().Make<Node>(std::forward<Args>(args)...);
}

/// One pass over a module's text, for a scope.
class [[nodiscard]] ParsePass : Pinned {
public:
    explicit ParsePass(Parsing& parsing) : parsing_(parsing) { parsing_.BeginPass(); }
    ~ParsePass() { parsing_.EndPass(); }

private:
    Parsing& parsing_;
};

} // namespace kvb
