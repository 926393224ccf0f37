// The small COM layer under the two popups: a dual interface whose IDispatch half is served from the library's own
// type library, and one connection point for the popup's event interface.
#pragma once

#include "base/com_object.h"
#include "base/com_ptr.h"
#include "base/platform.h"
#include <korvane/automation.h>

#include <ocidl.h>
#include <olectl.h>
#include <vector>

namespace kvb::ide {

/// The type information of one interface of the library's type library; null when it cannot be loaded.
ComPtr<ITypeInfo> LibraryTypeInfo(REFGUID iid);

/// Sinks of one outgoing dispatch interface, advised through IConnectionPoint.
class EventSinks final : public IConnectionPoint {
public:
    EventSinks(IConnectionPointContainer& owner, REFIID events) : owner_(owner), events_(events) {}
    ~EventSinks();
    EventSinks(const EventSinks&) = delete;
    EventSinks& operator=(const EventSinks&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    bool Matches(REFIID iid) const { return iid == events_; }
    /// Calls member 1 of every sink with the arguments (last argument first, as DISPPARAMS keeps them).
    void FireClosed(VARIANT* arguments, UINT count);

private:
    IConnectionPointContainer& owner_;
    IID events_;
    std::vector<IDispatch*> sinks_; // one reference each; a freed slot is null
};

/// A dual popup object: `Interface` is its dual interface; events go out through `EventSinks`.
template <class Interface>
class PopupObject : public ComObject<Interface, IConnectionPointContainer> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = typeInfo_ ? 1 : 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
        *info = ComPtr<ITypeInfo>(typeInfo_).Detach();
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return typeInfo_ ? DispGetIDsOfNames(typeInfo_.Get(), names, count, ids) : E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* error, UINT* argumentError) override
    {
        if (!typeInfo_) return E_NOTIMPL;
        return DispInvoke(static_cast<Interface*>(this), typeInfo_.Get(), member, flags, parameters, result, error,
                          argumentError);
    }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (!sinks_.Matches(iid)) return CONNECT_E_NOCONNECTION;
        sinks_.AddRef();
        *point = &sinks_;
        return S_OK;
    }

protected:
    PopupObject(REFIID iid, REFIID events) : typeInfo_(LibraryTypeInfo(iid)), sinks_(*this, events) {}

    ComPtr<ITypeInfo> typeInfo_;
    EventSinks sinks_;
};

} // namespace kvb::ide
