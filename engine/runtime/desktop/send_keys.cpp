// The SendKeys instruction and the KeyName built-in.
#include "engine/runtime/desktop/send_keys.h"

#include "engine/compiler/expressions/expression_parser.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/calls/operand_instr.h"
#include "engine/runtime/desktop/key_playback.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

class KV_SendkeysInstr final : public OperandInstr {
public:
    using OperandInstr::OperandInstr;

    Token GetToken() const override { return Token::SendKeys; }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart && OA_IgnoreDialogsGet()) return Finish(code, entry);
        return OperandInstr::Step(code, entry);
    }

private:
    void Act(CodeUnit& code) const override
    {
        const bool wait = operands_.Count() > 1 && code.PopAsBool();
        const OwnedWString keys = code.PopAsOwnedWString(TextMode::Locale);
        if (!code.StopRequested()) SendKeys(code, keys, wait);
    }
};

void NameKey(CodeUnit&, KV_Value* key, KV_Value& result) { result.SetText(KeyName(key->GetInt16())); }

} // namespace

/// "SendKeys" keys [ "," wait ]
KV_Instr* ParseSendKeysInstr(KV_Parse& parser)
{
    ExprList operands{ParseTypedExpr(parser, KV_STR)};
    if (parser.IsToken(Token::Comma)) operands.push_back(ParseTypedExpr(parser, KV_BOOL));
    return MakeNode<KV_SendkeysInstr>(parser, parser, operands);
}

BuiltinFamily KeyBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {Builtin(Token::KeyName, "%", KV_STR, NameKey).Foldable()};
    return kFamily;
}

} // namespace kvb
