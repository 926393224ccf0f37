// Instructions: the statements that are complete within their line.
#pragma once

#include "engine/compiler/statements/stmt.h"

namespace kvb {

class Parsing;

/// One that completes at once overrides Execute; one that may suspend overrides Step. Either answers true only while
/// no request is pending. Its parse function is entered in the registry under its keyword.
class KV_Instr : public KV_Stmt {
public:
    void WriteSource(TextBuffer& out) const final
    {
        WriteKeyword(out);
        WriteOperands(out);
    }

    /// By default the text of the instruction's token and a blank.
    virtual void WriteKeyword(TextBuffer& out) const;
    virtual void WriteOperands(TextBuffer& out) const = 0;

    /// This instruction, or a faster one that does the same.
    virtual KV_Instr* MakeQuick(Parsing&) { return this; }
};

/// The instructions up to the end of the line, a comment or an "Else", as one; null when there is none.
KV_Instr* ParseInstructionList(KV_Parse& parser);

} // namespace kvb
