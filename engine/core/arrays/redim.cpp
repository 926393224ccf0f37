// Allocating arrays and changing their size.
#include "engine/core/arrays/array_ops.h"

#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

namespace kvb {
namespace {

constexpr uint64_t kMaxArrayBytes = INT32_MAX;
constexpr USHORT kElementKinds = FADF_RECORD | FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

using ArrayDescriptor = Unique<SAFEARRAY*, SafeArrayDestroyDescriptor>;

int RankOf(const ArrayBounds& bounds) { return bounds.dims == KV_UNKDIM ? 1 : bounds.dims; }

int64_t LengthOf(const ArrayBounds& bounds, int dimension)
{
    if (bounds.dims == KV_UNKDIM) return 0;
    return static_cast<int64_t>(bounds.upper[dimension]) - bounds.lower[dimension] + 1;
}

bool CheckBounds(const ArrayBounds& bounds, bool fromZeroOnly)
{
    for (int dimension = 0; dimension < bounds.dims; ++dimension) {
        if (fromZeroOnly && bounds.lower[dimension] != 0) return Failure(Error::DeclaredBoundsReversed);
        if (bounds.lower[dimension] > bounds.upper[dimension]) return Failure(Error::LowerBoundAboveUpper);
    }
    return true;
}

/// Only the end of the last dimension may move.
bool CheckPreserved(const ArrayRef& array, const ArrayBounds& bounds)
{
    const int rank = RankOf(bounds);
    if (array.GetDims() != rank) return Failure(Error::WrongIndexCount);
    for (int dimension = 0; dimension < rank; ++dimension) {
        if (array.LBound(dimension) != bounds.lower[dimension] ||
            (dimension < rank - 1 && array.UBound(dimension) != bounds.upper[dimension]))
            return Failure(Error::IndexOutOfRange);
    }
    return true;
}

bool CheckSize(const ArrayBounds& bounds, uint32_t elementSize)
{
    uint64_t bytes = elementSize ? elementSize : 1;
    for (int dimension = 0; dimension < bounds.dims; ++dimension) {
        bytes *= LengthOf(bounds, dimension);
        if (bytes > kMaxArrayBytes) return Failure(Error::ArrayTooLarge);
    }
    return true;
}

uint32_t ElementSize(const ArrayRef& array, bool ansiLayout)
{
    const TypeMask element = array.ElementMask();
    if (element == KV_RECDEFTYPE) return RecordRef(array.GetRecordInfo(), nullptr).GetSize();
    return ansiLayout ? element.GetAnsiSize() : element.GetStorageSize();
}

USHORT FeatureOfElements(VARTYPE type)
{
    switch (type) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

/// Tells the platform the type of the elements, if it is one that the platform can release and copy.
ArrayDescriptor NewArrayDescriptor(const ArrayRef& array, int rank, bool ansiLayout)
{
    ArrayDescriptor descriptor;
    const TypeMask element = array.ElementMask();
    const bool isOpaque = !element.CanBeInVariant() || (element.IsRecord() && (ansiLayout || !array.GetRecordInfo()));
    if (isOpaque) {
        SafeArrayAllocDescriptor(rank, descriptor.Put());
        return descriptor;
    }

    const VARTYPE type = TypeMaskToVarType(element);
    if (FAILED(SafeArrayAllocDescriptorEx(type, rank, descriptor.Put()))) return {};
    descriptor->fFeatures |= FeatureOfElements(type);
    if (element.IsRecord()) SafeArraySetRecordInfo(descriptor.Get(), array.GetRecordInfo());
    if (element.IsObject() && element != KV_OBJECT)
        SafeArraySetIID(descriptor.Get(), element.GetTypeGuid(SelectedUnit()));
    return descriptor;
}

bool CreateArray(const ArrayRef& array, const ArrayBounds& bounds, const ArrayShape& shape)
{
    const uint32_t elementSize = ElementSize(array, shape.ansiLayout);
    if (!CheckSize(bounds, elementSize)) return false;
    const int rank = RankOf(bounds);
    ArrayDescriptor descriptor = NewArrayDescriptor(array, rank, shape.ansiLayout);
    if (!descriptor) return Failure(Error::ArrayTooLarge);

    descriptor->cbElements = elementSize;
    SAFEARRAYBOUND* bound = descriptor->rgsabound;
    for (int dimension = rank; dimension-- > 0;)
        *bound++ = {static_cast<ULONG>(LengthOf(bounds, dimension)), bounds.lower[dimension]};
    if (shape.externalData) {
        descriptor->fFeatures |= FADF_STATIC | FADF_EMBEDDED;
        descriptor->pvData = shape.externalData;
    } else if (FAILED(SafeArrayAllocData(descriptor.Get()))) {
        return Failure(Error::ArrayTooLarge);
    }
    if (!shape.resizable) descriptor->fFeatures |= FADF_FIXEDSIZE;
    *array.GetArrayPtr() = descriptor.Detach();
    return true;
}

bool ResizeArray(const ArrayRef& array, const ArrayBounds& bounds)
{
    SAFEARRAY* existing = array.Get();
    if (!CheckPreserved(array, bounds) || !CheckSize(bounds, existing->cbElements)) return false;
    if (existing->cLocks > 0 || !array.IsResizable() || !array.IsDynamic()) return Failure(Error::ArrayTooLarge);

    const int last = RankOf(bounds) - 1;
    SAFEARRAYBOUND bound{static_cast<ULONG>(LengthOf(bounds, last)), bounds.lower[last]};
    const ULONG oldLength = existing->rgsabound[0].cElements;
    if (bound.cElements >= oldLength)
        return SUCCEEDED(SafeArrayRedim(existing, &bound)) || Failure(Error::ArrayTooLarge);

    // The engine releases the elements that go itself: the platform does not know what every record owns, and it
    // clears the records at the start of the array instead of those at its end. While it only moves the bound, it
    // must not see what kind of elements it holds.
    array.ClearFrom(array.ElementCount() / oldLength * bound.cElements);
    const USHORT features = existing->fFeatures;
    existing->fFeatures &= ~kElementKinds;
    const HRESULT result = SafeArrayRedim(existing, &bound);
    existing->fFeatures = features;
    return SUCCEEDED(result) || Failure(Error::ArrayTooLarge);
}

bool RedimNetArray(const ArrayRef& array, const ArrayBounds& bounds)
{
    _Box** box = array.GetBoxedArray();
    if (!box) return Failure(Error::BuiltinNotImplemented);
    if (!CheckBounds(bounds, true) || !CheckSize(bounds, 1)) return false;
    if (array.HasArray() && !CheckPreserved(array, bounds)) return false;

    int32_t lengths[KV_MAXDIM];
    const int rank = RankOf(bounds);
    for (int dimension = 0; dimension < rank; ++dimension)
        lengths[rank - 1 - dimension] = static_cast<int32_t>(LengthOf(bounds, dimension));
    NetRedimArray(*box, array.ElementMask(), std::span(lengths).first(rank));
    return array.HasArray();
}

ArrayBounds PopBounds(CodeUnit& unit, int dims)
{
    ArrayBounds bounds;
    bounds.dims = dims;
    for (int dimension = dims; dimension-- > 0;) {
        bounds.upper[dimension] = unit.PopAsInt32();
        bounds.lower[dimension] = unit.PopAsInt32();
    }
    return bounds;
}

void RedimOperand(ArrayRef& array, const ArrayBounds& bounds, bool preserve, TypeMask elementType, VARTYPE* variantType)
{
    if (!array.IsNet() && !array.HasArray()) return RaiseError(Error::WrongIndexCount);
    if (!array.IsResizable()) return RaiseError(Error::ExpectingDynamicArray);
    const bool hasType = !elementType.IsNone();
    if (preserve && hasType && elementType.Element().Differs(array.ElementMask()))
        return RaiseError(Error::TypeMismatch);
    if (!CheckBounds(bounds, SelectedDialect() == Dialect::Net)) return;

    if (!preserve) {
        array.DestroyArray();
        if (array.Get()) return;
        if (hasType) array.SetElementMask(elementType);
        if (variantType) *variantType = (*variantType & ~VT_TYPEMASK) | TypeMaskToVarType(array.ElementMask());
    }
    RedimArray(array, bounds);
}

} // namespace

bool RedimArray(const ArrayRef& array, const ArrayBounds& bounds, const ArrayShape& shape)
{
    if (bounds.dims == 0) return true;
    if (array.IsNet()) return shape.ansiLayout ? Failure(Error::BuiltinNotImplemented) : RedimNetArray(array, bounds);
    if (!array.HasArray() || array.ElementMask().IsNone()) return Failure(Error::BuiltinNotImplemented);
    if (array.ElementMask() == KV_RECDEFTYPE && !array.GetRecordInfo()) return Failure(Error::TypeMismatch);
    if (!CheckBounds(bounds, false)) return false;
    if (!array.IsEmpty()) return ResizeArray(array, bounds);

    array.DestroyArray();
    return !array.Get() && CreateArray(array, bounds, shape);
}

void ArrayRedimStatement(ArrayRef& array, CodeUnit& unit, int dims, bool preserve, TypeMask elementType,
                         VARTYPE* variantType)
{
    if (dims > KV_MAXDIM) {
        unit.PopValues(2 * dims + 1);
        return RaiseError(Error::BuiltinNotImplemented);
    }
    const ArrayBounds bounds = PopBounds(unit, dims);
    if (!unit.StopRequested()) RedimOperand(array, bounds, preserve, elementType, variantType);
    unit.PopValue();
}

void EraseArray(const ArrayRef& array)
{
    if (array.IsDynamic() && array.IsResizable()) return array.DestroyArray();
    array.ClearFrom(0);
}

void EnsureRecordArray(const ArrayRef& array)
{
    if (array.ElementMask().IsRecord() && array.HasArray() && !array.Get() && array.GetRecordInfo())
        RedimArray(array, ArrayBounds::NoElements());
}

} // namespace kvb
