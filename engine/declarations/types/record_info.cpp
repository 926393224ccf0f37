// IRecordInfo over a record type. Hosts call it at any time, also while no code unit is selected.
#include "engine/declarations/types/record_info.h"

#include "base/boundary.h"
#include "base/com_object.h"
#include "base/variant.h"
#include "engine/core/com/com_utilities.h"
#include "engine/declarations/types/record_type.h"

#include <algorithm>
#include <cstring>

namespace kvb {

namespace {

/// One field of one record.
class FieldSlot {
public:
    // The VARTYPE is worked out once from the mask, and every later choice rests on it. For an
    // array it carries `VT_ARRAY`, which `Read` and `Write` rely on.
    FieldSlot(const KV_RecElem& field, void* record)
        : field_(field), slot_(static_cast<std::byte*>(record) + field.GetOffset()), mask_(field.GetTypeMask()),
          type_(TypeMaskToVarType(mask_))
    {
    }

    bool IsEmbeddedArray() const { return mask_.IsFixedArray(); }
    void* Data() const { return slot_; }
    /// OLE has no array of strings that lie in place.
    bool IsDescribable() const { return mask_.Kind() != TypeKind::FixedString; }

    /// For anything but an embedded array.
    VARIANT Reference() const
    {
        VARIANT reference{};
        reference.vt = type_ | VT_BYREF;
        reference.byref = slot_;
        if (type_ == VT_RECORD) reference.pRecInfo = field_.GetRecordInfo();
        return reference;
    }

    // On success `value` owns a copy that is independent of the record. `VariantCopyInd` follows
    // the reference and copies what it points at.
    HRESULT Read(VARIANT& value) const
    {
        if (!IsEmbeddedArray()) {
            VARIANT reference = Reference();
            return VariantCopyInd(&value, &reference);
        }
        std::vector<SAFEARRAYBOUND> bounds;
        const auto lower = field_.GetLowerBounds();
        // The element count is upper - lower + 1, so `1 To 10` gives 10 elements with lower bound
        // 1.
        for (size_t i = 0; i < lower.size(); ++i)
            bounds.push_back({static_cast<ULONG>(field_.GetUpperBounds()[i] - lower[i] + 1), lower[i]});
        // The creation call wants the bare element type, so `VT_ARRAY` is masked off: 0x2002, an
        // array of `VT_I2`, becomes 2. Records also need their IRecordInfo here, for the element
        // size and the later cleanup.
        SAFEARRAY* copy = SafeArrayCreateEx(type_ & VT_TYPEMASK, bounds.size(), bounds.data(), field_.GetRecordInfo());
        if (!copy) return E_OUTOFMEMORY;
        field_.CopyData(static_cast<std::byte*>(copy->pvData), slot_);
        // The old content goes only once the copy is complete, so running out of memory leaves
        // `value` as it was.
        VariantClear(&value);
        value.vt = type_;
        value.parray = copy;
        return S_OK;
    }

    // Conversion takes place in a local copy, so the caller's VARIANT keeps its type and value.
    // The field is touched last, when nothing is left to reject.
    HRESULT Write(const VARIANT& source) const
    {
        Variant value;
        HRESULT result = value.CopyValueFrom(source);
        if (SUCCEEDED(result) && type_ != VT_VARIANT && value.vt != type_)
            result = VariantChangeType(&value, &value, 0, type_);
        if (FAILED(result)) return result;
        const void* data = DataOf(value);
        if (!data) return DISP_E_TYPEMISMATCH;
        field_.CopyData(slot_, static_cast<const std::byte*>(data));
        return S_OK;
    }

private:
    /// Where a VARIANT of the field's type keeps data in the field's own format; null when it does not fit.
    const void* DataOf(const VARIANT& value) const
    {
        // These two fill the whole VARIANT: a DECIMAL overlays it from the first byte, with `vt`
        // in its reserved word. A pointer to the union would be 8 bytes too far.
        if (type_ == VT_VARIANT || type_ == VT_DECIMAL) return &value;
        if (type_ == VT_RECORD) return IsOwnRecordType(value.pRecInfo) ? value.pvRecord : nullptr;
        // The members of the union share one address, so `&value.byref` is also that of a number,
        // a string pointer or a null array pointer. A null array suits a field that holds a
        // pointer, but not one whose elements lie in the record.
        if (!mask_.IsArray() || !value.parray) return IsEmbeddedArray() ? nullptr : &value.byref;
        if (mask_.Kind() == TypeKind::Record && !IsOwnRecordType(SafeArrayGetRecordInfoOpt(value.parray).Get()))
            return nullptr;
        // The field stores the SAFEARRAY pointer, so the address of that pointer is its own
        // format.
        if (!IsEmbeddedArray()) return &value.parray;
        // Only the total number of bytes has to agree, not the bounds: a field of 10 elements of 4
        // bytes takes any 40 bytes, also from a 2 by 5 array. The product is formed in 64 bits,
        // because a wrapped 32-bit one could match by chance.
        uint64_t size = value.parray->cbElements;
        for (USHORT i = 0; i < value.parray->cDims; ++i) size *= value.parray->rgsabound[i].cElements;
        return size == field_.GetSize() ? value.parray->pvData : nullptr;
    }

    // A null `other` is no match, as `IsMatchingType` answers FALSE for it.
    bool IsOwnRecordType(IRecordInfo* other) const
    {
        IRecordInfo* own = field_.GetRecordInfo();
        return own && own->IsMatchingType(other);
    }

    const KV_RecElem& field_;
    std::byte* slot_;
    TypeMask mask_;
    VARTYPE type_;
};

// The common frame of the four field accessors: it checks the arguments, finds the field and hands
// its slot to `action`. The slot refers to the field and the record without owning them, so it
// must not outlive the call.
template <class Action>
HRESULT WithField(KV_RecDefType& type, void* record, LPCOLESTR name, const VARIANT* value, Action action)
{
    if (!record || !name || !value) return E_INVALIDARG;
    return Boundary([&]() -> HRESULT {
        // An empty name is not looked up but reported as not found.
        const KV_RecElem* field = *name ? type.FindField(name) : nullptr;
        if (!field) return TYPE_E_FIELDNOTFOUND;
        const FieldSlot slot(*field, record);
        return slot.IsDescribable() ? action(slot) : DISP_E_BADVARTYPE;
    });
}

/// No other object answers this.
constexpr IID kOwnRecordInfo = {0x6d1f0a52, 0x93c7, 0x4be1, {0xa4, 0x0e, 0x5b, 0x27, 0xc8, 0x61, 0xf3, 0x9d}};

} // namespace

// Keeps a record's memory alive while someone still works in it. `RecordDestroy` only marks a
// pinned record, and the last release of the pin then destroys it. The pin holds a reference to
// the info, and so to the type, which that needs.
class RecordInfo::RecordPin final : public ComObject<IUnknown> {
public:
    RecordPin(RecordInfo& info, void* pinned) : record(pinned), info_(&info) { info.pins_.push_back(this); }
    ~RecordPin()
    {
        // The pin has to leave the list first. Otherwise `RecordDestroy` would find it again,
        // merely set the mark, and the record would never be freed.
        std::erase(info_->pins_, this);
        if (isAbandoned) info_->RecordDestroy(record);
    }

    void* const record;
    bool isAbandoned = false;

private:
    ComPtr<RecordInfo> info_;
};

ComPtr<IUnknown> RecordInfo::Pin(IRecordInfo* info, void* record)
{
    // The private IID proves that the object is a RecordInfo, which makes the downcast below
    // valid. An IRecordInfo from elsewhere does not answer it and yields null.
    const auto own = Query<IRecordInfo>(info, kOwnRecordInfo);
    if (!own) return nullptr;
    auto& self = static_cast<RecordInfo&>(*own.Get());
    // Further requests for a record share its pin, so destruction waits for the last of them.
    if (RecordPin* pin = self.FindPin(record)) return ComPtr<IUnknown>(pin);
    return MakeCom<RecordPin>(self, record);
}

RecordInfo::RecordPin* RecordInfo::FindPin(const void* record) const
{
    const auto found = std::ranges::find(pins_, record, &RecordPin::record);
    return found == pins_.end() ? nullptr : *found;
}

STDMETHODIMP RecordInfo::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = iid == IID_IUnknown || iid == IID_IRecordInfo || iid == kOwnRecordInfo ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The type owns this object through a `unique_ptr`. A separate count could let the type, and this
// object with it, go while a VARIANT still points here.
STDMETHODIMP_(ULONG) RecordInfo::AddRef() { return type_.AddRef(); }

STDMETHODIMP_(ULONG) RecordInfo::Release() { return type_.Release(); }

STDMETHODIMP RecordInfo::RecordInit(void* record)
{
    if (!record) return E_INVALIDARG;
    // The memory is raw, so it is zeroed without looking at it; `RecordClear` would take the
    // garbage for strings and arrays to free.
    std::memset(record, 0, type_.GetSize());
    return S_OK;
}

STDMETHODIMP RecordInfo::RecordClear(void* record)
{
    if (!record) return E_INVALIDARG;
    return Boundary([&] { return type_.ClearData(record), S_OK; });
}

STDMETHODIMP RecordInfo::RecordCopy(void* source, void* destination)
{
    if (!source || !destination) return E_INVALIDARG;
    return Boundary([&] { return type_.CopyData(destination, source), S_OK; });
}

STDMETHODIMP RecordInfo::GetGuid(GUID* guid)
{
    if (!guid) return E_INVALIDARG;
    *guid = type_.TypeGuid();
    return S_OK;
}

STDMETHODIMP RecordInfo::GetName(BSTR* name)
{
    if (!name) return E_INVALIDARG;
    *name = SysAllocString(type_.GetName().c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP RecordInfo::GetSize(ULONG* size)
{
    if (!size) return E_INVALIDARG;
    *size = type_.GetSize();
    return S_OK;
}

STDMETHODIMP RecordInfo::GetTypeInfo(ITypeInfo** type)
{
    if (!type) return E_INVALIDARG;
    *type = nullptr;
    // A user type that has lost its module has no description left, which ends in `E_FAIL` and a
    // null pointer.
    return Boundary([&] { return (*type = type_.GetResolvedTypeInfo().Detach()) ? S_OK : E_FAIL; });
}

STDMETHODIMP RecordInfo::GetField(void* record, LPCOLESTR name, VARIANT* value)
{
    return WithField(type_, record, name, value, [&](const FieldSlot& field) { return field.Read(*value); });
}

/// An array that lies in the record has no descriptor to refer to: the caller gets a copy, and the original's address.
STDMETHODIMP RecordInfo::GetFieldNoCopy(void* record, LPCOLESTR name, VARIANT* value, void** arrayData)
{
    return WithField(type_, record, name, value, [&](const FieldSlot& field) {
        if (arrayData) *arrayData = field.IsEmbeddedArray() ? field.Data() : nullptr;
        if (field.IsEmbeddedArray()) return field.Read(*value);
        // The reference points into the record and owns nothing, so it is valid only while the
        // record stays in place.
        VariantClear(value);
        *value = field.Reference();
        return S_OK;
    });
}

// The flags are ignored, and the record gets its own copy of the value.
STDMETHODIMP RecordInfo::PutField(ULONG, void* record, LPCOLESTR name, VARIANT* value)
{
    return WithField(type_, record, name, value, [&](const FieldSlot& field) { return field.Write(*value); });
}

/// The record takes over what the VARIANT owns.
STDMETHODIMP RecordInfo::PutFieldNoCopy(ULONG flags, void* record, LPCOLESTR name, VARIANT* value)
{
    const HRESULT result = PutField(flags, record, name, value);
    // After a failure the caller still owns the value. A null `value` has already been turned down
    // by `PutField`.
    if (SUCCEEDED(result)) VariantClear(value);
    return result;
}

STDMETHODIMP RecordInfo::GetFieldNames(ULONG* count, BSTR* names)
{
    if (!count) return E_INVALIDARG;
    return Boundary([&] {
        const std::vector<KV_Elem*> fields = type_.CollectTypedElems();
        // Without `names` the call only reports the total. With 5 fields, a count of 3 fills 3
        // names, and a count of 8 is lowered to 5. The caller owns the strings.
        if (!names || *count > fields.size()) *count = fields.size();
        for (ULONG i = 0; names && i < *count; ++i) names[i] = SysAllocString(fields[i]->GetName().c_str());
        return S_OK;
    });
}

// A description made elsewhere matches by GUID and size, not by its fields. Each type from a
// module's source has a GUID of its own, so two with equal fields do not match.
STDMETHODIMP_(BOOL) RecordInfo::IsMatchingType(IRecordInfo* other)
{
    if (other == this) return TRUE;
    ULONG size = 0;
    return other && RecordGuid(other) == type_.TypeGuid() && SUCCEEDED(other->GetSize(&size)) &&
           size == type_.GetSize();
}

/// The system frees the record of a VARIANT with the task allocator.
STDMETHODIMP_(void*) RecordInfo::RecordCreate()
{
    void* record = CoTaskMemAlloc(type_.GetSize());
    if (record) RecordInit(record);
    return record;
}

STDMETHODIMP RecordInfo::RecordCreateCopy(void* source, void** copy)
{
    // `RecordCreate` hands out zeroed memory, so the copy finds no stray pointers in its
    // destination.
    if (!source || !copy) return E_INVALIDARG;
    *copy = RecordCreate();
    return *copy ? RecordCopy(source, *copy) : E_OUTOFMEMORY;
}

// A pinned record reports success although it lives on until its pin goes. Null falls through to
// `RecordClear`, which rejects it, and memory is freed only after a successful clear.
STDMETHODIMP RecordInfo::RecordDestroy(void* record)
{
    if (RecordPin* pin = FindPin(record)) {
        pin->isAbandoned = true;
        return S_OK;
    }
    const HRESULT result = RecordClear(record);
    if (SUCCEEDED(result)) CoTaskMemFree(record);
    return result;
}

} // namespace kvb
