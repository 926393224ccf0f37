// The base class of run frames.
#include "engine/runtime/calls/help.h"

#include "engine/codeunit/code_imp.h"

namespace kvb {

void KV_Help::Unwind(KV_CodeImp& code) { code.UnwindOne(*this); }

} // namespace kvb
