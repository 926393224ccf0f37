// The enumerators behind For Each.
#pragma once

#include "base/com_ptr.h"

struct _Box;

namespace kvb {

class ArrayRef;

/// Hands out the elements of a .NET collection as boxes; null when the box is no collection.
ComPtr<IEnumVARIANT> CreateBoxEnumVariant(_Box* collection);

/// Without `copy`, the array must outlive the enumerator.
ComPtr<IEnumVARIANT> ArrayForEachEnumerator(const ArrayRef& array, bool copy);

/// Replaces `element` by the next one; false at the end, and for a null enumerator.
bool EnumNextVariant(IEnumVARIANT* enumerator, VARIANT& element);

} // namespace kvb
