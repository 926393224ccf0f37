#include "engine/interop/host_objects/handlers.h"

#include "engine/core/dump_writer.h"
#include "engine/core/unit/trace.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

KVB_API(BOOL) KV_HandlersGetItem(IUnknown* collection, long position, VARIANT* item)
{
    const kvb::KV_Handlers* handlers = kvb::KV_Handlers::Of(collection);
    if (!handlers) return FALSE;
    const auto& entries = handlers->Entries();
    if (static_cast<size_t>(position) >= entries.size()) return FALSE;
    if (item) *item = kvb::Variant(static_cast<IDispatch*>(entries[position].handler.Get())).Detach();
    return TRUE;
}

namespace kvb {

namespace {

/// Answered by the collections alone, which know themselves by it.
constexpr GUID kHandlersIdentity{0x1A68225C, 0x1321, 0x4993, {0xBA, 0x3F, 0xCD, 0x60, 0x3E, 0xDD, 0xF2, 0xBE}};

} // namespace

KV_Handlers* KV_Handlers::Of(IUnknown* object) { return OwnObjectOf<KV_Handlers>(object, kHandlersIdentity); }

IUnknown* KV_Handlers::FindInterface(REFIID iid)
{
    return iid == kHandlersIdentity ? this : DescribedObject::FindInterface(iid);
}

KV_Handlers::KV_Handlers(std::wstring_view prefix, std::vector<Entry> entries)
    : prefix_(prefix), entries_(std::move(entries))
{
}

KV_Handlers::~KV_Handlers()
{
    Boundary([&] {
        const CodeUnitHold hold(Link());
        if (!hold) return;
        TraceScope trace(hold.Unit(), L"DestroyHandlers", nullptr, prefix_);
        trace.NotePointer(L"Me=", this);
        entries_.clear();
    });
}

KV_Handler* KV_Handlers::FindHandler(DISPID event) const
{
    for (const Entry& entry : entries_)
        if (entry.event == event) return entry.handler.Get();
    return nullptr;
}

const KV_Handlers::Entry* KV_Handlers::FindEntry(std::wstring_view eventName) const
{
    for (const Entry& entry : entries_)
        if (EqualsNoCase(entry.eventName, eventName)) return &entry;
    return nullptr;
}

KV_Handler* KV_Handlers::FindEventHandler(std::wstring_view eventName) const
{
    const Entry* entry = FindEntry(eventName);
    return entry ? entry->handler.Get() : nullptr;
}

void KV_Handlers::RegisterNetEvents(KV_Macroobject* instance, _Box* source, bool add)
{
    for (const Entry& entry : entries_) entry.handler->RegisterNetEvent(instance, source, entry.eventName, add);
}

void KV_Handlers::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"HandlersDisp");
    section.AddressField(L"this", this);
    for (const Entry& entry : entries_) entry.handler->Dump(section);
}

STDMETHODIMP KV_Handlers::get_Count(short* count) { return ReturnValue(entries_.size(), count); }

STDMETHODIMP KV_Handlers::get_Item(BSTR name, _Handler** handler)
{
    if (!handler) return E_POINTER;
    ComPtr(FindEventHandler(BstrView(name))).CopyTo(handler);
    return S_OK;
}

STDMETHODIMP KV_Handlers::get_Index(short position, _Handler** handler)
{
    if (!handler) return E_POINTER;
    *handler = nullptr;
    if (static_cast<size_t>(position) >= entries_.size()) return DISP_E_BADINDEX;
    entries_[position].handler.CopyTo(handler);
    return S_OK;
}

STDMETHODIMP KV_Handlers::get__NewEnum(IUnknown** enumerator)
{
    if (!enumerator) return E_POINTER;
    *enumerator = OA_CreateEnum(this, KV_HandlersGetItem);
    return *enumerator ? S_OK : E_OUTOFMEMORY;
}

} // namespace kvb
