// A thread's open dialogs, and the hooks that watch over them.
#include "engine/core/thread_info.h"

#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/core/engine_windows.h"
#include "engine/runtime/dialogs/info.h"

namespace kvb {
namespace {

HookHandle HookThisThread(int kind, HOOKPROC procedure)
{
    return HookHandle(SetWindowsHookExW(kind, procedure, ThisModule(), GetCurrentThreadId()));
}

bool IsStandardDialog(HWND window)
{
    wchar_t className[8];
    return GetClassNameW(window, className, std::size(className)) && EqualsNoCase(className, L"#32770");
}

bool HasFocusWithin(HWND window)
{
    HWND focus = GetFocus();
    return window && (focus == window || IsChild(window, focus));
}

LRESULT RunHook(LRESULT (ThreadInfo::*handle)(int, WPARAM, LPARAM), int code, WPARAM wParam, LPARAM lParam)
{
    ThreadInfo* thread = PeekThreadInfo();
    if (!thread) return CallNextHookEx(nullptr, code, wParam, lParam);
    return Boundary(0, [&] { return (thread->*handle)(code, wParam, lParam); });
}

} // namespace

void ThreadInfo::PushInfo(KV_Info& info)
{
    AdjustBlockedCounts(info.Unit(), 1);
    if (!m_pinfo) keyboardHook_ = HookThisThread(WH_KEYBOARD, KV_KeyboardHookProc);
    info.SetNext(std::exchange(m_pinfo, &info));
}

void ThreadInfo::PopInfo(KV_Info& info)
{
    // An unwinding run may end a dialog that is not the topmost.
    KV_Info* above = nullptr;
    for (KV_Info* open = m_pinfo; open != &info; above = std::exchange(open, open->GetNext()))
        if (!open) return;
    for (KV_Info* open = m_pinfo; open != &info; open = open->GetNext())
        if (&open->Unit() != &info.Unit()) info.Unit().AdjustBlockedCount(-1);
    for (KV_Info* below = info.GetNext(); below; below = below->GetNext())
        if (&below->Unit() != &info.Unit()) below->Unit().AdjustBlockedCount(-1);

    if (above)
        above->SetNext(info.GetNext());
    else
        m_pinfo = info.GetNext();
    info.SetNext(nullptr);
    if (!m_pinfo) keyboardHook_.Reset();
}

void ThreadInfo::AdjustBlockedCounts(const CodeUnit& code, int delta)
{
    for (KV_Info* info = m_pinfo; info; info = info->GetNext())
        if (&info->Unit() != &code) info->Unit().AdjustBlockedCount(delta);
}

KV_Info* ThreadInfo::FindInfoOfCodeUnit(const CodeUnit& code) const
{
    KV_Info* info = m_pinfo;
    while (info && &info->Unit() != &code) info = info->GetNext();
    return info;
}

KV_Info* ThreadInfo::SetCbtTarget(KV_Info* info)
{
    if (!cbtHook_) cbtHook_ = HookThisThread(WH_CBT, KV_CbtHookProc);
    ++cbtUses_;
    return std::exchange(cbtTarget_, info);
}

void ThreadInfo::RestoreCbtTarget(KV_Info* previous)
{
    if (--cbtUses_ == 0) cbtHook_.Reset();
    cbtTarget_ = previous;
}

LRESULT ThreadInfo::HandleCbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (cbtTarget_ && cbtTarget_->GetWindow()) {
        if (code == HCBT_SYSCOMMAND && cbtTarget_->HandleDialogSysCommand(wParam)) return TRUE;
    } else if (cbtTarget_ && code == HCBT_ACTIVATE) {
        if (const auto window = reinterpret_cast<HWND>(wParam); IsStandardDialog(window))
            cbtTarget_->InitDialog(window);
    }
    return CallNextHookEx(cbtHook_.Get(), code, wParam, lParam);
}

LRESULT ThreadInfo::HandleKeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION || LOBYTE(wParam) != VK_CANCEL || !m_pinfo || !HasFocusWithin(m_pinfo->GetWindow()))
        return CallNextHookEx(keyboardHook_.Get(), code, wParam, lParam);
    m_pinfo->HandleDialogSysCommand(ToNumber(CloseCode::Pause));
    return TRUE;
}

LRESULT CALLBACK KV_CbtHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    return RunHook(&ThreadInfo::HandleCbtHook, code, wParam, lParam);
}

LRESULT CALLBACK KV_KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    return RunHook(&ThreadInfo::HandleKeyboardHook, code, wParam, lParam);
}

} // namespace kvb
