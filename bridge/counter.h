// Delegates, and the one class with an event: Korvane.StandIn.Counter.
#pragma once

#include "bridge/types.h"

#include <korvane/interfaces.h>

#include <map>

namespace kvb::standin {

/// What the objects made for one code unit share.
struct BridgeState {
    ComPtr<ComCallback> callback;
    /// The engine's own objects for our types.
    std::map<const Type*, LONG> cookies;
};

/// A macro procedure, called through its code unit.
class Delegate final : public Object {
public:
    Delegate(std::weak_ptr<BridgeState> state, IDispatch* procedure) : state_(std::move(state)), procedure_(procedure)
    {
    }

    const Type& GetType() const override { return TypeOf(kChangedHandler); }
    /// The arguments receive what the procedure assigns to them. Does nothing once released.
    Value Invoke(std::span<Value> arguments) const;
    /// Lets go of the procedure, which in turn holds this delegate.
    void Release() { procedure_.Reset(); }

private:
    std::weak_ptr<BridgeState> state_;
    ComPtr<IDispatch> procedure_;
};

void AddOrRemoveHandler(const Value& source, std::wstring_view event, const Value& handler, bool add);

} // namespace kvb::standin
