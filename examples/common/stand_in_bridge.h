// Lets macros of the KVB.NET dialect run where no managed bridge is installed.
#pragma once

#include <windows.h>

#include <ole2.h>

namespace sample {

/// While it lives, the calling thread's code units find kvb9_standin.dll in the bridge's place, unless a real bridge is
/// registered. The DLL stays loaded afterwards, because its objects may outlive this.
class StandInBridge {
public:
    StandInBridge();
    StandInBridge(const StandInBridge&) = delete;
    ~StandInBridge();

private:
    DWORD cookie_ = 0;
};

} // namespace sample
