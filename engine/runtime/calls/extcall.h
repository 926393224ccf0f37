// Records of calls that have left the engine, so that a report written meanwhile can say what was being called.
#pragma once

#include "base/platform.h"

namespace kvb {

class DumpWriter;
class KV_Block;
class CodeUnit;
class KV_UserBlockHelp;

/// Lives on the native stack, and is the head of its code unit's chain for that long.
class KV_Extcall : Pinned {
public:
    /// The procedure that made the call; null when none was running.
    KV_UserBlockHelp* GetFrame() const { return frame_; }
    KV_Extcall* GetPrevious() const { return previous_; }

    virtual void Dump(DumpWriter& writer) const = 0;

protected:
    explicit KV_Extcall(CodeUnit& code);
    ~KV_Extcall();

    CodeUnit& code_;

private:
    KV_UserBlockHelp* frame_;
    KV_Extcall* previous_;
};

/// A call of a built-in, a declared DLL function or an early-bound member, whose arguments are on top of the operand
/// stack.
class KV_BlockExtcall final : public KV_Extcall {
public:
    KV_BlockExtcall(CodeUnit& code, const KV_Block& block, int argumentCount);

    void Dump(DumpWriter& writer) const override;

private:
    const KV_Block& block_;
    int argumentCount_;
    size_t firstArgument_; ///< its index in the operand stack
};

} // namespace kvb
