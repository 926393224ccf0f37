// Memory that is set aside so that the engine can still stop in good order when the heap runs out.
#pragma once

#include <oaidl.h>

#include <cstdint>

namespace kvb {

/// Also installs the handler that gives the reserves up. False when not even the small one can be had.
bool TakeEmergencyMemory();
void ReleaseEmergencyMemory();
/// Sets the reserves aside again after a shortage, when memory has come back, so that a new code unit starts afresh.
/// The process stays marked while it has not.
void RenewEmergencyMemory();
/// Whether the error reports a shortage: of memory in general, for a module, or for an array.
bool IsShortageError(int32_t number);
/// Hands over a description of such an error that was set aside with the reserves, for a host that asks while there
/// is no memory to copy one; null once the few copies have been taken, until the reserves are renewed.
BSTR TakeShortageText(int32_t number);

} // namespace kvb
