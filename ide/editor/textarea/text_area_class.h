// Registering the code text area's window class with the library, and taking it away again.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

/// Registers the class "KorvaneTextArea.9" and the command message that the area posts to its frame.
bool RegisterTextAreaClass(HINSTANCE instance);
void UnregisterTextAreaClass(HINSTANCE instance);

} // namespace kvb::ide
