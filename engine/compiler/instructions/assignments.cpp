// Let, Set, LSet, RSet, Call and Mid, and the lines that assign or call without a keyword.
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/instructions/instructions.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/declarations/types/record_type.h"

#include <algorithm>

namespace kvb {
namespace {

/// Its node is the whole assignment or call.
class KV_AssignInstr final : public KV_Instr {
public:
    KV_AssignInstr(Token keyword, KV_Op& node) : keyword_(keyword), node_(node) {}

    bool Execute(CodeUnit& code) override { return node_.Execute(code); }
    bool EmitReg(RegBuilder& builder) override
    {
        return (keyword_ == Token::Let || keyword_ == Token::Call || keyword_ == Token::Set) && builder.Effect(node_);
    }
    Token GetToken() const override { return keyword_; }
    void WriteOperands(TextBuffer& out) const override { node_.WriteSource(out); }

    void WriteKeyword(TextBuffer& out) const override
    {
        if (keyword_ != Token::Let && keyword_ != Token::Call) KV_Instr::WriteKeyword(out);
    }

    KV_Instr* MakeQuick(Parsing& parsing) override
    {
        return keyword_ == Token::Let ? node_.MakeQuickAssign(parsing, *this) : this;
    }

private:
    Token keyword_;
    KV_Op& node_;
};

KV_Instr* MakeAssignInstr(KV_Parse& parser, Token keyword, KV_Op* node)
{
    return node ? MakeNode<KV_AssignInstr>(parser, keyword, *node) : nullptr;
}

void RefuseInNet(const KV_Parse& parser)
{
    if (parser.IsNet()) RaiseError(Error::InvalidInstruction);
}

void CheckAlignedTarget(TypeMask type, AssignKind kind)
{
    if (type.IsArray()) return RaiseError(Error::UnexpectedArrayVar);
    if (kind == AssignKind::RSet) return RaiseError(Error::ExpectingStringVar);
    if (!type.IsRecord()) return RaiseError(Error::ExpectingStringOrRecordVar);
    if (!type.GetRecDefType()->IsPlainCopy()) RaiseError(Error::InvalidLSetVar);
}

// aligned assignment = ("LSet" | "RSet") text target "=" expression | "LSet" record target "=" record
KV_Instr* ParseLsetRset(KV_Parse& parser, Token keyword, AssignKind kind)
{
    RefuseInNet(parser);
    KV_Op& target = *ParseQualifiedTarget(parser, kind);
    const TypeMask type = target.GetTypeMask();
    const bool isText = type.CanHoldText() && !type.IsLateBound();
    if (!isText) CheckAlignedTarget(type, kind);

    parser.Expect(Token::CmpEq);
    KV_Expr& source = isText ? *ParseTypedExpr(parser, KV_STR) : *ParseQualifiedTarget(parser, AssignKind::Read);
    if (!isText && !source.GetTypeMask().IsRecord()) RaiseError(Error::ExpectingRecordVar);
    return MakeAssignInstr(parser, keyword, MakeAssignOp(parser, target, source));
}

class KV_MidInstr final : public KV_Instr {
public:
    /// The target, the start, the length if there is one, and the replacement.
    explicit KV_MidInstr(ExprChildren operands) : operands_(operands) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!ChildListRun(operands_, code, entry)) return false;

        const Bstr replacement = code.PopAsBstr(TextMode::NullAsEmpty);
        const int32_t length = HasLength() ? std::max(code.PopAsInt32(), 0) : INT32_MAX;
        const int32_t start = code.PopAsInt32();
        if (start < 1) RaiseError(Error::BadStringIndex);
        if (!code.StopRequested()) code.TopValue().MidAssign(replacement.View().substr(0, length), start - 1);
        code.PopValue();
        return Finish(code, entry);
    }

    /// Of a String local.
    bool EmitReg(RegBuilder& builder) override
    {
        const KV_Var* target = operands_.First()->GetVar(true);
        if (!target) return false;
        const RegValue start = builder.Value(*operands_[1]);
        const RegValue length = HasLength() ? builder.Value(*operands_[2]) : RegValue{};
        if (!start || (HasLength() && !length)) return false;
        const RegValue replacement = builder.Value(*operands_.Last());
        return replacement && builder.OverwriteText(*target, start, length, replacement);
    }
    Token GetToken() const override { return Token::Mid; }
    void WriteKeyword(TextBuffer& out) const override { out.Append(L"Mid$"); }

    void WriteOperands(TextBuffer& out) const override
    {
        WriteJoined(operands_.Items().first(operands_.Count() - 1), out.AppendChar(L'('), L", ");
        operands_.Last()->WriteSource(out.Append(L") = "));
    }

private:
    bool HasLength() const { return operands_.Count() == 4; }

    ExprChildren operands_;
};

} // namespace

KV_Instr* ParseImplicitInstruction(KV_Parse& parser, KV_* name)
{
    return MakeAssignInstr(parser, Token::Let, ParseStatementExpr(parser, AssignKind::CallOrLet, name));
}

KV_Instr* ParseLetInstr(KV_Parse& parser)
{
    RefuseInNet(parser);
    return MakeAssignInstr(parser, Token::Let, ParseStatementExpr(parser, AssignKind::Let));
}

KV_Instr* ParseSetInstr(KV_Parse& parser)
{
    RefuseInNet(parser);
    return MakeAssignInstr(parser, Token::Set, ParseStatementExpr(parser, AssignKind::Set));
}

KV_Instr* ParseCallInstr(KV_Parse& parser)
{
    return MakeAssignInstr(parser, Token::Call, ParseStatementExpr(parser, AssignKind::Call));
}

KV_Instr* ParseLsetInstr(KV_Parse& parser) { return ParseLsetRset(parser, Token::LSet, AssignKind::LSet); }

KV_Instr* ParseRsetInstr(KV_Parse& parser) { return ParseLsetRset(parser, Token::RSet, AssignKind::RSet); }

// mid = "Mid" ["$"] "(" target "," start ["," length] ")" "=" replacement
KV_Instr* ParseMidInstr(KV_Parse& parser)
{
    parser.IsToken(Token::Dollar);
    parser.Expect(Token::ParenOpen);
    KV_Op* target = ParseQualifiedTarget(parser, AssignKind::Read);
    if (target->GetRefKind() == RefKind::Constant) RaiseError(Error::CannotAssignToConstant);
    if (CheckSimpleTarget(*target)) CheckTextTarget(*target);

    ExprList operands{target};
    parser.Expect(Token::Comma);
    operands.push_back(ParseTypedExpr(parser, KV_INT32));
    if (parser.IsToken(Token::Comma)) operands.push_back(ParseTypedExpr(parser, KV_INT32));
    parser.Expect(Token::ParenClose);
    parser.Expect(Token::CmpEq);
    operands.push_back(ParseTypedExpr(parser, KV_STR));
    return MakeNode<KV_MidInstr>(parser, ChildListCreate<KV_Expr>(parser, operands));
}

bool CheckSimpleTarget(const KV_Expr& target)
{
    const TypeMask type = target.GetTypeMask();
    return (!type.IsArray() && !type.IsRecord()) || Failure(Error::ExpectingSimpleVar);
}

void CheckTextTarget(const KV_Expr& target)
{
    if (!target.GetTypeMask().IsAssignableTo(KV_STR)) RaiseError(Error::ExpectingStringVar);
}

} // namespace kvb
