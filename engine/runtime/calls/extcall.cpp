// Records of calls that have left the engine.
#include "engine/runtime/calls/extcall.h"

#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/block.h"

namespace kvb {

KV_Extcall::KV_Extcall(CodeUnit& code)
    : code_(code), frame_(code.CurrentFrame()), previous_(std::exchange(code.ExtcallChain(), this))
{
}

KV_Extcall::~KV_Extcall() { code_.ExtcallChain() = previous_; }

KV_BlockExtcall::KV_BlockExtcall(CodeUnit& code, const KV_Block& block, int argumentCount)
    : KV_Extcall(code), block_(block), argumentCount_(argumentCount),
      firstArgument_(code.Values().Count() - argumentCount)
{
}

void KV_BlockExtcall::Dump(DumpWriter& writer) const
{
    // Borrows the guard that every engine object has around its dump.
    struct Arguments final : KV_ {
        explicit Arguments(const KV_BlockExtcall& of) : call(of) {}
        void Dump(DumpWriter& out) const override
        {
            call.block_.DumpArguments(out, call.code_, call.argumentCount_, call.firstArgument_);
        }
        const KV_BlockExtcall& call;
    };
    Arguments(*this).DumpGuarded(writer);
}

} // namespace kvb
