// The callback that serves a code unit whose host has installed none.
#pragma once

#include "base/com_ptr.h"

namespace kvb {

/// It reads modules from files, and shows output and errors in message boxes.
ComPtr<IDispatch> CreateDefaultCallback();

} // namespace kvb
