// The automation layer's share of loading and unloading the library.
#pragma once

#include "base/lock.h"

namespace kvb {

bool OaAttachDetach(HINSTANCE module, DWORD reason, void* reserved);

/// Makes callers of `CU_FreeLibraryOkay` take turns.
CriticalSection& UnloadLock();

} // namespace kvb
