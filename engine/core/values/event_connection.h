// The tie between a WithEvents variable and the sink that routes its object's events to the module's handlers.
#pragma once

#include "base/com_ptr.h"

struct _Box;

namespace kvb {

class DumpWriter;
class KV_Handlers;
class KV_Macroobject;
class KV_Sinkdisp;

class EventConnection : Pinned {
public:
    /// The handlers run in `instance`. A .NET source has no `sourceType`.
    EventConnection(KV_Handlers* handlers, ITypeInfo* sourceType, KV_Macroobject* instance);
    ~EventConnection();

    /// The source is a COM object or a box. A refusal is raised.
    void Advise(IDispatch* object, _Box* box);
    void Unadvise();
    /// Disconnects and releases the sink.
    void Close();
    void Dump(DumpWriter& writer) const;

private:
    /// Null when the module has no handlers.
    ComPtr<KV_Sinkdisp> sink_;
};

} // namespace kvb
