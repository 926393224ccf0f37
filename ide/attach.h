// The development environment's share of loading and unloading the library.
#pragma once

#include "base/platform.h"

namespace kvb {

/// Registers the editor's window classes and messages at process attach (false makes the load fail), and takes them
/// down at process detach. Threads need nothing.
bool IdeAttachDetach(HINSTANCE module, DWORD reason, void* reserved);

} // namespace kvb
