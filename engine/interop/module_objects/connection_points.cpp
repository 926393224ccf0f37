#include "engine/interop/module_objects/connection_points.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/interop/host_objects/dispatch_object.h"

#include <olectl.h>

namespace kvb {

class KV_ConnectionPoint final : public ComObject<IConnectionPoint> {
public:
    KV_ConnectionPoint(IConnectionPointContainer& container, KV_Macroobject& instance)
        : events_(instance.Macro().EventsGuid()), container_(&container), instance_(&instance)
    {
    }

    const IID& EventsId() const { return events_; }

    void Detach()
    {
        container_ = nullptr;
        instance_ = nullptr;
    }

    STDMETHODIMP GetConnectionInterface(IID* iid) override { return ReturnValue(events_, iid); }

    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (!container) return E_POINTER;
        ComPtr(container_).CopyTo(container);
        return container_ ? S_OK : E_UNEXPECTED;
    }

    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        if (!instance_) return CONNECT_E_NOCONNECTION;
        return Boundary([&] { return ReturnValue(instance_->AdviseSink(sink) + 1, cookie); });
    }

    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        return instance_ && instance_->UnadviseSink(cookie - 1) ? S_OK : CONNECT_E_NOCONNECTION;
    }

    STDMETHODIMP EnumConnections(IEnumConnections** enumerator) override
    {
        ReturnValue(nullptr, enumerator);
        return E_NOTIMPL;
    }

private:
    EngineUse use_;
    IID events_;
    IConnectionPointContainer* container_;
    KV_Macroobject* instance_;
};

namespace {

class KV_EnumConnectionPoints final : public ComObject<IEnumConnectionPoints> {
public:
    explicit KV_EnumConnectionPoints(ComPtr<IConnectionPoint> point) : point_(std::move(point)) {}

    static HRESULT Create(ComPtr<IConnectionPoint> point, IEnumConnectionPoints** enumerator)
    {
        if (!enumerator) return E_POINTER;
        *enumerator = new (std::nothrow) KV_EnumConnectionPoints(std::move(point));
        return *enumerator ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP Next(ULONG wanted, IConnectionPoint** points, ULONG* fetched) override
    {
        if (wanted != 0 && !points) return E_POINTER;
        const ULONG given = wanted != 0 && !std::exchange(passed_, true) ? 1 : 0;
        if (given) point_.CopyTo(points);
        if (fetched) *fetched = given;
        return given == wanted ? S_OK : S_FALSE;
    }

    /// Succeeds while there is an item left to give.
    STDMETHODIMP Skip(ULONG count) override
    {
        passed_ |= count != 0;
        return passed_ ? S_FALSE : S_OK;
    }

    STDMETHODIMP Reset() override
    {
        passed_ = false;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumConnectionPoints** copy) override { return Create(point_, copy); }

private:
    ComPtr<IConnectionPoint> point_;
    bool passed_ = false;
};

} // namespace

KV_ConnectionPointContainer::KV_ConnectionPointContainer(IUnknown& outer, KV_Macroobject& instance)
    : outer_(outer), point_(MakeCom<KV_ConnectionPoint>(*this, instance))
{
}

KV_ConnectionPointContainer::~KV_ConnectionPointContainer() { Detach(); }

void KV_ConnectionPointContainer::Detach() { point_->Detach(); }

STDMETHODIMP KV_ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** enumerator)
{
    return KV_EnumConnectionPoints::Create(point_, enumerator);
}

STDMETHODIMP KV_ConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid != point_->EventsId()) return E_FAIL;
    point_.CopyTo(point);
    return S_OK;
}

} // namespace kvb
