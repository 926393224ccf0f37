// What a handle can tell about an array or a record, and how it empties them.
#include "engine/core/arrays/array_ref.h"

#include "base/bstr.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"

#include <algorithm>
#include <cstring>

namespace kvb {
namespace {

/// Raises and answers null for a dimension that the array lacks.
const SAFEARRAYBOUND* BoundOf(const SAFEARRAY* array, int dimension)
{
    if (!array || dimension < 0 || dimension >= array->cDims) return Failure<SAFEARRAYBOUND*>(Error::IndexOutOfRange);
    const SAFEARRAYBOUND* lastFirst = array->rgsabound;
    return lastFirst + (array->cDims - 1 - dimension);
}

int32_t UpperBoundOf(const SAFEARRAYBOUND& bound) { return static_cast<int32_t>(bound.lLbound + bound.cElements - 1); }

bool CheckRecordCall(HRESULT result)
{
    if (FAILED(result)) RaiseHResultError(Error::Automation, result);
    return SUCCEEDED(result);
}

bool AreSameRecordType(IRecordInfo* left, IRecordInfo* right)
{
    return left && right && (left == right || left->IsMatchingType(right));
}

} // namespace

ArrayBounds::ArrayBounds(std::span<const int32_t> lowerBounds, std::span<const int32_t> upperBounds)
    : dims(std::min<int>(lowerBounds.size(), KV_MAXDIM))
{
    std::copy_n(lowerBounds.begin(), dims, lower);
    std::copy_n(upperBounds.begin(), dims, upper);
}

ArrayBounds ArrayBounds::NoElements()
{
    ArrayBounds bounds(0, -1);
    bounds.dims = KV_UNKDIM;
    return bounds;
}

ArrayRef::ArrayRef(SAFEARRAY** location, TypeMask mask, IRecordInfo* record)
    : location_(location), elementMask_(mask.Element()), recordInfo_(record)
{
}

ArrayRef ArrayRef::FromBoxed(_Box** box, TypeMask mask)
{
    ArrayRef array(nullptr, mask);
    array.box_ = box;
    return array;
}

void ArrayRef::SetElementMask(TypeMask mask)
{
    if (mask.Element() != elementMask_) recordInfo_.Reset();
    elementMask_ = mask.Element();
}

IRecordInfo* ArrayRef::GetRecordInfo() const
{
    if (!recordInfo_ && elementMask_.IsRecord()) recordInfo_ = ComPtr<IRecordInfo>(elementMask_.GetRecordInfo());
    return recordInfo_.Get();
}

bool ArrayRef::SameRecordType(const ArrayRef& other) const
{
    return AreSameRecordType(GetRecordInfo(), other.GetRecordInfo());
}

SAFEARRAY** ArrayRef::GetArrayPtr() const
{
    return IsNet() ? Failure<SAFEARRAY**>(Error::BuiltinNotImplemented) : location_;
}

bool ArrayRef::HasArray() const { return box_ ? *box_ && BoxIsArray(*box_) : location_ != nullptr; }

int ArrayRef::GetDims() const
{
    if (box_) return *box_ ? BoxGetRank(*box_) : KV_UNKDIM;
    return Get() ? Get()->cDims : KV_UNKDIM;
}

bool ArrayRef::IsDynamic() const { return !Get() || !(Get()->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)); }

bool ArrayRef::IsResizable() const { return !Get() || !(Get()->fFeatures & FADF_FIXEDSIZE); }

bool ArrayRef::IsEmpty() const { return !Get() || (Get()->cDims == 1 && Get()->rgsabound[0].cElements == 0); }

uint32_t ArrayRef::ElementCount() const { return Get() ? ElementCountOf(*Get()) : 0; }

int32_t ArrayRef::LBound(int dimension) const
{
    if (box_) return BoxGetLBound(*box_, dimension);
    const SAFEARRAYBOUND* bound = BoundOf(Get(), dimension);
    return bound ? bound->lLbound : 0;
}

int32_t ArrayRef::UBound(int dimension) const
{
    if (box_) return BoxGetUBound(*box_, dimension);
    const SAFEARRAYBOUND* bound = BoundOf(Get(), dimension);
    return bound ? UpperBoundOf(*bound) : KV_UNKDIM;
}

ArrayBounds ArrayRef::GetBounds() const
{
    if (!Get()) return {};
    if (IsEmpty()) return ArrayBounds::NoElements();
    if (Get()->cDims > KV_MAXDIM) return Failure<ArrayBounds>(Error::BuiltinNotImplemented);
    ArrayBounds bounds;
    bounds.dims = Get()->cDims;
    for (int dimension = 0; dimension < bounds.dims; ++dimension) {
        bounds.lower[dimension] = LBound(dimension);
        bounds.upper[dimension] = UBound(dimension);
    }
    return bounds;
}

void ArrayRef::ClearFrom(uint32_t first) const
{
    if (IsNet()) return RaiseError(Error::BuiltinNotImplemented);
    const uint32_t count = ElementCount();
    if (first >= count || !Get()->pvData) return;
    const ArrayAccess access(*this);
    if (!access) return RaiseError(Error::TypeMismatch);

    if (elementMask_ == KV_RECDEFTYPE) {
        for (uint32_t i = first; i < count; ++i) RecordRef(GetRecordInfo(), access.Element(i)).Clear();
    } else if (elementMask_.IsBlittable()) {
        std::memset(access.Element(first), 0, (count - first) * Get()->cbElements);
    } else {
        for (uint32_t i = first; i < count; ++i) elementMask_.ClearData(access.Element(i));
    }
}

void ArrayRef::DestroyArray() const
{
    if (box_) return StoreBox(*box_, nullptr);
    Destroy(false);
}

void ArrayRef::AbandonArray() const
{
    if (!Get() || Get()->cLocks == 0 || !IsDynamic()) return DestroyArray();
    FreeArray(std::exchange(*location_, nullptr));
}

void ArrayRef::DestroyAnsiArray() const
{
    if (IsNet() || elementMask_ == KV_RECDEFTYPE) return RaiseError(Error::BuiltinNotImplemented);
    Destroy(true);
}

void ArrayRef::Destroy(bool ansiLayout) const
{
    if (!Get()) return;
    if (Get()->cLocks > 0) return RaiseError(Error::ArrayTooLarge);

    // The place is empty before any element dies, because that may run code which uses the variable or ends it.
    SAFEARRAY* array = std::exchange(*location_, nullptr);
    if (!HasStackToFree()) return;
    const ArrayRef dying(&array, elementMask_, recordInfo_.Get());
    const bool ownsElements = !(array->fFeatures & FADF_EMBEDDED);
    const bool ownsData = dying.IsDynamic();
    if (ownsElements && ansiLayout) {
        const ArrayAccess access(array);
        const uint32_t count = access && array->pvData ? dying.ElementCount() : 0;
        for (uint32_t i = 0; i < count; ++i) dying.elementMask_.ClearAnsiData(access.Element(i));
    } else if (ownsElements && (!ownsData || (elementMask_.IsRecord() && elementMask_ != KV_RECDEFTYPE))) {
        dying.ClearFrom(0);
    }
    if (ownsData) return FreeArray(array);
    SafeArrayDestroyDescriptor(array);
}

void* RecordRef::CreateCopy() const
{
    void* copy = nullptr;
    return info && CheckRecordCall(info->RecordCreateCopy(data, &copy)) ? copy : nullptr;
}

void RecordRef::Clear() const
{
    if (info) CheckRecordCall(info->RecordClear(data));
}

uint32_t RecordRef::GetSize() const
{
    ULONG size = 0;
    return info && CheckRecordCall(info->GetSize(&size)) ? size : 0;
}

void RecordRef::Assign(const RecordRef& source)
{
    if (!AreSameRecordType(info.Get(), source.info.Get())) return RaiseError(Error::TypeMismatch);
    if (data == source.data) return;

    // The source may be part of the target. Swapping leaves the data where its owner expects it.
    auto* copy = static_cast<std::byte*>(source.CreateCopy());
    if (!copy) return;
    std::swap_ranges(copy, copy + std::min(GetSize(), source.GetSize()), static_cast<std::byte*>(data));
    CheckRecordCall(source.info->RecordDestroy(copy));
}

OwnedWString RecordInfoName(IRecordInfo* info)
{
    Bstr name;
    if (info) CheckRecordCall(info->GetName(name.Put()));
    return OwnedWString(name.View());
}

void RecordDisplayText(const RecordRef& record, TextBuffer& out)
{
    out.AppendChar(L'{').Append(RecordInfoName(record.info.Get())).AppendChar(L'@');
    out.AppendPrefixedHex(record.data).AppendChar(L'}');
}

} // namespace kvb
