// The notation in which SendKeys takes keystrokes and mouse actions, and KeyName writes them.
#include "engine/runtime/desktop/key_text.h"

#include "engine/core/text.h"

#include <algorithm>
#include <optional>
#include <span>

namespace kvb {
namespace {

// Parses key text into entries and, in the other direction, names a key code in the same notation.
// KeyTextParser reads the text once from left to right, cutting what it has used off the front of
// rest_ and collecting entries in keys_; the first error ends the loop and is the one reported.
// ParseKeyText works on the caller's last mouse point, so coordinates left out continue from an
// earlier action, even one from a previous call. KeyName searches the parser's tables plus one of
// names that cannot be sent.
constexpr size_t kMostKeyEntries = 128;
constexpr int kMostMousePoints = 16;
constexpr int kRepeatCountLimit = 10000;
// TakeNumber checks its limit before each digit, so the result can exceed it by one digit. Here
// that is at most 999,999,999, which still fits an int.
constexpr int kCoordinateLimit = 100'000'000;

// These flags use the bits in which VkKeyScanW reports the shift state, so the high byte of its
// result can be taken as flags directly.
constexpr Flags<KeyFlag> kModifiers = KeyFlag::Shift | KeyFlag::Ctrl | KeyFlag::Alt;
constexpr Flags<KeyFlag> kMouseDown = KeyFlag::Mouse | KeyFlag::ButtonDown;
constexpr Flags<KeyFlag> kMouseUp = KeyFlag::Mouse | KeyFlag::ButtonUp;
constexpr Flags<KeyFlag> kMouseClick = kMouseDown | kMouseUp;
constexpr Flags<KeyFlag> kMouseDoubleClick = kMouseClick | KeyFlag::SecondClick;

struct NamedKey {
    std::wstring_view name;
    uint8_t key;
    Flags<KeyFlag> flags = {};
};

/// Of several names for one key, `KeyName` writes the first.
constexpr NamedKey kNamedKeys[] = {
    {L"Cancel", VK_CANCEL},
    {L"Esc", VK_ESCAPE},
    {L"Escape", VK_ESCAPE},
    {L"Enter", VK_RETURN},
    {L"Help", VK_HELP},
    {L"Prtsc", VK_SNAPSHOT},
    {L"Print", VK_PRINT},
    {L"Execute", VK_EXECUTE},
    {L"Tab", VK_TAB},
    {L"Pause", VK_PAUSE},
    {L"Clear", VK_CLEAR},
    {L"BS", VK_BACK},
    {L"BkSp", VK_BACK},
    {L"BackSpace", VK_BACK},
    {L"Del", VK_DELETE},
    {L"Delete", VK_DELETE},
    {L"Ins", VK_INSERT},
    {L"Insert", VK_INSERT},
    {L"Left", VK_LEFT},
    {L"Right", VK_RIGHT},
    {L"Up", VK_UP},
    {L"Down", VK_DOWN},
    {L"PgUp", VK_PRIOR},
    {L"PgDn", VK_NEXT},
    {L"Home", VK_HOME},
    {L"End", VK_END},
    {L"Select", VK_SELECT},
    {L"Space", VK_SPACE},
    {L"Pad0", VK_NUMPAD0},
    {L"Pad1", VK_NUMPAD1},
    {L"Pad2", VK_NUMPAD2},
    {L"Pad3", VK_NUMPAD3},
    {L"Pad4", VK_NUMPAD4},
    {L"Pad5", VK_NUMPAD5},
    {L"Pad6", VK_NUMPAD6},
    {L"Pad7", VK_NUMPAD7},
    {L"Pad8", VK_NUMPAD8},
    {L"Pad9", VK_NUMPAD9},
    {L"Pad*", VK_MULTIPLY},
    {L"Pad+", VK_ADD},
    {L"PadEnter", VK_SEPARATOR},
    {L"Pad-", VK_SUBTRACT},
    {L"Pad.", VK_DECIMAL},
    {L"Pad/", VK_DIVIDE},
    {L"F1", VK_F1},
    {L"F2", VK_F2},
    {L"F3", VK_F3},
    {L"F4", VK_F4},
    {L"F5", VK_F5},
    {L"F6", VK_F6},
    {L"F7", VK_F7},
    {L"F8", VK_F8},
    {L"F9", VK_F9},
    {L"F10", VK_F10},
    {L"F11", VK_F11},
    {L"F12", VK_F12},
    {L"F13", VK_F13},
    {L"F14", VK_F14},
    {L"F15", VK_F15},
    {L"F16", VK_F16},
    {L"F17", VK_F17},
    {L"F18", VK_F18},
    {L"F19", VK_F19},
    {L"F20", VK_F20},
    {L"F21", VK_F21},
    {L"F22", VK_F22},
    {L"F23", VK_F23},
    {L"F24", VK_F24},
};

// Key and flags together identify an action: the three left-button entries for down, up and click
// differ in their flags alone.
constexpr NamedKey kNamedMouseActions[] = {
    {L"Move", 0, KeyFlag::Mouse},
    {L"DownLeft", VK_LBUTTON, kMouseDown},
    {L"DownMiddle", VK_MBUTTON, kMouseDown},
    {L"DownRight", VK_RBUTTON, kMouseDown},
    {L"UpLeft", VK_LBUTTON, kMouseUp},
    {L"UpMiddle", VK_MBUTTON, kMouseUp},
    {L"UpRight", VK_RBUTTON, kMouseUp},
    {L"ClickLeft", VK_LBUTTON, kMouseClick},
    {L"ClickMiddle", VK_MBUTTON, kMouseClick},
    {L"ClickRight", VK_RBUTTON, kMouseClick},
    {L"DoubleClickLeft", VK_LBUTTON, kMouseDoubleClick},
    {L"DoubleClickMiddle", VK_MBUTTON, kMouseDoubleClick},
    {L"DoubleClickRight", VK_RBUTTON, kMouseDoubleClick},
};

/// `KeyName` writes these, but they cannot be sent by name.
constexpr NamedKey kUnsendableKeys[] = {
    {L"none", 0}, {L"Shift", VK_SHIFT}, {L"Control", VK_CONTROL}, {L"Menu", VK_MENU}};

template <class Predicate>
const NamedKey* FindNamedKey(std::initializer_list<std::span<const NamedKey>> tables, Predicate matches)
{
    // Tables are searched in the order given, so an earlier one wins.
    for (const std::span<const NamedKey> table : tables)
        if (const auto found = std::ranges::find_if(table, matches); found != table.end()) return &*found;
    return nullptr;
}

bool IsAsciiLetter(wchar_t ch) { return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'); }

KeyEntry EntryOfCharacter(wchar_t ch, Flags<KeyFlag> modifiers)
{
    // Failure sets all bits; other states than the three modifiers cannot be played either.
    const auto typed = static_cast<uint16_t>(VkKeyScanW(ch));
    // On a US layout "!" gives 0x0131: key 0x31, which is "1", with Shift.
    auto flags = Flags<KeyFlag>::FromBits(typed & 0xFF00);
    if (flags.Without(kModifiers).Any()) return {.flags = modifiers, .character = ch};

    // Shortcuts go by key, so "^A" means Ctrl+A and not Ctrl+Shift+A. The modifiers are added
    // after Shift is cleared, so a Shift written as "+" survives.
    const bool isShortcut = modifiers.Has(KeyFlag::Ctrl | KeyFlag::Alt);
    if (isShortcut) flags.Clear(KeyFlag::Shift);
    flags |= modifiers;
    // Caps Lock reverses the case of letters, so Shift is reversed too: with it on, "a" is sent
    // with Shift and still arrives as "a".
    if (!isShortcut && IsAsciiLetter(ch) && (GetKeyState(VK_CAPITAL) & 1))
        flags.Set(KeyFlag::Shift, !flags.Has(KeyFlag::Shift));
    return {LOBYTE(typed), flags};
}

class KeyTextParser {
public:
    KeyTextParser(std::wstring_view text, POINT& lastPoint) : rest_(text), lastPoint_(lastPoint) {}

    /// keys = { modifiers ( "(" keys ")" | "{" brace key "}" | "~" | character ) }
    ParsedKeys Parse()
    {
        // Each open parenthesis stores its modifiers combined with those of the groups around it.
        // In "+(a^(b)c)", a and c get Shift and b gets Shift and Ctrl.
        std::vector<Flags<KeyFlag>> groups;
        while (!rest_.empty() && keys_.error == Error::None) {
            // Without an open group, ")" falls through and is typed as a character.
            if (!groups.empty() && Take(L')')) {
                groups.pop_back();
                continue;
            }
            // Modifiers at the very end of the text, with no key after them, are dropped.
            const Flags<KeyFlag> modifiers = TakeModifiers() | (groups.empty() ? Flags<KeyFlag>() : groups.back());
            if (Take(L'('))
                groups.push_back(modifiers);
            else if (Take(L'{'))
                ParseBraceKey(modifiers);
            else if (Take(L'~'))
                Queue({VK_RETURN, modifiers});
            else if (!rest_.empty())
                Queue(EntryOfCharacter(TakeAny(), modifiers));
        }
        // When the loop stopped at an error, groups may still be open, but Fail keeps the earlier
        // error.
        if (!groups.empty()) Fail(Error::MissingCloseParen);
        return std::move(keys_);
    }

private:
    void Fail(Error error)
    {
        if (keys_.error == Error::None) keys_.error = error;
    }

    // Needs a non-empty rest_. The shortened view is computed first, then the old one gives up its
    // front character.
    wchar_t TakeAny() { return std::exchange(rest_, rest_.substr(1)).front(); }
    bool Take(wchar_t ch) { return rest_.starts_with(ch) && TakeAny(); }
    bool AtDigit(size_t ahead = 0) const
    {
        return ahead < rest_.size() && rest_[ahead] >= L'0' && rest_[ahead] <= L'9';
    }
    // If only blanks remain the search finds nothing and returns npos, which the minimum turns
    // into the whole length.
    void SkipBlanks() { rest_.remove_prefix(std::min(rest_.find_first_not_of(L' '), rest_.size())); }

    Flags<KeyFlag> TakeModifiers()
    {
        for (Flags<KeyFlag> modifiers;;) {
            if (Take(L'+'))
                modifiers |= KeyFlag::Shift;
            else if (Take(L'^'))
                modifiers |= KeyFlag::Ctrl;
            else if (Take(L'%'))
                modifiers |= KeyFlag::Alt;
            else
                return modifiers;
        }
    }

    /// Reads digits for as long as the number is below `limit`.
    int TakeNumber(int limit)
    {
        // Digits beyond the limit stay unread and then stand where a comma or brace is expected.
        int number = 0;
        while (AtDigit() && number < limit) number = number * 10 + (TakeAny() - L'0');
        return number;
    }

    void TakeCoordinate(LONG& coordinate)
    {
        SkipBlanks();
        // The minus is taken only when a digit follows it. Without any digits the coordinate keeps
        // its former value.
        const bool negative = AtDigit(1) && Take(L'-');
        if (AtDigit()) coordinate = negative ? -TakeNumber(kCoordinateLimit) : TakeNumber(kCoordinateLimit);
    }

    /// brace key = key name [ count ] | mouse name [ [ x ] "," [ y ] ]
    void ParseBraceKey(Flags<KeyFlag> modifiers)
    {
        // A brace in first place is itself the name, so "{}}" types a closing brace.
        const size_t nameLength = rest_.find_first_of(L" }", rest_.starts_with(L'}') ? 1 : 0);
        if (nameLength == rest_.npos) return Fail(Error::MissingCloseBrace);
        std::optional<KeyEntry> entry = EntryOfName(rest_.substr(0, nameLength), modifiers);
        if (!entry) return Fail(Error::InvalidKeyName);
        rest_.remove_prefix(nameLength);
        SkipBlanks();

        if (entry->flags.Has(KeyFlag::Mouse)) {
            ParsePoint();
            // Copied after parsing, so the entry gets the point with both old and new coordinates
            // merged.
            entry->point = lastPoint_;
            Queue(*entry);
        } else {
            // "{Tab 3}" queues three entries, "{Tab}" one and "{Tab 0}" none.
            for (int count = AtDigit() ? TakeNumber(kRepeatCountLimit) : 1; count > 0; --count) Queue(*entry);
        }
        if (!Take(L'}')) Fail(Error::MissingCloseBrace);
    }

    static std::optional<KeyEntry> EntryOfName(std::wstring_view name, Flags<KeyFlag> modifiers)
    {
        const auto hasName = [name](const NamedKey& named) { return EqualsNoCase(named.name, name); };
        if (const NamedKey* named = FindNamedKey({kNamedKeys, kNamedMouseActions}, hasName))
            return KeyEntry{named->key, named->flags | modifiers};
        // The Alt flag marks the key as its own modifier, so KeyEventSource presses it once. With
        // Alt already given, as in "%{Menu}", the name is refused.
        if (EqualsNoCase(name, L"Menu") && !modifiers.Has(KeyFlag::Alt))
            return KeyEntry{VK_MENU, modifiers | KeyFlag::Alt};
        // Braces around one character type it literally, as in "{+}" or "{~}".
        if (name.size() == 1) return EntryOfCharacter(name.front(), modifiers);
        return std::nullopt;
    }

    void ParsePoint()
    {
        // "{ClickLeft}" acts at the last point, and "{Move ,20}" changes y alone.
        if (!rest_.starts_with(L'}')) {
            TakeCoordinate(lastPoint_.x);
            if (!Take(L',')) return Fail(Error::MissingComma);
            TakeCoordinate(lastPoint_.y);
        }
        // Each mouse action counts, even one without coordinates, so the seventeenth fails.
        if (++points_ > kMostMousePoints) Fail(Error::TooManyKeys);
    }

    void Queue(const KeyEntry& entry)
    {
        if (keys_.entries.size() == kMostKeyEntries)
            Fail(Error::TooManyKeys);
        else
            keys_.entries.push_back(entry);
    }

    std::wstring_view rest_;
    // Refers to the caller's variable, which must outlive the parser and changes as points are
    // read.
    POINT& lastPoint_;
    int points_ = 0;
    ParsedKeys keys_;
};

wchar_t CharacterOfKey(uint8_t key, Flags<KeyFlag> modifiers)
{
    // The cast drops the high bit with which Windows marks dead keys, leaving the character.
    const auto plain = static_cast<wchar_t>(MapVirtualKeyW(key, MAPVK_VK_TO_CHAR));
    if (modifiers.Has(KeyFlag::Ctrl | KeyFlag::Alt)) return plain;
    if (modifiers.Has(KeyFlag::Shift)) {
        // No direct mapping from a shifted key to its character is used; instead each of the first
        // 255 characters is tried until one needs exactly Shift and this key.
        for (wchar_t ch = 1; ch <= 0xFF; ++ch)
            if (VkKeyScanW(ch) == (ToNumber(KeyFlag::Shift) | key)) return ch;
    }
    // Windows reports letter keys as capitals, but without Shift they type small letters.
    return plain >= L'A' && plain <= L'Z' ? plain - L'A' + L'a' : plain;
}

} // namespace

ParsedKeys ParseKeyText(std::wstring_view text, POINT& lastPoint) { return KeyTextParser(text, lastPoint).Parse(); }

std::wstring KeyName(uint16_t code)
{
    const uint8_t key = LOBYTE(code);
    const auto flags = Flags<KeyFlag>::FromBits(code - key);
    std::wstring text;
    if (flags.Has(KeyFlag::Alt)) text += L'%';
    if (flags.Has(KeyFlag::Ctrl)) text += L'^';
    if (flags.Has(KeyFlag::Shift)) text += L'+';
    // Comes before the table search, which would otherwise write "{Enter}".
    if (key == VK_RETURN) return text + L'~';

    const auto hasCode = [&](const NamedKey& named) {
        // Modifiers are already written as prefixes, so only the remaining flags must match. Key 0
        // is thus "{Move}" with the mouse flag and "{none}" without it.
        return named.key == key && named.flags == flags.Without(kModifiers);
    };
    if (const NamedKey* named = FindNamedKey({kNamedKeys, kNamedMouseActions, kUnsendableKeys}, hasCode))
        return Concat(text, L'{', named->name, L'}');

    const wchar_t ch = CharacterOfKey(key, flags);
    // A key with neither a name nor a character leaves just its modifiers.
    if (ch == 0) return text;
    // Characters that the parser would take as notation are put in braces, so the plus key's "+"
    // becomes "{+}".
    const bool hasMeaning = std::wstring_view(L"%(+^{~").find(ch) != std::wstring_view::npos;
    return hasMeaning ? Concat(text, L'{', ch, L'}') : text + ch;
}

} // namespace kvb
