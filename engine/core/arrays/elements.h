// Reading and storing single elements of arrays.
#pragma once

#include "engine/core/arrays/array_ref.h"
#include "engine/core/operators.h"

namespace kvb {

class KV_Value;
class CodeUnit;

struct ElementRequest {
    CodeUnit& unit;
    /// In source order.
    std::span<const int32_t> indexes;
    KV_Value& source;
    AssignKind kind;
};

/// The address of an element, without locking the array; null when the indexes do not fit it.
inline void* FindElement(const SAFEARRAY& array, std::span<const int32_t> indexes)
{
    if (array.cDims != indexes.size() || !array.pvData) return nullptr;
    // The bounds are stored last dimension first, and the first index varies fastest.
    const SAFEARRAYBOUND* bound = array.rgsabound;
    uint32_t position = 0;
    for (size_t i = indexes.size(); i-- > 0; ++bound) {
        const uint32_t offset = static_cast<uint32_t>(indexes[i]) - static_cast<uint32_t>(bound->lLbound);
        if (offset >= bound->cElements) return nullptr;
        position = position * bound->cElements + offset;
    }
    return static_cast<std::byte*>(array.pvData) + position * array.cbElements;
}

/// The array operand and, above it, the indexes are on the stack. A read replaces them by a value that refers to the
/// element, or by a stand-in after an error. A store takes its source from below the array and pops them all.
void ArrayElementPtr(const ArrayRef& array, CodeUnit& unit, int indexCount, AssignKind kind);

/// For one index, and an array that is not on the stack. A read pushes the element. A store without a `source` takes
/// the top of the stack and pops it.
void ArrayElementPtr1(const ArrayRef& array, CodeUnit& unit, int32_t index, KV_Value* source, AssignKind kind);

/// Pushes the reference that ArrayElementPtr1's read pushes, locking the array, for an element of a native array of one
/// dimension that is there: without the array's own value beneath it on the way. False, with nothing pushed, for any
/// other, which the general way reports.
bool PushElementOfOneDimension(const ArrayRef& array, CodeUnit& unit, int32_t index);

/// The same for a native array whose elements are known to be of the type `element`, as an array variable of that
/// type holds it, without asking a value for its array. False too for an array of records of any type.
bool PushElementOfOneDimension(SAFEARRAY& array, TypeMask element, CodeUnit& unit, int32_t index);

/// Leaves the stack alone.
void ArrayElementAssign(const ArrayRef& array, const ElementRequest& request);

/// Makes the array anew from the top `count` values, which are popped. References stay references, and what they refer
/// into is anchored to the value below them, which must hold the array.
void FillArrayFromStack(const ArrayRef& array, CodeUnit& unit, int count);

} // namespace kvb
