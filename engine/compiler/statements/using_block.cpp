// Using ... End Using.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/construct.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/protected_block.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {
namespace {

/// An error goes to End Using, which disposes the resources and raises it again.
class KV_UsingJumpStmt : public ProtectedBlock {
public:
    explicit KV_UsingJumpStmt(Parsing& parsing) : ProtectedBlock(++parsing.tryDepth) {}

    bool Execute(CodeUnit& code) final
    {
        FrameOf(code).BeginProtected(*this);
        return ExecuteFrom(code, RunEntry::kStart);
    }

    Token GetToken() const final { return Token::Using; }
    std::optional<int> HandlerIndex() const final { return EndIndex(); }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) final
    {
        return afterEnd ? ParseProtectedEnd(parser, *this) : nullptr;
    }
};

class KV_ConstructUsingJumpStmt final : public KV_UsingJumpStmt {
public:
    KV_ConstructUsingJumpStmt(Parsing& parsing, const std::vector<KV_Construct*>& constructs)
        : KV_UsingJumpStmt(parsing), constructs_(parsing.Pool(), constructs)
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override { return ChildListRun(constructs_, code, entry); }
    void WriteSource(TextBuffer& out) const override { constructs_.WriteChildren(out.Append(L"Using "), L", "); }

    void DisposeUsing(CodeUnit& code) override
    {
        for (int n = constructs_.Count(); n-- > 0;) ValueToReplace(constructs_[n]->Variable(), code).DisposeBoxed();
    }

private:
    KV_IdxsImp<KV_Construct> constructs_;
};

class KV_VarUsingJumpStmt final : public KV_UsingJumpStmt {
public:
    KV_VarUsingJumpStmt(Parsing& parsing, KV_Expr& resource)
        : KV_UsingJumpStmt(parsing), resource_(resource),
          holder_(*NewMacroVar(parsing, nullptr, KV_BOX, VarScope::Local))
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunAt(RunEntry::kStart, resource_, code, entry)) return false;
        ValueOf(holder_, code).AssignFrom(code.TopValue());
        code.PopValue();
        return Finish(code, entry);
    }

    void WriteSource(TextBuffer& out) const override { resource_.WriteSource(out.Append(L"Using ")); }
    void DisposeUsing(CodeUnit& code) override { ValueOf(holder_, code).DisposeBoxed(); }

private:
    KV_Expr& resource_;
    KV_Var& holder_;
};

} // namespace

// using = "Using" (declarations | expression)
KV_Stmt* ParseUsingStmt(KV_Parse& parser)
{
    Parsing& parsing = *parser.GetParsing();
    if (parser.AtName() && parser.IsAsOrNewAhead()) {
        return MakeNode<KV_ConstructUsingJumpStmt>(parser, parsing,
                                                   CompileDim(parser, LookupScope::Locals, false, VarScope::Local));
    }
    return MakeNode<KV_VarUsingJumpStmt>(parser, parsing, *ParseTypedExpr(parser, KV_VARIANT));
}

} // namespace kvb
