// The On Error instruction, which is also the handler that a frame keeps.
#pragma once

#include "engine/compiler/instructions/instr.h"

namespace kvb {

/// On Error Resume Next, and the base of On Error GoTo.
class KV_OnerrorInstr : public KV_Instr {
public:
    /// Where an error goes; null to go on with the next statement.
    virtual const KV_Label* GetLabel() const { return nullptr; }

    bool Execute(KV_CodeImp& code) override;
    /// Resume Next is an instruction of its own; a handler at a label is the node's.
    bool EmitReg(RegBuilder& builder) override;
    Token GetToken() const final { return Token::On; }
    void WriteOperands(TextBuffer& out) const override;
};

} // namespace kvb
