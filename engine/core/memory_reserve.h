// Memory that is set aside so that the engine can still stop in good order when the heap runs out.
#pragma once

namespace kvb {

/// Also installs the handler that gives the reserves up. False when not even the small one can be had.
bool TakeEmergencyMemory();
void ReleaseEmergencyMemory();

} // namespace kvb
