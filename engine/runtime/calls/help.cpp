// The base class of run frames.
#include "engine/runtime/calls/help.h"

#include "engine/core/unit/code_unit.h"

namespace kvb {

void KV_Help::Unwind(CodeUnit& code) { code.UnwindOne(*this); }

} // namespace kvb
