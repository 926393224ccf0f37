// Listening to the events of a COM or .NET object on behalf of macro procedures.
#pragma once

#include "base/variant.h"
#include "engine/codeunit/code.h"
#include "engine/core/unit/trace.h"
#include "engine/interop/host_objects/handlers.h"

namespace kvb {

class KV_UserBlock;

/// For an event without a procedure the host may be asked to open its editor: never, for any, or for the one named.
constexpr DISPID kEditNoEvent = DISPID_UNKNOWN;
constexpr DISPID kEditAnyEvent = -2;

/// May be called on any thread. Whoever advised it unadvises it before letting go.
class KV_Sinkdisp final : public ComObject<IDispatch> {
public:
    KV_Sinkdisp(CodeUnit& code, KV_Handlers& handlers, ITypeInfo* sourceType, DISPID editEvent);
    /// One with the same handlers that is not connected to anything.
    ComPtr<KV_Sinkdisp> Clone() const;

    /// The source is the box when there is one. False when it has no such events.
    bool Advise(IDispatch* object, _Box* box);
    void Unadvise();
    /// The instance in which the handlers run; null for none.
    void SetConnected(KV_Macroobject* instance);

    KV_Handlers& Handlers() const { return *handlers_; }
    KV_Macroobject* Instance() const { return instance_; }
    /// Runs the handler, unless the sink has been unadvised since the event was queued.
    void DeliverQueued(KV_Handler& handler, DISPPARAMS& arguments);
    void Dump(DumpWriter& parent) const;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** type) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID event, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

private:
    IUnknown* FindInterface(REFIID iid) override;
    HRESULT Deliver(KV_Handler& handler, const ComCall& call);
    void OfferEditing(CodeUnit& code, DISPID event) const;
    void Trace(TraceVerb verb, const KV_Handlers* handlers = nullptr) const;

    EngineUse use_;
    CodeUnitLink code_;
    GUID identity_;
    GUID sourceId_;
    KV_SupportErrorInfo errorInfo_{*this, sourceId_};
    ComPtr<KV_Handlers> handlers_;
    ComPtr<ITypeInfo> sourceType_;
    DISPID editEvent_;

    /// Its holder keeps it alive while the sink is advised.
    IDispatch* source_ = nullptr;
    ComPtr<IConnectionPoint> connectionPoint_;
    DWORD cookie_ = 0;
    ComPtr<_Box> netSource_;
    KV_Macroobject* instance_ = nullptr;
};

/// Null when there are no handlers.
ComPtr<KV_Sinkdisp> CreateSinkdisp(KV_Handlers* handlers, ITypeInfo* sourceType, DISPID editEvent = kEditNoEvent);

/// The procedure that handles an event when `listener` is a sink of this code unit, and the instance that it runs in.
KV_UserBlock* SinkHandlerFromDispatch(CodeUnit& code, IDispatch* listener, DISPID event, KV_Macroobject*& instance);

/// An event that arrived on another thread, with copies of its arguments.
class QueuedEvent {
public:
    QueuedEvent(KV_Sinkdisp& sink, KV_Handler& handler, const DISPPARAMS& arguments);

    /// On the code unit's thread. What the handler answers is lost.
    void Deliver();

private:
    ComPtr<KV_Sinkdisp> sink_;
    ComPtr<KV_Handler> handler_;
    std::vector<Variant> arguments_;
    std::vector<DISPID> namedIds_;
};

} // namespace kvb
