// Whatever stands on its own at module level, and the interface that every call is compiled against.
#pragma once

#include "engine/core/operators.h"
#include "engine/core/root.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/value.h"
#include "engine/declarations/module/access.h"

#include <span>
#include <vector>

namespace kvb {

class EvalScope;
class KV_Expr;
class KV_Op;
class KV_Parse;
class KV_Stmt;
class KV_UserBlock;

enum class ProcKind { Sub, Function, Get, Let, Set };

enum class CallForm { OneArgumentBuiltin = -1, NotBuiltin, GeneralBuiltin };

/// The compiled arguments of a call, in the order of the declaration.
using ArgVector = std::vector<KV_Expr*>;

/// Procedures, built-ins and members of type libraries answer the argument interface; the other blocks only write
/// themselves back. The last argument of a setter is the assigned value, which no argument list contains.
class KV_Block : public KV_ {
public:
    Access GetAccess() const { return access_; }

    bool IsPublic() const override { return access_ != Access::Private; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::Procedure; }
    void GetPropertyValue(CodeUnit&, IDispatch*, bool, VARIANT&) override {}
    void LetPropertyValue(CodeUnit&, IDispatch*, bool, const VARIANT&) override {}
    void WriteSource(TextBuffer& out) const override;
    void WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const override;
    /// Dumps `count` arguments of a running call, which begin at `first` on the value stack.
    virtual void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const;

    // Arguments
    /// The position, or -1.
    virtual int FindArg(std::wstring_view /*name*/) const { return -1; }
    virtual int GetArgCount() const { return 0; }
    virtual WideText GetArgName(int) const { return {}; }
    virtual bool IsArgByRef(int) const { return false; }
    virtual ArgKind GetArgKind(int) const { return ArgKind::Required; }
    /// The constant that stands in for an omitted argument, if the declaration has one.
    virtual KV_* GetArgDefault(int) const { return nullptr; }
    virtual TypeMask GetArgType(int) const { return {}; }
    /// Without a setter's value.
    int GetListedArgCount() const { return GetArgCount() - (IsPropertySetter() ? 1 : 0); }
    bool AllArgsOptional() const;
    /// Whether the argument can serve as one that a prototype describes so.
    bool IsArgLike(int index, ArgKind kind, bool byRef, TypeMask type) const;

    // What kind of procedure it is
    virtual ProcKind GetProcKind() const { return ProcKind::Sub; }
    virtual bool HasResult() const { return !GetTypeMask().IsNone(); }
    virtual bool IsProperty() const { return false; }
    bool IsPropertySetter() const { return IsProperty() && !HasResult(); }
    virtual TypeMask GetPropertyTypeMask() const { return {}; }
    virtual bool IsConstantFoldable() const { return false; }
    virtual CallForm GetCallForm() const { return CallForm::NotBuiltin; }
    virtual bool IsDefaultMember() const { return false; }
    virtual bool IsDelegate() const { return false; }
    virtual bool IsExternal() const { return false; }
    virtual MEMBERID GetMemberId() const { return MEMBERID_NIL; }
    virtual KV_UserBlock* AsUserBlock() { return nullptr; }
    /// The procedure of this name that is of that kind.
    virtual KV_Block* FindVariant(ProcKind kind) { return kind == GetProcKind() ? this : nullptr; }
    KV_Block* FindVariantForUse(AssignKind use);

    // Calls
    /// Reads the argument list at the parser's position.
    virtual void BindCall(KV_Parse& parser, ArgVector& arguments, AssignKind use);
    /// `untyped` says that the name was written without a type character.
    virtual KV_Op* CompileCall(KV_Parse& parser, ArgVector& arguments, bool untyped, AssignKind use);
    /// Calls the block at once, with the arguments at the evaluator's position. A result is left on the value stack.
    virtual void EvaluateCall(EvalScope& evaluator, AssignKind use);

    // Source lines
    virtual int GetFirstLine() const { return 0; }
    virtual int GetLineCount() const { return 0; }
    virtual int GetLineOf(int /*index*/) const { return 0; }
    virtual int GetIndexOfLine(int /*line*/) const { return 0; }
    virtual KV_Stmt* GetStatement(int /*index*/) const { return nullptr; }

    // Source text
    void WriteAccess(TextBuffer& out) const;
    /// `argument` may be null.
    virtual void WriteCallArgs(TextBuffer& out, const KV_* argument, bool parenthesised) const;
    /// An omitted argument may be null.
    virtual void WriteArgList(TextBuffer& out, std::span<KV_* const> arguments, bool parenthesised) const;
    virtual void WriteNameWithSuffix(TextBuffer& out) const;
    virtual void WriteArgDecl(TextBuffer& out, int index) const;
    virtual void WriteArgDecls(TextBuffer& out) const;

protected:
    explicit KV_Block(Access access = Access::None) : access_(access) {}

private:
    Access access_;
};

/// Null unless the symbol is a procedure.
inline KV_Block* AsBlock(KV_* symbol)
{
    return symbol && symbol->GetSymbolKind() == SymbolKind::Procedure ? static_cast<KV_Block*>(symbol) : nullptr;
}

/// Gives the top value the type of the parameter.
inline void FitToParameter(CodeUnit& code, const KV_Block& block, int position)
{
    code.TopValue().CoerceOnStack(code, block.GetArgType(position), !block.IsArgByRef(position),
                                  block.GetArgKind(position), block.GetArgDefault(position));
}

} // namespace kvb
