// Plays keystrokes and mouse actions to the active window, through the journal hook or through SendInput.
#include "engine/runtime/desktop/key_playback.h"

#include "base/boundary.h"
#include "base/handles.h"
#include "base/lock.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/waiting.h"
#include "engine/runtime/desktop/key_events.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <versionhelpers.h>

namespace kvb {
namespace {

constexpr DWORD kLongestInputDelay = 10;

CriticalSection g_sendKeysLock;

/// Holds the lock, and keeps the engine loaded, for as long as the hook may be called.
class JournalPlayback : Pinned {
public:
    explicit JournalPlayback(const std::vector<KeyEntry>& entries) : events_(entries) {}

    bool Install()
    {
        hook_.Reset(SetWindowsHookExW(WH_JOURNALPLAYBACK, KV_JrnlPlayBackHook, ThisModule(), 0));
        return static_cast<bool>(hook_);
    }

    /// The system asks again after the delay, and must then be told to go ahead.
    DWORD Deliver(EVENTMSG& message)
    {
        if (!current_) Advance();
        message = current_->message;
        return std::exchange(current_->delay, 0);
    }

    /// False once the last event has been played.
    bool Advance()
    {
        if (exhausted_) return false;
        const std::optional<KeyEvent> next = events_.Next();
        if (next) current_ = next;
        exhausted_ = !next;
        return true;
    }

private:
    EngineUse use_;
    Lock lock_{g_sendKeysLock};
    KeyEventSource events_;
    std::optional<KeyEvent> current_;
    bool exhausted_ = false;
    HookHandle hook_;
};

// The lock guards these; the thread id may be read without it.
POINT g_lastMousePoint;
JournalPlayback* g_playback;
std::atomic<DWORD> g_playingThread;

JournalPlayback* PlaybackOfThisThread() { return g_playingThread == GetCurrentThreadId() ? g_playback : nullptr; }

/// False when the code unit stops running first.
bool AwaitPlayback(CodeUnit& code)
{
    while (IsSendKeysPlaying())
        if (!PollHostEvents(code)) return false;
    return true;
}

/// Keys that the user holds down must not modify those that are sent.
void ReleasePressedKeys()
{
    constexpr BYTE kPressed = 0x80;
    BYTE states[256];
    if (!GetKeyboardState(states)) return;
    for (BYTE& state : states) state &= ~kPressed;
    SetKeyboardState(states);
}

/// Vista and its successors refuse the hook to ordinary programs, and it can only press keys that exist.
bool SuitsJournal(const std::vector<KeyEntry>& entries)
{
    return !IsWindowsVistaOrGreater() && std::ranges::none_of(entries, &KeyEntry::character);
}

void PlayAsInput(CodeUnit& code, const std::vector<KeyEntry>& entries, bool wait)
{
    const auto sendInput = FindExport<decltype(&SendInput)>(GetModuleHandleW(L"user32.dll"), "SendInput");
    if (!sendInput) return RaiseError(Error::PlaybackHookFailed);

    KeyEventSource events(entries);
    while (const std::optional<KeyEvent> event = events.Next()) {
        INPUT input = event->ToInput();
        if (sendInput(1, &input, sizeof input) && (wait || event->delay))
            WaitPumping(code, std::min(event->delay, kLongestInputDelay));
    }
}

} // namespace

void SendKeys(CodeUnit& code, std::wstring_view keys, bool wait)
{
    Lock lock(g_sendKeysLock);
    if (!AwaitPlayback(code)) return;
    ReleasePressedKeys();

    const ParsedKeys parsed = ParseKeyText(keys, g_lastMousePoint);
    if (parsed.error != Error::None) return RaiseError(parsed.error);
    if (parsed.entries.empty()) return;

    if (!SuitsJournal(parsed.entries) || !StartJournalPlayback(parsed.entries))
        PlayAsInput(code, parsed.entries, wait);
    else if (wait)
        AwaitPlayback(code);
}

bool StartJournalPlayback(const std::vector<KeyEntry>& entries)
{
    auto playback = std::make_unique<JournalPlayback>(entries);
    if (entries.empty() || g_playback || !playback->Install()) return false;
    g_playback = playback.release();
    g_playingThread = GetCurrentThreadId();
    return true;
}

bool IsSendKeysPlaying() { return g_playingThread != 0; }

void EndSendKeysPlayback()
{
    if (!PlaybackOfThisThread()) return;
    g_playingThread = 0;
    delete std::exchange(g_playback, nullptr);
}

} // namespace kvb

KVB_API(LRESULT) KV_JrnlPlayBackHook(int hookCode, WPARAM wParam, LPARAM lParam)
{
    using namespace kvb;
    return Boundary(0, [&]() -> LRESULT {
        JournalPlayback* playback = PlaybackOfThisThread();
        if (playback && hookCode == HC_GETNEXT) return playback->Deliver(*reinterpret_cast<EVENTMSG*>(lParam));
        if (playback && hookCode == HC_SKIP) {
            if (!playback->Advance()) EndSendKeysPlayback();
            return 0;
        }
        if (hookCode == HC_SYSMODALON) EndSendKeysPlayback();
        return CallNextHookEx(nullptr, hookCode, wParam, lParam);
    });
}
