// Making, resizing, copying and describing whole arrays.
#pragma once

#include "base/variant.h"
#include "engine/core/arrays/array_ref.h"

namespace kvb {

class CodeUnit;

struct ArrayShape {
    bool resizable = true;
    /// Elements that live elsewhere, inside a record for instance. The array never frees them.
    void* externalData = nullptr;
    /// The elements are laid out for external calls.
    bool ansiLayout = false;
};

/// Makes the array with zeroed elements or, when there is one, changes its last dimension and keeps the elements.
/// False after raising; the array is then as it was.
bool RedimArray(const ArrayRef& array, const ArrayBounds& bounds, const ArrayShape& shape = {});

/// The array operand and, above it, the lower and upper bound of each dimension are on the stack; all are popped, so
/// `array` may be gone afterwards. `elementType` may be none. `variantType` is that of the Variant around the array.
void ArrayRedimStatement(ArrayRef& array, CodeUnit& unit, int dims, bool preserve, TypeMask elementType,
                         VARTYPE* variantType = nullptr);

/// Frees a dynamic array, and empties the elements of any other.
void EraseArray(const ArrayRef& array);

/// Arrays and records are copied by recursion. False after raising, when the stack has no room for another level.
bool CheckStackToCopy();

/// The target gets the source's bounds and deep copies of its elements.
void ArrayCopy(const ArrayRef& source, const ArrayRef& target);
/// `ArrayCopy`, if the assignment is allowed.
void ArrayAssign(const ArrayRef& target, const ArrayRef& source);

void ArrayCopyToAnsi(const ArrayRef& source, const ArrayRef& ansiTarget);
/// Destroys the ANSI array.
void ArrayCopyFromAnsi(const ArrayRef& target, const ArrayRef& ansiSource);

// For arrays of Byte or Char.
Bstr ArrayToString(const ArrayRef& array);
void StringToArray(const ArrayRef& array, BSTR text);

/// Gives an array of records that is not allocated a descriptor without elements, which tells others their type.
void EnsureRecordArray(const ArrayRef& array);
/// A reference to the array's place; Empty after raising.
VARIANT VariantRefToArray(const ArrayRef& array);

/// (0 To 2, 1 To 4) As Integer
void ArrayShapeText(const ArrayRef& array, TextBuffer& out);

} // namespace kvb
