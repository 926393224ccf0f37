// The notation of SendKeys, and the journal hook, which only old systems call.
#include "engine/runtime/desktop/key_events.h"
#include "engine/runtime/desktop/key_playback.h"
#include "tests/support/texts.h"

#include <doctest.h>

using namespace kvb;
using test::Narrow;

namespace {

ParsedKeys Parse(const std::wstring& text)
{
    POINT lastPoint{};
    return ParseKeyText(text, lastPoint);
}

/// Each key by its name, and each mouse action with its point.
std::string Spell(const std::wstring& text)
{
    const ParsedKeys keys = Parse(text);
    if (keys.error != Error::None) return std::to_string(ToNumber(keys.error));
    std::string spelt;
    for (const KeyEntry& entry : keys.entries) {
        spelt += entry.character ? "<unicode>" : Narrow(KeyName(entry.key | entry.flags.Bits()));
        if (entry.flags.Has(KeyFlag::Mouse))
            spelt += std::to_string(entry.point.x) + "," + std::to_string(entry.point.y);
    }
    return spelt;
}

} // namespace

TEST_CASE("key texts")
{
    const std::pair<std::wstring, std::string> cases[] = {
        {L"+(a^b)c", "+A^+Bc"},
        {L"%Ab~", "%Ab~"},
        {L"{left 2}{F24 0}{Pad+}{Menu}", "{Left}{Left}{Pad+}%{Menu}"},
        {L"{{}{}}{+}}", "+{{}+}+{+}+}"},
        {L"{ClickLeft 10, -20}^{Move ,5}{UpRight}", "{ClickLeft}10,-20^{Move}10,5{UpRight}10,5"},
        {L"\x4E2D", "<unicode>"},
        {std::wstring(100'000, L'(') + std::wstring(100'000, L')'), ""},
        {L"{Left", "10110"},
        {L"{Left x}", "10110"},
        {L"{F25}", "10111"},
        {L"{Shift}", "10111"},
        {L"+(a", "10112"},
        {L"{Move 1 2}", "10114"},
        {L"{a 128}b", "10119"},
    };
    for (const auto& [text, spelt] : cases) CHECK(Spell(text) == spelt);
}

TEST_CASE("a character that no key types is sent as itself")
{
    KeyEventSource events(Parse(L"\x4E2D").entries);
    const INPUT input = events.Next()->ToInput();
    CHECK(input.type == INPUT_KEYBOARD);
    CHECK(input.ki.wScan == 0x4E2D);
    CHECK(input.ki.dwFlags == KEYEVENTF_UNICODE);
}

TEST_CASE("the journal hook hands out the events in order and then lets go")
{
    REQUIRE(StartJournalPlayback(Parse(L"%a{ClickRight 7,8}").entries));
    std::vector<std::pair<UINT, UINT>> played;
    while (IsSendKeysPlaying() && played.size() < 20) {
        EVENTMSG event;
        KV_JrnlPlayBackHook(HC_GETNEXT, 0, reinterpret_cast<LPARAM>(&event));
        played.emplace_back(event.message, LOBYTE(event.paramL));
        KV_JrnlPlayBackHook(HC_SKIP, 0, 0);
    }
    CHECK(!IsSendKeysPlaying());
    played.resize(8);
    CHECK(played == decltype(played){{WM_SYSKEYDOWN, VK_MENU},
                                     {WM_SYSKEYDOWN, 'A'},
                                     {WM_SYSKEYUP, 'A'},
                                     {WM_KEYUP, VK_MENU},
                                     {WM_MOUSEMOVE, 7},
                                     {WM_RBUTTONDOWN, 7},
                                     {WM_MOUSEMOVE, 7},
                                     {WM_RBUTTONUP, 7}});

    REQUIRE(StartJournalPlayback(Parse(L"a").entries));
    KV_JrnlPlayBackHook(HC_SYSMODALON, 0, 0);
    CHECK(!IsSendKeysPlaying());
}
