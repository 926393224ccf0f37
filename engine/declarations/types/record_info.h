// A record type as OLE sees it in a VARIANT or an array.
#pragma once

#include "base/com_ptr.h"

#include <vector>

namespace kvb {

class KV_RecDefType;

/// Works through the type's own operations, so that nested records, strings and arrays are copied and freed exactly
/// as the language does it. It is part of its type and shares that one's references.
class RecordInfo final : public IRecordInfo, Pinned {
public:
    explicit RecordInfo(KV_RecDefType& type) : type_(type) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP RecordInit(void* record) override;
    STDMETHODIMP RecordClear(void* record) override;
    STDMETHODIMP RecordCopy(void* source, void* destination) override;
    STDMETHODIMP GetGuid(GUID* guid) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetSize(ULONG* size) override;
    STDMETHODIMP GetTypeInfo(ITypeInfo** type) override;
    STDMETHODIMP GetField(void* record, LPCOLESTR name, VARIANT* value) override;
    STDMETHODIMP GetFieldNoCopy(void* record, LPCOLESTR name, VARIANT* value, void** arrayData) override;
    STDMETHODIMP PutField(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) override;
    STDMETHODIMP PutFieldNoCopy(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) override;
    STDMETHODIMP GetFieldNames(ULONG* count, BSTR* names) override;
    STDMETHODIMP_(BOOL) IsMatchingType(IRecordInfo* other) override;
    STDMETHODIMP_(void*) RecordCreate() override;
    STDMETHODIMP RecordCreateCopy(void* source, void** copy) override;
    STDMETHODIMP RecordDestroy(void* record) override;

    /// Postpones the destruction of a record until the result is released. Null unless the type is one of ours.
    static ComPtr<IUnknown> Pin(IRecordInfo* info, void* record);

private:
    class RecordPin;

    RecordPin* FindPin(const void* record) const;

    KV_RecDefType& type_;
    std::vector<RecordPin*> pins_;
};

} // namespace kvb
