// Plays keystrokes and mouse actions to the active window. The process plays one sequence at a time.
#pragma once

#include "engine/runtime/desktop/key_text.h"

#include <korvane/api.h>

#include <string_view>
#include <vector>

namespace kvb {

class CodeUnit;

/// A faulty key text raises its error and sends nothing.
void SendKeys(CodeUnit& code, std::wstring_view keys, bool wait);

/// Lets the system draw the entries through the journal hook, which it does while this thread pumps messages. Other
/// threads cannot send keys until the playback ends. False when the hook cannot be installed.
bool StartJournalPlayback(const std::vector<KeyEntry>& entries);
/// Whether the journal hook is playing.
bool IsSendKeysPlaying();
/// Ends a playback that this thread began, if there is one.
void EndSendKeysPlayback();

} // namespace kvb

KVB_API(LRESULT) KV_JrnlPlayBackHook(int hookCode, WPARAM wParam, LPARAM lParam);
