// The tie between a WithEvents variable and the sink that routes its object's events to the module's handlers.
#pragma once

#include "base/com_ptr.h"

struct _Box;

namespace kvb {

class DumpWriter;
class KV_Sinkdisp;

class EventConnection : Pinned {
public:
    /// Takes over the reference on `sink`, which is null when the module has no handlers.
    EventConnection(KV_Sinkdisp* sink, bool connected);
    ~EventConnection();

    /// The source is a COM object or a box. A refusal is raised.
    void Advise(IDispatch* object, _Box* box);
    void Unadvise();
    /// Disconnects and releases the sink.
    void Close();
    void Dump(DumpWriter& writer) const;

private:
    KV_Sinkdisp* sink_;
};

} // namespace kvb
