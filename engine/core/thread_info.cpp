// The life of the thread records.
#include "engine/core/thread_info.h"

#include "engine/codeunit/code.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/core/dump_writer.h"
#include "engine/core/engine_windows.h"
#include "engine/core/memory_reserve.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

DWORD g_threadInfoSlot = TLS_OUT_OF_INDEXES;

void DestroyThreadInfo()
{
    ThreadInfo* thread = PeekThreadInfo();
    if (!thread) return;
    TlsSetValue(g_threadInfoSlot, nullptr);
    {
        // Another thread may be releasing one of them.
        const Lock lock(ActionQueueLock());
        for (CodeUnit* code : thread->codeUnits) code->ForgetThread();
    }
    delete thread;
}

bool AttachProcess()
{
    if (!TakeEmergencyMemory()) return false;
    g_threadInfoSlot = TlsAlloc();
    if (g_threadInfoSlot == TLS_OUT_OF_INDEXES) return false;
    BuildCharTables();
    RegisterEngineWindowClasses();
    return true;
}

void DetachProcess()
{
    // A class cannot be unregistered while it has a window.
    DestroyThreadInfo();
    UnregisterEngineWindowClasses();
    ReleaseEmergencyMemory();
    if (g_threadInfoSlot != TLS_OUT_OF_INDEXES) TlsFree(std::exchange(g_threadInfoSlot, TLS_OUT_OF_INDEXES));
}

} // namespace

bool EngineAttachDetach(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) return AttachProcess();
    if (reason == DLL_THREAD_DETACH) DestroyThreadInfo();
    if (reason == DLL_PROCESS_DETACH) DetachProcess();
    return true;
}

ThreadInfo* PeekThreadInfo()
{
    return g_threadInfoSlot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadInfo*>(TlsGetValue(g_threadInfoSlot));
}

ThreadInfo& GetThreadInfo()
{
    if (ThreadInfo* thread = PeekThreadInfo()) return *thread;
    auto* thread = new ThreadInfo;
    TlsSetValue(g_threadInfoSlot, thread);
    return *thread;
}

CodeUnit* PeekSelectedUnit()
{
    const ThreadInfo* thread = PeekThreadInfo();
    return thread ? thread->m_pcodeimpselected : nullptr;
}

CodeUnit& SelectedUnit() { return *PeekSelectedUnit(); }

CodeUnit* PeekActiveUnit()
{
    const ThreadInfo* thread = PeekThreadInfo();
    return thread ? thread->m_pcodeimpactive : nullptr;
}

ThreadInfo::ThreadInfo() : timerWindow_(CreateTimerWindow(false)) {}

HWND ThreadInfo::ShellWindow()
{
    if (!shellWindow_) shellWindow_ = WindowHandle(CreateShellWindow());
    return shellWindow_.Get();
}

ITypeLib* ThreadInfo::EngineTypeLib()
{
    if (!engineTypeLib_) engineTypeLib_ = Adopt(OA_LoadLib(ThisModule()));
    return engineTypeLib_.Get();
}

ComPtr<ITypeInfo> ThreadInfo::LoadEngineType(const GUID& type)
{
    ITypeLib* library = EngineTypeLib();
    return library ? Adopt(OA_LoadType(library, &type)) : nullptr;
}

float ThreadInfo::NextRandom(bool repeat)
{
    // Macros that set the seed rely on this very sequence.
    constexpr uint32_t kMultiplier = 214013;
    constexpr uint32_t kIncrement = 2531011;
    constexpr uint32_t kSteps = 0x8000;
    if (!repeat) randomSeed = randomSeed * kMultiplier + kIncrement;
    return static_cast<float>(HIWORD(randomSeed) % kSteps) / kSteps;
}

void ThreadInfo::RequestPrototypeChange()
{
    if (!m_bNotifyPrototypeChangePending)
        m_bNotifyPrototypeChangePending = PostMessageW(TimerWindow(), kPrototypeChangeMessage, 0, 0);
}

void ThreadInfo::DeliverPrototypeChange()
{
    m_bNotifyPrototypeChangePending = false;
    // The host may make or release code units while it is being told.
    std::vector<int> ids;
    for (const CodeUnit* code : codeUnits) ids.push_back(code->Id());
    for (const int id : ids)
        if (const ComPtr<KV_Code> unit = FindCodeUnitById(id)) unit->Unit().Host().SendPrototypeChange();
}

void ThreadInfo::Dump(DumpWriter& parent) const
{
    DumpWriter writer(parent, L"ThreadInfo");
    writer.AddressField(L"m_pcodeimpactive", m_pcodeimpactive);
    writer.AddressField(L"m_pcodeimpselected", m_pcodeimpselected);
    writer.AddressField(L"m_pprojectselected", m_pprojectselected);
    writer.Field(L"m_bNotifyPrototypeChangePending", m_bNotifyPrototypeChangePending);
    // Part of the format, although floating-point errors are raised at once and never left behind.
    writer.Field(L"m_fperrorcode", 0);
    writer.Field(L"m_matherr", 0);
    writer.AddressField(L"m_pinfo", m_pinfo);
    writer.Field(L"m_modal", m_modal);
    writer.AddressField(L"m_modalwindowownerhwnd", m_modalwindowownerhwnd);
    writer.AddressField(L"m_pcodeimpFirst", codeUnits.empty() ? nullptr : codeUnits.front());
    writer.AddressField(L"m_pcodeimpLast", codeUnits.empty() ? nullptr : codeUnits.back());
}

} // namespace kvb
