// Freeing VARIANTs and arrays without the gaps of the system's functions. Those leak an array that is locked and, in
// Wine 8, the memory of a record, and they recurse as deeply as arrays are nested.
#pragma once

#include "base/com_ptr.h"
#include "base/native_stack.h"

#include <span>
#include <vector>

namespace kvb {

inline uint32_t ElementCountOf(const SAFEARRAY& array)
{
    uint32_t count = 1;
    for (const SAFEARRAYBOUND& bound : std::span(&array.rgsabound[0], array.cDims)) count *= bound.cElements;
    return count;
}

/// Records in records are freed by recursion. What lies too deep for the stack is left behind: a leak, but no crash.
inline bool HasStackToFree()
{
    constexpr size_t kStackNeeded = 24 * 1024;
    return NativeStackLeft() >= kStackNeeded;
}

inline void FreeVariant(VARIANT& variant);

namespace detail {

/// One of the reserved feature bits: the array has lost its owner, and only locks keep it.
constexpr USHORT kAbandonedArray = 0x8000;

inline bool OwnsArray(const VARIANT& variant) { return (variant.vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY; }

inline void FreeNestedArray(SAFEARRAY* array, int depth, std::vector<SAFEARRAY*>& postponed)
{
    constexpr int kMaxDepth = 32;
    if (!array) return;
    if (array->cLocks > 0) return void(array->fFeatures |= kAbandonedArray);
    if (depth == kMaxDepth) return postponed.push_back(array);

    array->fFeatures &= ~kAbandonedArray;
    const uint32_t variantCount = (array->fFeatures & FADF_VARIANT) && array->pvData ? ElementCountOf(*array) : 0;
    for (VARIANT& element : std::span(static_cast<VARIANT*>(array->pvData), variantCount)) {
        if (OwnsArray(element)) {
            element.vt = VT_EMPTY;
            FreeNestedArray(element.parray, depth + 1, postponed);
        } else if (element.vt == VT_RECORD || element.vt == VT_DISPATCH) {
            FreeVariant(element);
        }
    }
    SafeArrayDestroy(array);
}

} // namespace detail

/// An array that is locked goes when `UnlockArray` takes off its last lock.
inline void FreeArray(SAFEARRAY* array)
{
    if (!HasStackToFree()) return;
    std::vector<SAFEARRAY*> postponed;
    detail::FreeNestedArray(array, 0, postponed);
    while (!postponed.empty()) {
        array = postponed.back();
        postponed.pop_back();
        detail::FreeNestedArray(array, 0, postponed);
    }
}

inline void UnlockArray(SAFEARRAY* array)
{
    SafeArrayUnlock(array);
    if (array->fFeatures & detail::kAbandonedArray) [[unlikely]]
        FreeArray(array);
}

inline void FreeVariant(VARIANT& variant)
{
    if (detail::OwnsArray(variant)) {
        variant.vt = VT_EMPTY;
        FreeArray(variant.parray);
    } else if (variant.vt == VT_RECORD && variant.pRecInfo) {
        const ComPtr<IRecordInfo> info = Adopt(variant.pRecInfo);
        variant.vt = VT_EMPTY;
        if (variant.pvRecord && HasStackToFree()) info->RecordDestroy(variant.pvRecord);
    } else {
        VariantClear(&variant);
    }
}

} // namespace kvb
