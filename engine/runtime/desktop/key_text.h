// The notation in which SendKeys takes keystrokes and mouse actions, and KeyName writes them.
#pragma once

#include "base/flags.h"
#include "base/platform.h"
#include "engine/core/error_numbers.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvb {

/// With a virtual key in the low byte, these bits make up the code that `KeyName` takes.
enum class KeyFlag : uint16_t {
    Shift = 0x100,
    Ctrl = 0x200,
    Alt = 0x400,
    Mouse = 0x800,
    ButtonDown = 0x1000,
    ButtonUp = 0x2000,
    SecondClick = 0x4000,
};
KVB_FLAG_OPERATORS(KeyFlag)

struct KeyEntry {
    /// A virtual key; for the mouse that of its button, or zero.
    uint8_t key = 0;
    Flags<KeyFlag> flags;
    /// In screen coordinates, for the mouse.
    POINT point{};
    /// Set instead of `key` for a character that the keyboard cannot type.
    wchar_t character = 0;
};

struct ParsedKeys {
    std::vector<KeyEntry> entries;
    Error error = Error::None;
};

/// `lastPoint` supplies the coordinates that a mouse action leaves out, and takes those that it gives.
ParsedKeys ParseKeyText(std::wstring_view text, POINT& lastPoint);

std::wstring KeyName(uint16_t code);

} // namespace kvb
