// The development environment's share of loading and unloading the library.
#pragma once

#include "base/platform.h"

namespace kvb {

/// There is no editor window yet, and so nothing to register.
inline bool IdeAttachDetach(HINSTANCE, DWORD, void*) { return true; }

} // namespace kvb
