// Turns key entries into the keyboard and mouse events that a person would cause.
#pragma once

#include "engine/runtime/desktop/key_text.h"

#include <optional>
#include <vector>

namespace kvb {

struct KeyEvent {
    /// As the journal takes it.
    EVENTMSG message{};
    /// Milliseconds to let pass first.
    DWORD delay = 0;
    /// The character to type instead of a key; only `SendInput` can.
    wchar_t character = 0;

    INPUT ToInput() const;
};

/// An entry's events are made only when its turn comes, because a click depends on where the cursor then is.
class KeyEventSource {
public:
    explicit KeyEventSource(std::vector<KeyEntry> entries);

    std::optional<KeyEvent> Next();

private:
    void Expand(const KeyEntry& entry);
    void ExpandMouseAction(const KeyEntry& entry);
    KeyEvent& AddKey(uint8_t key, bool down, bool withAlt);
    bool WouldDoubleClick(POINT point) const;

    std::vector<KeyEntry> entries_;
    size_t nextEntry_ = 0;
    std::vector<KeyEvent> events_;
    size_t nextEvent_ = 0;
    DWORD doubleClickTime_;
    SIZE doubleClickSize_;
};

} // namespace kvb
