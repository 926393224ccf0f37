// The run-time's records of the exceptions in flight, one for each thread, which never fail to be made.
#pragma once

namespace kvb {

/// For a thread that leaves the library, or the library that leaves the process.
void FreeThreadExceptionRecord();

} // namespace kvb
