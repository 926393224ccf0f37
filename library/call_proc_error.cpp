// The one function of the automation layer's interface that reaches into the engine.
#include "engine/core/errors.h"

#include <korvane/api.h>

/// An entry point to put in place of a declared function that cannot be called.
KVB_API(long) KV_CallProcError() { return kvb::Failure<long>(kvb::Error::DeclareNotImplemented); }
