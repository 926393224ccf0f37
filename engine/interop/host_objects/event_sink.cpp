/*
 * Connects the events of a source object to macro procedures. Advise attaches a sink to a COM
 * connection point, or has the handlers registered with a boxed .NET object, and Unadvise undoes
 * either. A COM event reaches Invoke, which finds the handler by DISPID and runs it at once on the
 * owner thread, or queues it with copied arguments when it comes from another thread. An event
 * that has a prototype but no procedure may make the host open its editor instead. SetConnected
 * sets the instance that handlers run in, and the .NET registration depends on it too.
 */
#include "engine/interop/host_objects/event_sink.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/dump_writer.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {

KV_Sinkdisp::KV_Sinkdisp(CodeUnit& code, KV_Handlers& handlers, ITypeInfo* sourceType, DISPID editEvent)
    : code_(code.Owner()), identity_(code.Owner().Identities().eventSink), sourceId_(GetTypeInfoGuid(sourceType)),
      handlers_(&handlers), sourceType_(sourceType), editEvent_(editEvent)
{
}

// Without handlers, or once their code unit has gone, there is nothing to run an event in, and the
// result is null.
ComPtr<KV_Sinkdisp> CreateSinkdisp(KV_Handlers* handlers, ITypeInfo* sourceType, DISPID editEvent)
{
    const ComPtr<KV_Code> unit = handlers ? handlers->Link().Get() : nullptr;
    return unit ? MakeCom<KV_Sinkdisp>(unit->Unit(), *handlers, sourceType, editEvent) : nullptr;
}

ComPtr<KV_Sinkdisp> KV_Sinkdisp::Clone() const
{
    // The source type passed on is the current one, which Advise may have replaced by the type
    // that the object prefers.
    return CreateSinkdisp(handlers_.Get(), sourceType_.Get(), editEvent_);
}

IUnknown* KV_Sinkdisp::FindInterface(REFIID iid)
{
    // A source usually asks its listener for the event interface itself, so that IID has to lead
    // to this IDispatch. The identity IID is how SinkHandlerFromDispatch recognises a sink.
    if (iid == identity_ || iid == sourceId_) return this;
    return iid == IID_ISupportErrorInfo ? &errorInfo_ : ComObject::FindInterface(iid);
}

// An earlier connection is dropped first, even if the new one then fails. After a false return the
// sink is connected to nothing.
bool KV_Sinkdisp::Advise(IDispatch* object, _Box* box)
{
    Unadvise();
    if (box) {
        netSource_ = ComPtr(box);
        // The delegates are filed under the present instance_. Unadvise removes them under the
        // instance_ of that later moment, so it has to be the same one for them to be found.
        handlers_->RegisterNetEvents(instance_, box, true);
    } else {
        if (!object) return false;
        // The handlers were made for one interface. Only an object that lacks it is asked which one it prefers.
        ComPtr<IConnectionPoint> point = sourceType_ ? FindEventConnectionPoint(object, sourceType_.Get()) : nullptr;
        if (ComPtr<ITypeInfo> preferred = point ? nullptr : GetObjectEventTypeInfo(object)) {
            // The type and its IID change together and before Advise is called, because the source
            // may query this sink for the new IID during that call.
            sourceType_ = std::move(preferred);
            sourceId_ = GetTypeInfoGuid(sourceType_.Get());
            point = FindEventConnectionPoint(object, sourceType_.Get());
        }
        // Set first, because a source may fire as soon as it has a listener.
        connectionPoint_ = point;
        source_ = object;
        if (!point || point->Advise(this, &cookie_) != S_OK) {
            connectionPoint_.Reset();
            source_ = nullptr;
            return false;
        }
    }
    Trace(TraceVerb::Advise);
    return true;
}

void KV_Sinkdisp::Unadvise()
{
    // Letting go of the source may release the last other reference to this sink, whose members
    // are still used below.
    const ComPtr<KV_Sinkdisp> self(this);
    source_ = nullptr;
    // The member is emptied before the call, so a nested Unadvise finds nothing to do and an event
    // that arrives meanwhile is refused by Invoke.
    if (const ComPtr<IConnectionPoint> point = std::move(connectionPoint_)) {
        Trace(TraceVerb::Unadvise);
        point->Unadvise(std::exchange(cookie_, 0));
    }
    if (const ComPtr<_Box> box = std::move(netSource_)) handlers_->RegisterNetEvents(instance_, box.Get(), false);
}

void KV_Sinkdisp::SetConnected(KV_Macroobject* instance)
{
    if (std::exchange(instance_, instance) != instance)
        Trace(instance ? TraceVerb::Connect : TraceVerb::Disconnect, handlers_.Get());
}

void KV_Sinkdisp::Trace(TraceVerb verb, const KV_Handlers* handlers) const
{
    if (const ComPtr<KV_Code> unit = code_.Get()) CurrentTrace(unit->Unit()).SinkEvent(verb, this, handlers);
}

STDMETHODIMP KV_Sinkdisp::GetTypeInfoCount(UINT* count) { return ReturnValue(1, count); }

STDMETHODIMP KV_Sinkdisp::GetTypeInfo(UINT, LCID, ITypeInfo** type)
{
    ReturnValue(nullptr, type);
    return DISP_E_BADINDEX;
}

STDMETHODIMP KV_Sinkdisp::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (iid != IID_NULL || !sourceType_) return DISP_E_UNKNOWNINTERFACE;
    // An event name is looked up alone. Further names would be those of parameters, which are not
    // resolved here.
    if (count != 1) return count == 0 ? E_INVALIDARG : DISP_E_PARAMNOTFOUND;
    return sourceType_->GetIDsOfNames(names, count, ids);
}

STDMETHODIMP KV_Sinkdisp::Invoke(DISPID event, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                 EXCEPINFO* exception, UINT* badArgument)
{
    const ComPtr<KV_Code> unit = code_.Get();
    if (!unit) return E_FAIL;
    return ServeInvoke(iid, flags, arguments, result, exception, badArgument, [&](const ComCall& call) {
        if (!sourceType_) return DISP_E_UNKNOWNINTERFACE;
        // Without a connection point the sink has been unadvised, or never was advised, and a late
        // event is refused.
        if (!connectionPoint_ || call.IsPut()) return E_INVALIDARG;
        if (result) VariantInit(result);

        // The handler may well drop the variable that listens.
        const ComPtr<KV_Sinkdisp> self(this);
        KV_Handler* handler = handlers_->FindHandler(event);
        if (!handler) return S_OK;
        // Off the owner thread nothing of the macro may run. The source gets its success at once,
        // before the handler has run, and no editor is offered.
        if (!unit->IsOwnerThread()) {
            if (handler->Procedure()) unit->QueueEvent(std::make_unique<QueuedEvent>(*this, *handler, call.arguments));
        } else if (handler->Procedure()) {
            return Deliver(*handler, call);
        } else if (handler->Prototype() && !handler->IsModuleLoaded(unit->Unit())) {
            OfferEditing(unit->Unit(), event);
        }
        return S_OK;
    });
}

HRESULT KV_Sinkdisp::Deliver(KV_Handler& handler, const ComCall& call)
{
    // A class has no instance of its own in which to handle an event that nobody is connected to.
    if (!instance_ && handler.Procedure()->Macro().IsClassModule()) return S_OK;
    return handler.RaiseEvent(instance_, call, source_);
}

void KV_Sinkdisp::OfferEditing(CodeUnit& code, DISPID event) const
{
    // With kEditAnyEvent each event may open the editor at its own procedure. With a DISPID such
    // as 7 only event 7 does, and the first function of the source type then takes its place as
    // the name to edit.
    if (editEvent_ == kEditNoEvent || (editEvent_ != kEditAnyEvent && editEvent_ != event)) return;
    // One event stands for the whole object, whose code begins with the first.
    if (editEvent_ != kEditAnyEvent) {
        const FuncDesc first(sourceType_.Get(), 0);
        if (!first) return;
        event = first->memid;
    }
    const CodeUnitScope scope(code);
    // The prefix and the member name are joined as they are, so a prefix Btn_ and an event Click
    // ask for Btn_Click.
    code.Host().HostEditEventCode(Concat(handlers_->Prefix(), GetTypeMemberName(sourceType_.Get(), event)),
                                  editEvent_ != kEditAnyEvent);
}

// The connection and the procedure are tested again, since either may have gone while the event
// waited. The source has had its answer long ago, so the result and the exception end in locals.
void KV_Sinkdisp::DeliverQueued(KV_Handler& handler, DISPPARAMS& arguments)
{
    Variant unwanted;
    ExcepInfo ignored;
    if (connectionPoint_ && handler.Procedure())
        Deliver(handler, {DISPATCH_METHOD, arguments, &unwanted, &ignored, nullptr});
}

void KV_Sinkdisp::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"SinkDisp");
    section.AddressField(L"this", this);
    section.AddressField(L"Macroobject", instance_);
    section.Field(L"macro.id").AppendObjectName(instance_ ? instance_->GetMacro() : nullptr, L"(none)");
    section.AddressField(L"ConnectionPoint", connectionPoint_.Get());
    section.Field(L"Cookie", cookie_);
    section.AddressField(L"Handlers", handlers_.Get());
    handlers_->Dump(section);
}

KV_UserBlock* SinkHandlerFromDispatch(CodeUnit& code, IDispatch* listener, DISPID event, KV_Macroobject*& instance)
{
    // The cast relies on this query: FindInterface answers the identity IID with the sink itself.
    // A listener of another kind gives null and so no procedure.
    const auto own = Query<IDispatch>(listener, code.Owner().Identities().eventSink);
    const auto* sink = static_cast<KV_Sinkdisp*>(own.Get());
    const KV_Handler* handler = sink ? sink->Handlers().FindHandler(event) : nullptr;
    instance = handler ? sink->Instance() : nullptr;
    return handler ? handler->Procedure() : nullptr;
}

QueuedEvent::QueuedEvent(KV_Sinkdisp& sink, KV_Handler& handler, const DISPPARAMS& arguments)
    : sink_(&sink), handler_(&handler), arguments_(arguments.cArgs),
      namedIds_(arguments.rgdispidNamedArgs, arguments.rgdispidNamedArgs + arguments.cNamedArgs)
{
    // The source's VARIANTs are valid only during its call, so the values are copied, and what the
    // handler assigns to a by-reference argument does not reach the source. Running out of memory
    // is the one failure that stops the copying.
    for (UINT slot = 0; slot < arguments.cArgs; ++slot)
        if (arguments_[slot].CopyValueFrom(arguments.rgvarg[slot]) == E_OUTOFMEMORY) throw std::bad_alloc();
}

void QueuedEvent::Deliver()
{
    DISPPARAMS arguments{arguments_.data(), namedIds_.data(), arguments_.size(), namedIds_.size()};
    sink_->DeliverQueued(*handler_, arguments);
}

} // namespace kvb
