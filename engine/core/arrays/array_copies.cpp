// Whole arrays into other arrays, strings and texts.
#include "engine/core/arrays/array_ops.h"

#include "base/native_stack.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"

#include <cstring>

namespace kvb {
namespace {

/// Calls `move(target element, source element)` for each pair; both arrays have the same number of elements.
template <class Move>
void ForEachPair(const ArrayRef& target, const ArrayRef& source, Move move)
{
    const ArrayAccess to(target);
    const ArrayAccess from(source);
    // The counts are compared before the first move, so arrays of different sizes leave the
    // target's elements as they were.
    if (!to || !from || target.ElementCount() != source.ElementCount()) return RaiseError(Error::IndexOutOfRange);
    for (uint32_t i = 0, count = source.ElementCount(); i < count; ++i) move(to.Element(i), from.Element(i));
}

// The target must already have an array of the source's shape; ArrayCopy sees to that by comparing
// the bounds or by allocating from them. An empty source returns before the target's array is
// looked at.
void CopyElements(const ArrayRef& source, const ArrayRef& target)
{
    if (source.IsEmpty()) return;
    const uint32_t size = target.Get()->cbElements;
    if (source.Get()->cbElements != size) return RaiseError(Error::TypeMismatch);

    const TypeMask element = target.ElementMask();
    if (element == KV_RECDEFTYPE) {
        // The element type alone does not say which record this is, so the target's record info
        // describes both sides of each assignment.
        IRecordInfo* info = target.GetRecordInfo();
        ForEachPair(target, source, [&](void* to, void* from) { RecordRef(info, to).Assign({info, from}); });
    } else if (element.IsBlittable()) {
        // Elements that are plain bytes go over in one block. This branch does not compare the
        // counts itself, but relies on the caller's matching shapes.
        std::memmove(target.Get()->pvData, source.Get()->pvData, size * source.ElementCount());
    } else {
        ForEachPair(target, source, [&](void* to, void* from) { element.CopyData(to, from); });
    }
}

// Lower bounds count as well as sizes: 0 To 9 and 1 To 10 both have ten elements but differ. A
// null array matches nothing, not even another null one.
bool HaveSameBounds(const SAFEARRAY* left, const SAFEARRAY* right)
{
    return left && right && left->cDims == right->cDims &&
           std::memcmp(left->rgsabound, right->rgsabound, left->cDims * sizeof(SAFEARRAYBOUND)) == 0;
}

/// An array that came through a Variant may know its interface better than its handle does.
GUID InterfaceOf(const ArrayRef& array)
{
    if (const GUID iid = SafeArrayGetIIDOpt(array.Get()); array.ElementMask() == KV_OBJECT && iid != GUID{}) return iid;
    return array.ElementMask().GetTypeGuid(SelectedUnit());
}

// Decides by type alone, before anything is copied. A target of any record type takes every
// record, and an unallocated source fits any other target, having no elements that could mismatch.
// Objects must name the same interface, as no element is asked for another one here.
bool CanTakeElements(const ArrayRef& target, const ArrayRef& source)
{
    const TypeMask to = target.ElementMask();
    const TypeMask from = source.ElementMask();
    if (to == KV_RECDEFTYPE) return from.IsRecord();
    if (TypeMasksCompatible(to, from) || !source.Get()) return true;
    if (to.IsRecord() && from == KV_RECDEFTYPE) return target.SameRecordType(source);
    return to.IsObject() && from.IsObject() && to.GetTypeGuid(SelectedUnit()) == InterfaceOf(source);
}

bool CheckAnsiCopy(const ArrayRef& array)
{
    return (!array.IsNet() && array.ElementMask() != KV_RECDEFTYPE) || Failure(Error::BuiltinNotImplemented);
}

bool CheckTextArray(const ArrayRef& array)
{
    if (array.IsNet()) return Failure(Error::BuiltinNotImplemented);
    return (array.HasArray() && array.ElementMask().WithDims(1).IsByteOrCharArray()) || Failure(Error::TypeMismatch);
}

} // namespace

// Asks for 96 KB of free native stack. ArrayCopy calls this on every entry, so an element whose
// copy leads back there is checked again at each level of nesting.
bool CheckStackToCopy()
{
    constexpr size_t kStackNeeded = 96 * 1024;
    return NativeStackLeft() >= kStackNeeded || Failure(Error::Overflow);
}

void ArrayCopy(const ArrayRef& source, const ArrayRef& target)
{
    if (source.IsNet() || target.IsNet()) {
        if (!source.GetBoxedArray() || !target.GetBoxedArray()) return RaiseError(Error::BuiltinNotImplemented);
        return StoreBox(*target.GetBoxedArray(), ComPtr<_Box>(*source.GetBoxedArray()));
    }
    // This also covers two unallocated arrays, whose pointers are both null.
    if (source.Get() == target.Get() || !CheckStackToCopy()) return;
    if (!target.HasArray()) return RaiseError(Error::TypeMismatch);
    // Only a fixed target with equal bounds is overwritten in place; every other case builds a new
    // array and exchanges the pointers.
    if (!target.IsResizable() && HaveSameBounds(source.Get(), target.Get())) return CopyElements(source, target);

    // The copy is complete before the target is touched: the source may be one of its elements.
    SAFEARRAY* fresh = nullptr;
    const bool anyRecord = target.ElementMask() == KV_RECDEFTYPE;
    // A target of any record type has no layout of its own to allocate by, so the source supplies
    // the element type and record info.
    const ArrayRef& model = anyRecord ? source : target;
    const ArrayRef copy(&fresh, model.ElementMask(), model.GetRecordInfo());
    // With an unallocated source `fresh` stays null, and the target ends up unallocated as well.
    if (source.Get()) {
        if (!RedimArray(copy, source.GetBounds(), {.resizable = target.IsResizable()}) || !fresh) return;
        CopyElements(source, copy);
    }
    // A locked array may have pointers into its data in use, so it must not be replaced. The
    // finished copy is then destroyed, as nothing else owns it.
    if (target.Get() && target.Get()->cLocks > 0) {
        copy.DestroyArray();
        return RaiseError(Error::ArrayTooLarge);
    }
    // The target refers to the new array before the old one is destroyed, so it never points to an
    // array that is being taken apart.
    SAFEARRAY* old = std::exchange(*target.GetArrayPtr(), fresh);
    ArrayRef(&old, target.ElementMask(), target.GetRecordInfo()).DestroyArray();
}

// Takes the target first, whereas ArrayCopy takes the source first. The order of the checks
// settles which error is raised when several apply: no array, then a fixed target, then unsuitable
// elements.
void ArrayAssign(const ArrayRef& target, const ArrayRef& source)
{
    if (!target.IsNet() && !source.IsNet()) {
        if (!target.HasArray() || !source.HasArray()) return RaiseError(Error::TypeMismatch);
        if (!target.IsResizable()) return RaiseError(Error::ExpectingDynamicArray);
        if (!CanTakeElements(target, source)) return RaiseError(Error::TypeMismatch);
    }
    ArrayCopy(source, target);
}

void ArrayCopyToAnsi(const ArrayRef& source, const ArrayRef& ansiTarget)
{
    if (!CheckAnsiCopy(source) || !source.Get()) return;
    // An ANSI array that already has the right bounds is used again; otherwise it is allocated
    // with the ANSI layout of the elements, not their usual one.
    if (!HaveSameBounds(source.Get(), ansiTarget.Get()) &&
        !RedimArray(ansiTarget, source.GetBounds(), {.resizable = ansiTarget.IsResizable(), .ansiLayout = true}))
        return;
    const TypeMask element = source.ElementMask();
    ForEachPair(ansiTarget, source, [&](void* to, void* from) { element.CopyToAnsi(to, from); });
}

void ArrayCopyFromAnsi(const ArrayRef& target, const ArrayRef& ansiSource)
{
    if (!CheckAnsiCopy(target) || !ansiSource.Get()) return;
    // The callee may have made the array anew.
    if (target.IsResizable() && !HaveSameBounds(target.Get(), ansiSource.Get())) {
        target.DestroyArray();
        RedimArray(target, ansiSource.GetBounds());
    }
    // A fixed target keeps its bounds, so a source with another number of elements is refused by
    // ForEachPair.
    const TypeMask element = target.ElementMask();
    ForEachPair(target, ansiSource, [&](void* to, void* from) { element.CopyFromAnsi(from, to); });
    // The ANSI array is used up by this call, and the caller must not read it afterwards.
    ansiSource.DestroyAnsiArray();
}

Bstr ArrayToString(const ArrayRef& array)
{
    if (!CheckTextArray(array) || array.IsEmpty()) return {};
    const ArrayAccess access(array);
    if (!access || array.GetDims() != 1) return Failure<Bstr>(Error::TypeMismatch);
    // The bytes are taken as they are, without conversion: five elements of one byte make a string
    // of five bytes, an odd length that a BSTR can hold.
    return BstrFromBytes({access.Data<char>(), array.ElementCount() * array.Get()->cbElements});
}

void StringToArray(const ArrayRef& array, BSTR text)
{
    if (!CheckTextArray(array)) return;
    if (!array.IsResizable()) return RaiseError(Error::ExpectingDynamicArray);
    const uint32_t size = array.ElementMask().GetStorageSize();
    // Counts whole elements only: 5 bytes make two elements of 2 bytes, and the last byte is
    // dropped. A null string has length 0.
    const uint32_t count = SysStringByteLen(text) / size;
    array.DestroyArray();
    // Allocation goes ahead only if the old array is really gone. An empty text still gets its
    // array of no elements, but skips the copy, since `text` may be null.
    if (!array.Get() && RedimArray(array, ArrayBounds::OfCount(count)) && count > 0)
        std::memcpy(array.Get()->pvData, text, count * size);
}

VARIANT VariantRefToArray(const ArrayRef& array)
{
    if (array.IsNet()) return Failure<VARIANT>(Error::BuiltinNotImplemented);
    if (array.ElementMask().IsRecord() && !array.GetRecordInfo()) return Failure<VARIANT>(Error::TypeMismatch);
    EnsureRecordArray(array);
    // The Variant refers to the array variable itself and copies no element, so that variable must
    // outlive it.
    return VariantMakeByRef(VT_ARRAY | TypeMaskToVarType(array.ElementMask()), array.GetArrayPtr());
}

// Two dimensions read as "(0 To 9, 1 To 3) As " and then the type name; with no dimensions the
// parentheses stay empty.
void ArrayShapeText(const ArrayRef& array, TextBuffer& out)
{
    out.AppendChar(L'(');
    for (int dimension = 0, dims = array.GetDims(); dimension < dims; ++dimension) {
        if (dimension > 0) out.Append(L", ");
        out.AppendDecimal(array.LBound(dimension)).Append(L" To ").AppendDecimal(array.UBound(dimension));
    }
    out.Append(L") As ");
    if (array.ElementMask() == KV_RECDEFTYPE)
        out.Append(RecordInfoName(array.GetRecordInfo()));
    else
        array.ElementMask().AppendTypeName(out);
}

} // namespace kvb
