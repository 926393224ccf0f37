// The life of a code unit's COM object, its IDispatch, and the queues through which other threads reach it.
#include "engine/codeunit/code.h"

#include "base/boundary.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/host/default_callback.h"
#include "engine/codeunit/host/host_calls.h"
#include "engine/codeunit/unit_list.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/dump_writer.h"
#include "engine/core/engine_windows.h"
#include "engine/core/memory_reserve.h"
#include "engine/core/thread_info.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/host_objects/event_sink.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/interop/net/bridge_start.h"

#include <korvane/codeunit.h>

namespace kvb {

namespace {

LONG g_lastCodeUnitId = 0;

/// Keeps references that are taken and dropped during the destruction from starting it again.
constexpr LONG kDyingReferences = MAXLONG / 2;

/// Adds to a queue of the owner's thread, which gets one message whenever there is something to take.
template <class Item>
void Enqueue(std::deque<Item>& queue, Item item, FunctionRef<void()> post)
{
    bool wasEmpty;
    {
        const Lock lock(ActionQueueLock());
        wasEmpty = queue.empty();
        queue.push_back(std::move(item));
    }
    if (wasEmpty) post();
}

template <class Item>
std::optional<Item> Dequeue(std::deque<Item>& queue, FunctionRef<void()> post)
{
    std::optional<Item> item;
    bool moreLeft;
    {
        const Lock lock(ActionQueueLock());
        if (queue.empty()) return item;
        item.emplace(std::move(queue.front()));
        queue.pop_front();
        moreLeft = !queue.empty();
    }
    if (moreLeft) post();
    return item;
}

} // namespace

KV_Code::KV_Code() : m_id(InterlockedIncrement(&g_lastCodeUnitId)), anchor_(std::make_shared<KV_Code*>(this)) {}

ComPtr<KV_Code> KV_Code::Create(IUnknown* netUtil)
{
    RenewEmergencyMemory();
    ComPtr<KV_Code> unit = Adopt(new KV_Code);
    return unit->Initialize(netUtil) ? unit : nullptr;
}

bool KV_Code::Initialize(IUnknown* netUtil)
{
    ThreadInfo& thread = GetThreadInfo();
    classType_ = thread.LoadEngineType(CLSID_CodeUnit);
    if (!classType_) return false;
    dispatchType_ = Adopt(OA_GetDispatchType(classType_.Get()));
    timerWindow_ = thread.TimerWindow();
    identities_ = {NewGuid(), NewGuid(), NewGuid()};

    const IniFeatures defaults = UnitList::AddUser();
    isCounted_ = true;
    OA_NlsLock(TRUE);

    imp_ = std::make_unique<KV_CodeImp>(*this, defaults);
    unit_ = imp_.get();
    bridge_ = std::make_unique<NetBridge>(*imp_, netUtil);
    const CodeUnitScope scope(*imp_);
    defaultCallback_ = CreateDefaultCallback();
    imp_->SetCallback(defaultCallback_);
    basicObject_ = CreateBasicObject(*imp_);
    errObject_ = CreateErrObject(*imp_);
    InstallStandardExtensions(*imp_, netUtil != nullptr);
    UnitList::Link(*this);
    return true;
}

KV_Code::~KV_Code()
{
    UnitList::Unlink(*this);
    if (imp_ && bridge_) Boundary([this] { TearDown(); });
    {
        const Lock lock(ActionQueueLock());
        *anchor_ = nullptr;
    }
    imp_.reset();
    unit_ = nullptr;
    bridge_.reset();
    if (!isCounted_) return;
    OA_NlsLock(FALSE);
    UnitList::RemoveUser();
}

void KV_Code::TearDown()
{
    imp_->MoveToCallingThread();
    imp_->SetCallback(nullptr);
    bridge_->Detach();
    const CodeUnitScope scope(*imp_);
    while (TakeEvent()) {
    }
    imp_->Shutdown();
}

ComPtr<KV_Code> KV_Code::TryAddRef()
{
    const Lock lock(ActionQueueLock());
    return destroyingThread_ == 0 || destroyingThread_ == GetCurrentThreadId() ? ComPtr(this) : nullptr;
}

STDMETHODIMP_(ULONG) KV_Code::AddRef() { return InterlockedIncrement(&m_refs); }

STDMETHODIMP_(ULONG) KV_Code::Release()
{
    {
        const Lock lock(ActionQueueLock());
        if (const LONG left = InterlockedDecrement(&m_refs)) return left;
        m_refs = kDyingReferences;
        destroyingThread_ = GetCurrentThreadId();
    }
    delete this;
    return 0;
}

STDMETHODIMP KV_Code::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID__CodeUnit) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<_CodeUnit*>(this);
    return S_OK;
}

STDMETHODIMP KV_Code::GetTypeInfoCount(UINT* count) { return ReturnValue(1, count); }

STDMETHODIMP KV_Code::GetTypeInfo(UINT index, LCID, ITypeInfo** type)
{
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
    classType_.CopyTo(type);
    return S_OK;
}

STDMETHODIMP KV_Code::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return iid == IID_NULL ? DispGetIDsOfNames(dispatchType_.Get(), names, count, ids) : DISP_E_UNKNOWNINTERFACE;
}

STDMETHODIMP KV_Code::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                             EXCEPINFO* exception, UINT* badArgument)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const ComPtr<KV_Code> self(this);
    return DispInvoke(static_cast<_CodeUnit*>(this), dispatchType_.Get(), id, flags, arguments, result, exception,
                      badArgument);
}

_NetUtil* KV_Code::NetUtil() const { return bridge_->Peek(); }

bool KV_Code::CleanupBridge() { return CleanupNetBridge(NetUtil()); }

void KV_Code::PostToOwner(UINT message) const { PostMessageW(timerWindow_, message, m_id, 0); }

void KV_Code::QueueAction(std::wstring_view text, int32_t id)
{
    Enqueue(actions_, {OwnedWString(text), id}, [this] { PostToOwner(kRunActionsMessage); });
}

void KV_Code::RunQueuedAction()
{
    const CodeUnitScope scope(*imp_);
    if (const auto action = Dequeue(actions_, [this] { PostToOwner(kRunActionsMessage); }))
        DispatchDebugCommand(action->text, action->id);
}

void KV_Code::QueueEvent(std::unique_ptr<QueuedEvent> event)
{
    Enqueue(events_, std::move(event), [this] { PostToOwner(kRunDeferredCallMessage); });
}

std::unique_ptr<QueuedEvent> KV_Code::TakeEvent()
{
    return Dequeue(events_, [this] { PostToOwner(kRunDeferredCallMessage); }).value_or(nullptr);
}

void RunQueuedActions(int codeUnitId)
{
    if (const ComPtr<KV_Code> unit = FindCodeUnitById(codeUnitId)) unit->RunQueuedAction();
}

void RunQueuedEvents(int codeUnitId)
{
    const ComPtr<KV_Code> unit = FindCodeUnitById(codeUnitId);
    if (!unit) return;
    const CodeUnitScope scope(unit->Imp());
    if (const std::unique_ptr<QueuedEvent> event = unit->TakeEvent()) event->Deliver();
}

void KV_Code::Dump(DumpWriter& writer) const
{
    writer.Field(L"m_id", m_id);
    writer.Field(L"m_refs", m_refs);
    writer.Field(L"m_remainder", m_remainder);
    writer.Field(L"m_hiddencodechanged", m_hiddencodechanged);
    writer.Field(L"m_activehandlers", m_activehandlers);
    if (activeHostCall_) activeHostCall_->Dump(writer);
    writer.Field(L"m_fEventMode", ToVariantBool(m_fEventMode));
    writer.Field(L"m_fDesignMode", ToVariantBool(m_fDesignMode));
    writer.Field(L"m_fDesignModeVisible", ToVariantBool(m_fDesignModeVisible));
    writer.Field(L"m_fDesignModeBusy", m_fDesignModeBusy);
    writer.Field(L"m_fPaused", m_fPaused);
    writer.Field(L"m_iStepInto", m_iStepInto);
}

} // namespace kvb

KVB_API(_CodeUnit*) KV_CreateCodeUnitW(LPCWSTR, IUnknown* netUtil)
{
    return kvb::Boundary(nullptr, [&]() -> _CodeUnit* { return kvb::KV_Code::Create(netUtil).Detach(); });
}

KVB_API(_CodeUnit*) KV_CreateCodeUnitA(LPCSTR, IUnknown* netUtil) { return KV_CreateCodeUnitW(nullptr, netUtil); }
