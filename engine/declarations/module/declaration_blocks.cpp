// The blocks of module-level variables, constants and types.
#include "engine/declarations/module/declaration_blocks.h"

#include "engine/compiler/nodes/construct.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/declarations.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/declarations/types/def_type.h"
#include "engine/declarations/types/type_declarations.h"
#include "engine/declarations/types/type_table.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {

namespace {

struct ListHead {
    Access access;
    Token keyword;
    bool withEvents = false;
};

/// A list of variables or constants.
class DeclarationListBlock : public KV_Block {
public:
    Token GetToken() const final { return head_.keyword; }

    void WriteSource(TextBuffer& out) const final
    {
        WriteAccess(out);
        if (head_.access == Access::None || head_.keyword != Token::Dim)
            out.Append(GetTokenText(head_.keyword)).AppendChar(L' ');
        if (head_.withEvents) out.Append(L"WithEvents ");
        WriteDeclarations(out);
        WriteTrailingComment(out, comment_);
    }

protected:
    DeclarationListBlock(ListHead head, const KV_Text* comment) : KV_Block(head.access), head_(head), comment_(comment)
    {
    }

    virtual void WriteDeclarations(TextBuffer& out) const = 0;

private:
    ListHead head_;
    const KV_Text* comment_;
};

/// Needs nothing done at run time.
class KV_DimNopBlock final : public DeclarationListBlock {
public:
    KV_DimNopBlock(ListHead head, VarList variables, const KV_Text* comment)
        : DeclarationListBlock(head, comment), variables_(variables)
    {
    }

private:
    void WriteDeclarations(TextBuffer& out) const override
    {
        for (int i = 0; i < variables_.Count(); ++i) variables_[i]->WriteDeclaration(out.Append(i ? L", " : L""));
    }

    VarList variables_;
};

/// Its statement initialises the variables of each instance.
class KV_DimBlock final : public DeclarationListBlock {
public:
    KV_DimBlock(ListHead head, KV_DimStmt& statement, int line, const KV_Text* comment)
        : DeclarationListBlock(head, comment), statement_(statement), line_(line)
    {
    }

    int GetFirstLine() const override { return line_; }
    KV_Stmt* GetStatement(int) const override { return &statement_; }

private:
    void WriteDeclarations(TextBuffer& out) const override
    {
        TextBuffer list;
        statement_.WriteDeclarations(list);
        out.Append(list.View().substr(list.View().starts_with(L' ') ? 1 : 0));
    }

    KV_DimStmt& statement_;
    int line_;
};

/// A Type, Structure or Enum block.
class KV_TypeBlock final : public KV_Block {
public:
    KV_TypeBlock(Access access, Token keyword, const KV_DefType& type)
        : KV_Block(access), keyword_(keyword), type_(type)
    {
    }

    Token GetToken() const override { return keyword_; }

    void WriteSource(TextBuffer& out) const override
    {
        WriteAccess(out);
        type_.WriteSource(out);
    }

    void WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const override
    {
        WriteAccess(out.Append(prefix));
        out.Append(GetTokenText(keyword_)).AppendChar(L' ').Append(type_.GetName()).Append(suffix);
    }

private:
    Token keyword_;
    const KV_DefType& type_;
};

class KV_ClassBlock final : public KV_Block {
public:
    KV_ClassBlock(const KV_Text* name, const KV_Text* firstComment, const KV_Text* lastComment)
        : name_(name), firstComment_(firstComment), lastComment_(lastComment)
    {
    }

    Token GetToken() const override { return Token::Class; }

    void WriteSource(TextBuffer& out) const override
    {
        WriteNodeIfAny(name_, out.Append(L"Class "));
        WriteNodeIfAny(firstComment_, out);
        WriteNodeIfAny(lastComment_, out.Append(L"\r\nEnd Class"));
        out.Append(L"\r\n");
    }

private:
    const KV_Text* name_;
    const KV_Text* firstComment_;
    const KV_Text* lastComment_;
};

bool AllowsData(const DeclarationHead& head) { return head.access != Access::Friend && !head.isDefault; }

VarScope ScopeOfAccess(Access access)
{
    return access == Access::Private  ? VarScope::Private
           : access == Access::Public ? VarScope::Public
                                      : VarScope::Module;
}

KV_Block* MakeListBlock(KV_Parse& parser, ListHead head, const std::vector<KV_Var*>& variables)
{
    return MakeNode<KV_DimNopBlock>(parser, head, ChildListCreate<KV_Var>(parser, variables),
                                    parser.ParseTrailingComment());
}

} // namespace

// ("Dim" | access) ["WithEvents"] declarations
KV_Block* ParseDimDeclaration(KV_Parse& parser, const DeclarationHead& head)
{
    if (!AllowsData(head) || (head.access == Access::None && !parser.IsToken(Token::Dim))) return nullptr;
    const ListHead list{head.access, Token::Dim, parser.IsToken(Token::WithEvents)};
    const VarScope scope = ScopeOfAccess(head.access);
    if (!parser.IsNet())
        return MakeListBlock(parser, list, CompileDimList(parser, LookupScope::Declaration, list.withEvents, scope));

    const auto constructs = CompileDim(parser, LookupScope::Declaration, list.withEvents, scope);
    auto* statement = MakeNode<KV_DimStmt>(parser, ChildListCreate<KV_Construct>(parser, constructs));
    auto* block = MakeNode<KV_DimBlock>(parser, list, *statement, head.line, parser.ParseTrailingComment());
    if (statement->HasNonTrivialConstruct()) parser.GetParsing()->AddDimBlock(*block);
    return block;
}

KV_Block* ParseConstDeclaration(KV_Parse& parser, const DeclarationHead& head)
{
    if (!AllowsData(head)) return nullptr;
    parser.NextToken();
    return MakeListBlock(parser, {head.access, Token::Const},
                         CompileConstList(parser, LookupScope::Declaration, ScopeOfAccess(head.access)));
}

KV_Block* ParseTypeDeclaration(KV_Parse& parser, const DeclarationHead& head)
{
    const Token keyword = parser.CurrentToken();
    if (!AllowsData(head) || (keyword == Token::Type && parser.IsNet())) return nullptr;
    if (!parser.Code().Types().HasRoom()) return Failure<KV_Block*>(Error::OutOfMemory);
    const KV_DefType& type =
        keyword == Token::Enum ? CompileEnumDecl(parser, head.access) : CompileTypeDecl(parser, head.access);
    return MakeNode<KV_TypeBlock>(parser, head.access, keyword, type);
}

/// A class needs a module of its own. The block is refused, and skipped so that its lines report nothing more.
KV_Block* ParseClassDeclaration(KV_Parse& parser, const DeclarationHead& head)
{
    if (head.isDefault) return nullptr;
    parser.NextToken();
    if (!parser.AtName()) RaiseError(Error::InvalidTypeIdentifier);
    const KV_Text* name = parser.TakeTokenText();
    const KV_Text* firstComment = parser.ParseTrailingComment();
    RaiseError(Error::BuiltinNotImplemented);
    do {
        parser.SkipToEndOfLine();
        if (!parser.NextLine()) {
            RaiseError(Error::UnexpectedEndOfFile);
            break;
        }
    } while (!parser.IsToken(Token::End) || !parser.IsToken(Token::Class));
    return MakeNode<KV_ClassBlock>(parser, name, firstComment, parser.ParseTrailingComment());
}

} // namespace kvb
