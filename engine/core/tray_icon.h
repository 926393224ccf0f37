// The notification-area icon through which the user can pause or end a running macro.
#pragma once

#include "base/flags.h"
#include "engine/core/text.h"

namespace kvb {

class CodeUnit;

/// The icon shows while its menu offers something.
enum class TrayFlag : uint8_t {
    OffersPause = 0x01,
    OffersEnd = 0x02,
    /// Dialogs show the code unit's icons and repeat the offers in their system menu; without any, they make both.
    OnDialogs = 0x04,
    OffersNoDefaults = 0x08,
    PauseEnabled = 0x10,
    EndEnabled = 0x20,
};
KVB_FLAG_OPERATORS(TrayFlag)

/// Part of a code unit.
struct TrayIcon {
    Flags<TrayFlag> state = TrayFlag::OnDialogs;
    /// Lent. Without one nothing shows.
    HICON icon = nullptr;
    OwnedWString tip;
    bool isShown = false;
};

/// For a task bar that has been restarted.
void ReAddTrayIcons();
void HandleTrayMouse(HWND window, CodeUnit& code, UINT mouseMessage);

} // namespace kvb
