// Dim, Static, Const, Rem and Attribute inside a procedure. Outside the .NET dialect the frame makes every local when
// the call begins, so a declaration is kept only to be written back.
#include "engine/compiler/statements/declarations.h"

#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/construct.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/declarations/variables/declaration_lists.h"

#include <algorithm>

namespace kvb {
namespace {

/// Rem or Attribute.
class KV_TextNopStmt final : public KV_NopStmt {
public:
    KV_TextNopStmt(Token keyword, const KV_Text* text) : keyword_(keyword), text_(text) {}

    Token GetToken() const override { return keyword_; }
    void WriteSource(TextBuffer& out) const override { WriteNodeIfAny(text_, out.Append(GetName()).AppendChar(L' ')); }

private:
    Token keyword_;
    const KV_Text* text_;
};

/// Dim, Static or Const.
class KV_DimNopStmt final : public KV_NopStmt {
public:
    KV_DimNopStmt(Token keyword, VarList variables) : keyword_(keyword), variables_(variables) {}

    Token GetToken() const override { return keyword_; }

    void WriteSource(TextBuffer& out) const override
    {
        out.Append(GetName());
        for (const KV_Var* variable : variables_) {
            variable->WriteDeclaration(out.Append(variable == variables_.First() ? L" " : L", "));
        }
    }

private:
    Token keyword_;
    VarList variables_;
};

/// Initialises its variables once for each instance of the module.
class KV_StaticDimStmt final : public KV_DimStmt {
public:
    KV_StaticDimStmt(KV_IdxsImp<KV_Construct> constructs, KV_Var& initialized)
        : KV_DimStmt(constructs), initialized_(initialized)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        KV_Value& initialized = ValueOf(initialized_, code);
        if (initialized.GetBool()) return true;
        initialized.SetBool(true);
        return ExecuteFrom(code, RunEntry::kStart);
    }

    Token GetToken() const override { return Token::Static; }

private:
    KV_Var& initialized_;
};

KV_Stmt* MakeDimNop(KV_Parse& parser, Token keyword, const std::vector<KV_Var*>& variables)
{
    return MakeNode<KV_DimNopStmt>(parser, keyword, ChildListCreate<KV_Var>(parser, variables));
}

KV_IdxsImp<KV_Construct> ParseConstructs(KV_Parse& parser, VarScope scope)
{
    return ChildListCreate<KV_Construct>(parser, CompileDim(parser, LookupScope::Locals, false, scope));
}

/// Consumes the name of an attribute, or of what it belongs to.
OwnedWString ParseAttributeWord(KV_Parse& parser)
{
    if (!parser.AtName()) RaiseError(Error::InvalidInstruction);
    OwnedWString word = parser.TokenText();
    parser.NextToken();
    return word;
}

void ApplyAttribute(KV_Parse& parser, std::wstring_view name, const VARIANT& literal)
{
    CodeUnit& code = parser.Code();
    if (EqualsNoCase(name, L"VB_Description")) {
        code.NewTempVariantCopy(literal);
        parser.Body().helpDescription = code.PopAsOwnedWString(TextMode::Invariant);
    } else if (EqualsNoCase(name, L"VB_HelpID")) {
        code.NewTempVariantCopy(literal);
        parser.Body().helpContext = code.PopAsInt32();
    }
}

} // namespace

bool KV_DimStmt::Step(CodeUnit& code, RunEntry& entry) { return ChildListRun(constructs_, code, entry); }

void KV_DimStmt::WriteSource(TextBuffer& out) const { WriteDeclarations(out.Append(GetName())); }

void KV_DimStmt::WriteDeclarations(TextBuffer& out) const { constructs_.WriteChildren(out.AppendChar(L' '), L", "); }

bool KV_DimStmt::HasNonTrivialConstruct() const
{
    return !std::all_of(constructs_.begin(), constructs_.end(), [](auto* construct) { return construct->IsTrivial(); });
}

KV_Stmt* ParseDimStmt(KV_Parse& parser)
{
    if (parser.IsNet()) return MakeNode<KV_DimStmt>(parser, ParseConstructs(parser, VarScope::Local));
    return MakeDimNop(parser, Token::Dim, CompileDimList(parser, LookupScope::Locals, false, VarScope::Local));
}

KV_Stmt* ParseStaticStmt(KV_Parse& parser)
{
    if (!parser.IsNet()) {
        return MakeDimNop(parser, Token::Static, CompileDimList(parser, LookupScope::Locals, false, VarScope::Static));
    }
    const KV_IdxsImp<KV_Construct> constructs = ParseConstructs(parser, VarScope::Static);
    KV_Var& initialized = *NewMacroVar(*parser.GetParsing(), nullptr, KV_BOOL, VarScope::Static);
    return MakeNode<KV_StaticDimStmt>(parser, constructs, initialized);
}

KV_Stmt* ParseConstStmt(KV_Parse& parser)
{
    return MakeDimNop(parser, Token::Const, CompileConstList(parser, LookupScope::Locals, VarScope::Local));
}

KV_Stmt* ParseRemStmt(KV_Parse& parser)
{
    const KV_Text* text = parser.RestOfLineText();
    parser.SkipToEndOfLine();
    return MakeNode<KV_TextNopStmt>(parser, Token::Rem, text);
}

// attribute = "Attribute" name "." name "=" literal
KV_Stmt* ParseAttributeStmt(KV_Parse& parser)
{
    const KV_Text* text = parser.RestOfLineText();
    ParseAttributeWord(parser);
    parser.Expect(Token::Dot);
    const OwnedWString name = ParseAttributeWord(parser);
    parser.Expect(Token::CmpEq);
    if (const std::optional<Variant> literal = ParseLiteralConstant(parser, true)) {
        ApplyAttribute(parser, name, *literal);
    } else {
        RaiseError(Error::InvalidInstruction);
    }
    parser.ParseTrailingComment(); // it is in `text` already
    return MakeNode<KV_TextNopStmt>(parser, Token::Attribute, text);
}

} // namespace kvb
