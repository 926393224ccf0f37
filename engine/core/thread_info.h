// What the engine keeps for each host thread, and the engine's part in loading and unloading the library.
#pragma once

#include "base/com_ptr.h"
#include "base/handles.h"
#include "engine/runtime/desktop/dde_client.h"

#include <vector>

namespace kvb {

class CodeUnitScope;
class DumpWriter;
class CodeUnit;
class KV_Info;
class KV_Project;

/// Only its own thread touches a record; other threads post to its timer window.
class ThreadInfo : Pinned {
public:
    ThreadInfo();

    DWORD ThreadId() const { return threadId_; }
    /// Takes what other threads post and the code units' timers. A window for messages alone, which costs a small
    /// part of what a top-level window costs to make.
    HWND TimerWindow() const { return timerWindow_.Get(); }
    /// The hidden top-level window of the same class, for what needs one: the tray icons, which must hear that the
    /// task bar has started again, and popup menus. Made at its first use; null when it cannot be made.
    HWND ShellWindow();

    /// Lent.
    ITypeLib* EngineTypeLib();
    /// A type of the engine's own library; null when there is none.
    ComPtr<ITypeInfo> LoadEngineType(const GUID& type);

    /// In [0, 1). With `repeat`, the last number again.
    float NextRandom(bool repeat);

    /// Requests are merged until they are delivered.
    void RequestPrototypeChange();
    void DeliverPrototypeChange();

    // The stack of open dialogs and message boxes. Each keeps the code units of those below it from running.

    void PushInfo(KV_Info& info);
    void PopInfo(KV_Info& info);
    void AdjustBlockedCounts(const CodeUnit& code, int delta);
    KV_Info* FindInfoOfCodeUnit(const CodeUnit& code) const;

    /// Makes `info` adopt the next standard dialog and answers the previous target, to be restored afterwards.
    KV_Info* SetCbtTarget(KV_Info* info);
    void RestoreCbtTarget(KV_Info* previous);
    LRESULT HandleCbtHook(int code, WPARAM wParam, LPARAM lParam);
    LRESULT HandleKeyboardHook(int code, WPARAM wParam, LPARAM lParam);

    void Dump(DumpWriter& parent) const;

    /// The code unit that is executing.
    CodeUnit* m_pcodeimpactive = nullptr;
    /// The code unit whose method was entered last; errors are raised on it.
    CodeUnit* m_pcodeimpselected = nullptr;
    KV_Project* m_pprojectselected = nullptr;
    CodeUnitScope* innermostScope = nullptr;
    /// Oldest first. A code unit adds and removes itself.
    std::vector<CodeUnit*> codeUnits;

    /// The topmost open dialog.
    KV_Info* m_pinfo = nullptr;
    /// Counts the open modal windows. While there are any, their owner is not asked for again.
    int m_modal = 0;
    HWND m_modalwindowownerhwnd = nullptr;

    DdeClient dde;
    uint32_t randomSeed = 1;
    /// The levels of nested arrays that copies on this thread are in.
    int copyNesting = 0;

private:
    DWORD threadId_ = GetCurrentThreadId();
    WindowHandle timerWindow_;
    WindowHandle shellWindow_;
    bool m_bNotifyPrototypeChangePending = false;
    ComPtr<ITypeLib> engineTypeLib_;

    KV_Info* cbtTarget_ = nullptr;
    int cbtUses_ = 0;
    HookHandle cbtHook_;
    HookHandle keyboardHook_;
};

/// Makes the record on first use, and throws `std::bad_alloc` when it cannot.
ThreadInfo& GetThreadInfo();
/// Null when the thread has none.
ThreadInfo* PeekThreadInfo();

// Null when there is none.
CodeUnit* PeekActiveUnit();

bool EngineAttachDetach(HINSTANCE module, DWORD reason, void* reserved);

} // namespace kvb
