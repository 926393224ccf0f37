// The frame's own key tables: which key code runs which command while a child of the frame offers it its keys. A key
// code is the virtual key with 0x100 for Shift, 0x200 for Ctrl and 0x400 for Alt; a key may appear twice in a table,
// and the first pair wins.
#pragma once

#include <cstdint>

namespace kvb::ide {

/// Modifier bits of a key code.
enum KeyModifier : int { kKeyShift = 0x100, kKeyCtrl = 0x200, kKeyAlt = 0x400 };

struct KeyBinding {
    std::uint16_t command;
    std::uint16_t key; ///< 0 ends a table
};

/// The four tables, in the order in which the frame searches them.
enum class KeyTable { Edit, File, Frame, Run };

/// The pairs of a table, ended by a pair whose key is 0.
const KeyBinding* KeyBindings(KeyTable table);

/// The accelerator value that hosts are shown for a key code: the virtual key in the low byte, 0x10000 for Shift,
/// 0x20000 for Ctrl and 0x40000 for Alt.
constexpr int AcceleratorValue(int key) { return ((key & 0x700) << 8) + (key & 0xFF); }

/// The accelerator value of the first key bound to a command, searching the edit keys, the file keys (when
/// `withFileKeys`), the frame keys and the run keys (when `withRunKeys`); 0 when the command has no key.
int FirstCommandKey(int id, bool withFileKeys, bool withRunKeys);

} // namespace kvb::ide
