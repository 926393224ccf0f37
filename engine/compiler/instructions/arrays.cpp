// ReDim and Erase.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/declarations/variables/var_kinds.h"

namespace kvb {
namespace {

/// Each item does the work for one array.
class ArrayListInstr : public KV_Instr {
public:
    explicit ArrayListInstr(ExprChildren items) : items_(items) {}

    bool Step(CodeUnit& code, RunEntry& entry) final { return ChildListRun(items_, code, entry); }
    /// Each item in turn, as the nodes do them.
    bool EmitReg(RegBuilder& builder) final
    {
        for (KV_Expr* item : items_)
            if (!builder.Effect(*item)) return false;
        return true;
    }
    void WriteOperands(TextBuffer& out) const final { items_.WriteChildren(out, L", "); }

private:
    ExprChildren items_;
};

class KV_RedimInstr final : public ArrayListInstr {
public:
    KV_RedimInstr(ExprChildren items, bool preserve) : ArrayListInstr(items), preserve_(preserve) {}

    Token GetToken() const override { return Token::ReDim; }
    void WriteKeyword(TextBuffer& out) const override { out.Append(preserve_ ? L"ReDim Preserve " : L"ReDim "); }

private:
    bool preserve_;
};

class KV_EraseInstr final : public ArrayListInstr {
public:
    using ArrayListInstr::ArrayListInstr;

    Token GetToken() const override { return Token::Erase; }
};

void ParseRedimBounds(KV_Parse& parser, ExprList& bounds)
{
    ExprList indexes;
    ParseIndexesOrBounds(parser, indexes, &bounds, KV_UNKDIM, true, true);
}

KV_Op* ParseRedimOfExisting(KV_Parse& parser, bool preserve)
{
    ExprList bounds;
    KV_Op& array = *ParseQualifiedTarget(parser, AssignKind::Read, &bounds);
    const TypeMask declared = array.GetTypeMask();
    if (declared.IsFixedArray()) RaiseError(Error::ExpectingDynamicArray);
    if (declared.IsScalar() && !declared.IsLateBound()) RaiseError(Error::ExpectingArrayVar);
    if (bounds.empty()) ParseRedimBounds(parser, bounds);

    const TypeMask type = ParseAsType(parser, 0);
    const bool mayChangeType = declared.IsLateBound() && !preserve;
    if (!type.IsNone() && type.Element() != declared.Element() && !mayChangeType) RaiseError(Error::VarTypeDiffers);
    return MakeRedimOperand(parser, array, bounds, preserve, type);
}

/// Declares a local array, whatever Option Explicit says.
KV_Op* ParseRedimOfNew(KV_Parse& parser, bool preserve)
{
    if (!parser.AtName()) RaiseError(Error::ExpectingVarName);
    const wchar_t firstLetter = parser.TokenText()[0];
    const KV_Text* name = parser.TakeTokenText();
    TypeMask type = ParseTypeCharacter(parser);
    ExprList bounds;
    ParseRedimBounds(parser, bounds);
    if (type.IsNone()) type = ParseAsType(parser, firstLetter);

    KV_Var& array = *NewDimVar(*parser.GetParsing(), name, type.WithDims(KV_UNKDIM), {}, VarScope::Local);
    return MakeRedimOperand(parser, *MakeVarOperand(parser, array, AssignKind::Read), bounds, preserve, type);
}

// item = target "(" bounds ")" ["As" type]
KV_Op* ParseRedimItem(KV_Parse& parser, bool preserve)
{
    const bool isQualified = parser.At(Token::Dot) || parser.PeekChar() == L'.';
    return isQualified || parser.LookupVariable() ? ParseRedimOfExisting(parser, preserve)
                                                  : ParseRedimOfNew(parser, preserve);
}

} // namespace

// redim = "ReDim" ["Preserve"] item {"," item}
KV_Instr* ParseRedimInstr(KV_Parse& parser)
{
    const bool preserve = parser.IsToken(Token::Preserve);
    ExprList items;
    do items.push_back(ParseRedimItem(parser, preserve));
    while (parser.IsToken(Token::Comma));
    return MakeNode<KV_RedimInstr>(parser, ChildListCreate<KV_Expr>(parser, items), preserve);
}

// erase = "Erase" target {"," target}
KV_Instr* ParseEraseInstr(KV_Parse& parser)
{
    ExprList items;
    do {
        KV_Op& array = *ParseQualifiedTarget(parser, AssignKind::Read);
        const TypeMask type = array.GetTypeMask();
        if (!type.IsArray() && !type.IsLateBound()) RaiseError(Error::ExpectingArrayVar);
        items.push_back(MakeEraseOperand(parser, array));
    } while (parser.IsToken(Token::Comma));
    return MakeNode<KV_EraseInstr>(parser, ChildListCreate<KV_Expr>(parser, items));
}

} // namespace kvb
