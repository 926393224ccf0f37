// The handlers for all the events of one source.
#pragma once

#include "engine/interop/host_objects/handler.h"

#include <vector>

namespace kvb {

class KV_Handlers final : public DescribedObject<_Handlers> {
public:
    struct Entry {
        OwnedWString eventName;
        DISPID event;
        ComPtr<KV_Handler> handler;
    };

    /// There is at least one entry.
    KV_Handlers(std::wstring_view prefix, std::vector<Entry> entries);
    ~KV_Handlers() override;

    /// The collection that `object` is, or null for any other object.
    static KV_Handlers* Of(IUnknown* object);

    WideText Prefix() const { return prefix_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    const CodeUnitLink& Link() const { return entries_.front().handler->Link(); }

    // Null, or DISPID_UNKNOWN, when there is no such event.
    KV_Handler* FindHandler(DISPID event) const;
    KV_Handler* FindEventHandler(std::wstring_view eventName) const;

    void RegisterNetEvents(KV_Macroobject* instance, _Box* source, bool add);
    void Dump(DumpWriter& parent) const;

    STDMETHODIMP get_Count(short* count) override;
    STDMETHODIMP get_Item(BSTR name, _Handler** handler) override;
    STDMETHODIMP get_Prefix(BSTR* prefix) override { return ReturnText(prefix_, prefix); }
    STDMETHODIMP get__NewEnum(IUnknown** enumerator) override;
    STDMETHODIMP get_Index(short position, _Handler** handler) override;

protected:
    IUnknown* FindInterface(REFIID iid) override;

private:
    const Entry* FindEntry(std::wstring_view eventName) const;

    OwnedWString prefix_;
    std::vector<Entry> entries_;
};

// These two make handlers for the procedures named prefix + event, at the site or, without one, in the selected
// project. They answer null when the source has no events that a macro could handle.

ComPtr<KV_Handlers> CreateHandlersFromTypeInfo(CodeUnit& code, KV_Macrosite* site, WideText prefix,
                                               ITypeInfo* sourceType);
ComPtr<KV_Handlers> CreateHandlersForNetSource(CodeUnit& code, KV_Macrosite* site, WideText typeName, WideText prefix);

/// `_CodeUnit.CreateHandlers`; `sourceType` is that of its object, or null.
ComPtr<KV_Handlers> CreateHandlers(CodeUnit& code, WideText prefix, ITypeInfo* sourceType);

} // namespace kvb
