// The On Error instruction, which is also the handler that a frame keeps.
#pragma once

#include "engine/compiler/instructions/instr.h"

namespace kvb {

/// On Error Resume Next, and the base of On Error GoTo.
class KV_OnerrorInstr : public KV_Instr {
public:
    /// Where an error goes; null to go on with the next statement.
    virtual const KV_Label* GetLabel() const { return nullptr; }

    bool Execute(CodeUnit& code) override;
    /// Each sets the frame's handler by an instruction of its own.
    bool EmitReg(RegBuilder& builder) override;
    Token GetToken() const final { return Token::On; }
    void WriteOperands(TextBuffer& out) const override;
};

} // namespace kvb
