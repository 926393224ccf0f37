// Turns key entries into the keyboard and mouse events that a person would cause.
#include "engine/runtime/desktop/key_events.h"

#include <cstdlib>

namespace kvb {
namespace {

// Expands parsed key entries into single press, release and mouse events, in the order in which
// they are to be played. Next hands them out one at a time and calls Expand for a further entry
// only when the events made so far are used up. Expand presses the modifiers, adds the key or
// mouse action, and releases the modifiers in reverse order. The events are built as journal
// messages, and ToInput translates one of them for SendInput.
constexpr int kDefaultDoubleClickTime = 550;
// Added to the double-click time so that Windows does not pair a new click with the previous one.
// With the default time the pause is 550 + 250 = 800 ms.
constexpr DWORD kDoubleClickMargin = 250;

// These keys share scan codes with the numeric pad, and the extended flag tells them apart. The
// range runs from PgUp to the Down arrow.
bool IsExtendedKey(BYTE key) { return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE; }

DWORD MouseInputFlagOf(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN: return MOUSEEVENTF_LEFTDOWN;
    case WM_LBUTTONUP: return MOUSEEVENTF_LEFTUP;
    case WM_RBUTTONDOWN: return MOUSEEVENTF_RIGHTDOWN;
    case WM_RBUTTONUP: return MOUSEEVENTF_RIGHTUP;
    case WM_MBUTTONDOWN: return MOUSEEVENTF_MIDDLEDOWN;
    case WM_MBUTTONUP: return MOUSEEVENTF_MIDDLEUP;
    default: return MOUSEEVENTF_MOVE;
    }
}

/// A screen coordinate in 65536ths of the virtual screen.
LONG ToAbsoluteCoordinate(UINT coordinate, int originMetric, int extentMetric)
{
    // A negative coordinate arrives as a large unsigned number, and the wrapping subtraction
    // corrects it: with an origin of -1920, -100 gives 1820.
    const uint64_t offset = coordinate - GetSystemMetrics(originMetric);
    const int extent = GetSystemMetrics(extentMetric);
    // An offset of 1920 in an extent of 3840 gives 32768, the middle. The shift needs 64 bits,
    // since offsets from 65536 on would overflow 32.
    return extent > 0 ? static_cast<uint16_t>((offset << 16) / extent) : 0;
}

} // namespace

INPUT KeyEvent::ToInput() const
{
    INPUT input{};
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) {
        input.type = INPUT_MOUSE;
        input.mi.dx = ToAbsoluteCoordinate(message.paramL, SM_XVIRTUALSCREEN, SM_CXVIRTUALSCREEN);
        input.mi.dy = ToAbsoluteCoordinate(message.paramH, SM_YVIRTUALSCREEN, SM_CYVIRTUALSCREEN);
        input.mi.dwFlags = MouseInputFlagOf(message.message) | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
        return input;
    }

    input.type = INPUT_KEYBOARD;
    input.ki.wVk = LOBYTE(message.paramL);
    // The parser gives entries with a character the key 0, which is what SendInput requires of a
    // Unicode event.
    input.ki.wScan = character ? character : HIBYTE(message.paramL);
    if (character) input.ki.dwFlags |= KEYEVENTF_UNICODE;
    if (IsExtendedKey(LOBYTE(message.paramL))) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    return input;
}

KeyEventSource::KeyEventSource(std::vector<KeyEntry> entries)
    : entries_(std::move(entries)),
      doubleClickTime_(GetProfileIntW(L"windows", L"DoubleClickSpeed", kDefaultDoubleClickTime)),
      doubleClickSize_{GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)}
{
}

std::optional<KeyEvent> KeyEventSource::Next()
{
    // One expansion is enough, because each entry yields at least two events.
    if (nextEvent_ == events_.size()) {
        if (nextEntry_ == entries_.size()) return std::nullopt;
        Expand(entries_[nextEntry_++]);
    }
    KeyEvent event = events_[nextEvent_++];
    // Stamped on delivery, since an event may wait in the list for some time after it was made.
    event.message.time = GetTickCount();
    return event;
}

void KeyEventSource::Expand(const KeyEntry& entry)
{
    const bool isAltKey = entry.key == VK_MENU;
    const bool shift = entry.flags.Has(KeyFlag::Shift);
    const bool ctrl = entry.flags.Has(KeyFlag::Ctrl);
    // An entry for the Alt key itself also carries the Alt flag, which must not press the key a
    // second time.
    const bool alt = entry.flags.Has(KeyFlag::Alt) && !isAltKey;
    const bool altCounts = alt && !ctrl; // with Ctrl, Windows reports ordinary keys

    // Alt+F4 becomes Alt down, F4 down and F4 up as system key messages, then Alt up as an
    // ordinary one.
    if (alt) AddKey(VK_MENU, true, true);
    if (ctrl) AddKey(VK_CONTROL, true, false);
    if (shift) AddKey(VK_SHIFT, true, altCounts);
    if (entry.flags.Has(KeyFlag::Mouse)) {
        ExpandMouseAction(entry);
    } else {
        // The reference from AddKey is used at once, as the next event added may move the vector's
        // contents.
        for (const bool down : {true, false})
            AddKey(entry.key, down, altCounts || isAltKey).character = entry.character;
    }
    if (shift) AddKey(VK_SHIFT, false, isAltKey);
    if (ctrl) AddKey(VK_CONTROL, false, isAltKey);
    if (alt) AddKey(VK_MENU, false, false);
}

void KeyEventSource::ExpandMouseAction(const KeyEntry& entry)
{
    const auto add = [&](UINT message, DWORD delay = 0) {
        events_.push_back(
            {{message, static_cast<UINT>(entry.point.x), static_cast<UINT>(entry.point.y), 0, nullptr}, delay});
    };
    const UINT down = entry.key == VK_LBUTTON   ? WM_LBUTTONDOWN
                      : entry.key == VK_RBUTTON ? WM_RBUTTONDOWN
                                                : WM_MBUTTONDOWN;
    // The message for a button's release follows that for its press by one, for all three buttons.
    const UINT up = down + (WM_LBUTTONUP - WM_LBUTTONDOWN);
    const bool twice = entry.flags.Has(KeyFlag::SecondClick);
    const bool once = !twice && entry.flags.HasAll(KeyFlag::ButtonDown | KeyFlag::ButtonUp);

    // The cursor is compared with the target now, before this move is played. Only a complete
    // single click needs the pause; a double click is meant to be paired.
    add(WM_MOUSEMOVE, once && WouldDoubleClick(entry.point) ? doubleClickTime_ + kDoubleClickMargin : 0);
    // A missing press or release is replaced by a move, so a plain move never uses the button
    // chosen above.
    add(entry.flags.Has(KeyFlag::ButtonDown) ? down : WM_MOUSEMOVE);
    add(WM_MOUSEMOVE);
    add(entry.flags.Has(KeyFlag::ButtonUp) ? up : WM_MOUSEMOVE);
    if (!twice) return;
    // Together with the four events above and the last move, a double click makes nine events.
    for (const UINT message : {down, up}) {
        add(WM_MOUSEMOVE);
        add(message);
    }
    add(WM_MOUSEMOVE);
}

KeyEvent& KeyEventSource::AddKey(uint8_t key, bool down, bool withAlt)
{
    const UINT message = withAlt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // The low byte holds the key and the high byte its scan code, which ToInput takes apart again.
    // The 1 is the repeat count.
    return events_.emplace_back(EVENTMSG{message, MAKEWORD(key, MapVirtualKeyW(key, MAPVK_VK_TO_VSC)), 1, 0, nullptr});
}

bool KeyEventSource::WouldDoubleClick(POINT point) const
{
    POINT cursor;
    // The double-click area is centred on the click, so half its size counts on each side. If the
    // cursor position cannot be read, no pause is made.
    return GetCursorPos(&cursor) && std::abs(cursor.x - point.x) <= doubleClickSize_.cx / 2 &&
           std::abs(cursor.y - point.y) <= doubleClickSize_.cy / 2;
}

} // namespace kvb
