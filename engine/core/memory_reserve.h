// Memory that is set aside so that the engine can still stop in good order when the heap runs out.
#pragma once

#include <oaidl.h>

namespace kvb {

/// Also installs the handler that gives the reserves up. False when not even the small one can be had.
bool TakeEmergencyMemory();
void ReleaseEmergencyMemory();
/// Sets the reserves aside again after a shortage, when memory has come back, so that a new code unit starts afresh.
/// The process stays marked while it has not.
void RenewEmergencyMemory();
/// Hands over the description of "Out of memory" that was set aside with the reserves, for a host that asks while
/// there is no memory to copy one; null once it has been taken, until the reserves are renewed.
BSTR TakeShortageText();

} // namespace kvb
