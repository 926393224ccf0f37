// With ... End With.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"

#include <ranges>

namespace kvb {
namespace {

class KV_WithEndStmt final : public KV_EndStmt {
public:
    KV_WithEndStmt(int depth, bool overRecord) : KV_EndStmt(Token::With), depth_(depth), overRecord_(overRecord) {}

    bool Execute(CodeUnit& code) override
    {
        FrameOf(code).PopWith();
        return Done(code);
    }
    /// Letting go of a record runs no code, as the end of an object may.
    bool EmitReg(RegBuilder& builder) override { return overRecord_ && builder.EndWith(); }

    std::optional<int> GetWithDepth(Direction direction) const override
    {
        return direction == Direction::Forward ? depth_ - 1 : depth_;
    }

private:
    int depth_;
    bool overRecord_;
};

class KV_WithJumpStmt final : public KV_JumpStmt {
public:
    KV_WithJumpStmt(KV_Expr& object, int depth) : object_(object), type_(object.GetTypeMask()), depth_(depth) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunAt(RunEntry::kStart, object_, code, entry)) return false;
        // The block keeps its object, whatever is assigned to the variable that it came from.
        if (type_.IsObject()) code.NewTempTypedObject(code.PopAsDispatch(), type_);
        if (!code.StopRequested()) FrameOf(code).PushWith();
        return Finish(code, entry);
    }

    bool EmitReg(RegBuilder& builder) override { return type_.IsRecord() && builder.BeginWith(object_); }
    /// An Exit out of the block lets go of its record, as its end does.
    bool EmitAbandon(RegBuilder& builder) const override { return type_.IsRecord() && builder.EndWith(); }
    Token GetToken() const override { return Token::With; }
    void WriteSource(TextBuffer& out) const override { object_.WriteSource(out.Append(L"With ")); }
    TypeMask GetWithObjectType() const override { return type_; }

    std::optional<int> GetWithDepth(Direction direction) const override
    {
        return direction == Direction::Forward ? depth_ : depth_ - 1;
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        if (!afterEnd || !parser.IsToken(Token::With)) return nullptr;
        return MakeNode<KV_WithEndStmt>(parser, parser.GetParsing()->withDepth--, type_.IsRecord());
    }

private:
    KV_Expr& object_;
    TypeMask type_;
    int depth_;
};

} // namespace

// with = "With" expression
KV_Stmt* ParseWithStmt(KV_Parse& parser)
{
    KV_Expr& object = *ParseRequiredExpr(parser);
    const TypeMask type = object.GetTypeMask();
    if (!type.IsLateBound() && !type.IsRecord() && !parser.IsNet()) RaiseError(Error::TypeMismatch);
    return MakeNode<KV_WithJumpStmt>(parser, object, ++parser.GetParsing()->withDepth);
}

std::optional<TypeMask> FindWithObjectType(KV_Parse& parser)
{
    for (const KV_JumpStmt* block : std::views::reverse(parser.Body().openBlocks)) {
        if (block->GetToken() == Token::With) return block->GetWithObjectType();
    }
    return std::nullopt;
}

} // namespace kvb
