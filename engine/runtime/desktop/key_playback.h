// Plays keystrokes and mouse actions to the active window. The process plays one sequence at a time.
#pragma once

#include <string_view>

namespace kvb {

class KV_CodeImp;

/// A faulty key text raises its error and sends nothing.
void SendKeys(KV_CodeImp& code, std::wstring_view keys, bool wait);

/// Whether the journal hook is playing.
bool IsSendKeysPlaying();
/// Ends a playback that this thread began, if there is one.
void EndSendKeysPlayback();

} // namespace kvb
