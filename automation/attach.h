// The automation layer's share of loading and unloading the library.
#pragma once

#include "base/lock.h"

namespace kvb {

bool OaAttachDetach(HINSTANCE module, DWORD reason, void* reserved);

/// Held while the answer to whether the library may be unloaded is worked out.
CriticalSection& UnloadLock();

} // namespace kvb
