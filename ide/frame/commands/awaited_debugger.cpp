// What the commands need of the name tables before those are built: the stand-in does the least that keeps the
// commands sound and goes when its own folder defines it.
#include <windows.h>

#include "ide/frame/window/editor_frame.h"

namespace kvb::ide {

// TODO(#19): the browse contexts and keyword tables are not built yet; there is nothing to forget.
void EditorFrame::ForgetBrowseState() { RequestUpdate(PendingUpdate::KeywordTables); }

} // namespace kvb::ide
