// The engine's message loops.
#include "engine/core/waiting.h"

#include "engine/codeunit/code.h"
#include "engine/core/thread_info.h"
#include "engine/runtime/desktop/key_playback.h"
#include "engine/runtime/dialogs/info.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

namespace kvb {
namespace {

/// A code unit that is being destroyed has let go of its callback.
bool IsAliveAndActive(CodeUnit& code) { return code.Host().Callback() && CU_IsActive(&code.Owner()); }

bool NextMessage(MSG& message, PumpMode mode, HWND filter)
{
    if (mode == PumpMode::Wait) return GetMessageW(&message, filter, 0, 0) != -1;
    return PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
}

} // namespace

int32_t TickClock() { return GetTickCount() & INT32_MAX; }

int32_t ElapsedTicks(int32_t start)
{
    if (start < 0) return TickClock();
    // The difference as a signed number of 31 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(TickClock() - start) << 1) >> 1;
}

void WaitPumping(CodeUnit& code, int32_t milliseconds)
{
    constexpr DWORD kAnyInput = QS_KEY | QS_MOUSE | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
    const DWORD start = GetTickCount();
    for (int64_t left = milliseconds; left > 0; left = int64_t{milliseconds} - (GetTickCount() - start)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), kAnyInput);
        DoEventsOnce(code);
    }
}

bool DoEventsOnce(CodeUnit& code)
{
    code.Host().Notify(Notification::FlushHeld);
    if (KV_Info* dialog = code.Thread().m_pinfo; dialog && dialog->PumpMessages()) return true;
    if (const ComPtr<IDispatch> callback{code.Host().Callback()})
        CB_DoEvents(callback.Get(), code.Host().GetDispatch());
    else
        PumpMessages(code.Owner());
    return false;
}

bool PollHostEvents(CodeUnit& code)
{
    constexpr int32_t kPlaybackPause = 50;
    if (IsSendKeysPlaying())
        WaitPumping(code, kPlaybackPause);
    else
        DoEventsOnce(code);
    return code.Status() == RunStatus::Running;
}

bool PumpDialogMessages(CodeUnit& caller, PumpMode mode, HWND filter)
{
    constexpr int kSeveralMessages = 100;

    const ThreadInfo& thread = caller.Thread();
    KV_Info* const top = thread.m_pinfo;
    HWND dialog = top && IsWindowVisible(top->GetWindow()) ? top->GetWindow() : nullptr;
    CodeUnit& code = top ? top->Unit() : caller;
    const ComPtr<KV_Code> keep = FindCodeUnitById(code.Id());
    const int hostCalls = code.Owner().HostCallCount();

    MSG message;
    for (int left = mode == PumpMode::Several ? kSeveralMessages : 1;
         left > 0 && IsAliveAndActive(code) && NextMessage(message, mode, dialog ? nullptr : filter); --left) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            CU_HaltAll(&code.Owner());
            return false;
        }
        // An earlier message may have ended the dialog.
        if (!dialog || thread.m_pinfo != top || !top->TranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (dialog && !IsWindowVisible(dialog)) return false;
    }
    return code.Owner().HostCallCount() == hostCalls;
}

} // namespace kvb
