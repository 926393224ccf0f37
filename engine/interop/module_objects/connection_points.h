// How COM clients listen to the events of a module instance.
#pragma once

#include "base/com_ptr.h"

namespace kvb {

class KV_ConnectionPoint;
class KV_Macroobject;

/// A part of a module object. It has one connection point, which clients may keep for longer.
class KV_ConnectionPointContainer final : public IConnectionPointContainer, Pinned {
public:
    KV_ConnectionPointContainer(IUnknown& outer, KV_Macroobject& instance);
    ~KV_ConnectionPointContainer();

    /// The connection point refuses everything from then on.
    void Detach();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_.QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_.Release(); }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** enumerator) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

private:
    IUnknown& outer_;
    ComPtr<KV_ConnectionPoint> point_;
};

} // namespace kvb
