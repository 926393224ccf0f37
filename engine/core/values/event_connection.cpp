// Connecting the sink of a WithEvents variable.
#include "engine/core/values/event_connection.h"

#include "engine/core/errors.h"
#include "engine/interop/host_objects/event_sink.h"

namespace kvb {

EventConnection::EventConnection(KV_Handlers* handlers, ITypeInfo* sourceType, KV_Macroobject* instance)
    : sink_(CreateSinkdisp(handlers, sourceType))
{
    if (sink_) sink_->SetConnected(instance);
}

EventConnection::~EventConnection() { Close(); }

void EventConnection::Advise(IDispatch* object, _Box* box)
{
    if (!sink_ || !sink_->Advise(object, box)) RaiseError(Error::Automation);
}

void EventConnection::Unadvise()
{
    if (sink_) sink_->Unadvise();
}

void EventConnection::Close()
{
    if (!sink_) return;
    sink_->Unadvise();
    sink_->SetConnected(nullptr);
    sink_.Reset();
}

void EventConnection::Dump(DumpWriter& writer) const
{
    if (sink_) sink_->Dump(writer);
}

} // namespace kvb
