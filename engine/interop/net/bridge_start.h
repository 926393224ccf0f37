// Starting the managed bridge for a code unit.
#pragma once

#include "base/com_ptr.h"

struct _NetUtil;
struct ComCallback;

namespace kvb {

class CodeUnit;

/// A code unit's hold on the bridge.
class NetBridge : Pinned {
public:
    /// `offered` is what the host gave at creation, and is used if it is a bridge.
    NetBridge(CodeUnit& code, IUnknown* offered);
    ~NetBridge();

    /// Starts the bridge and references the core library, unless that was tried before or .NET is switched off.
    /// Lent; null when there is no bridge.
    _NetUtil* EnsureNetReference();
    bool IsNetAvailable();
    /// Null unless it runs.
    _NetUtil* Peek() const { return tried_ ? services_.Get() : nullptr; }

    /// From then on the bridge cannot call back.
    void Detach();

private:
    class KV_ComCallback;

    bool Start();
    bool IsSwitchedOff() const;

    CodeUnit& code_;
    bool tried_ = false;
    ComPtr<_NetUtil> services_;
    ComPtr<KV_ComCallback> callback_;
};

} // namespace kvb
