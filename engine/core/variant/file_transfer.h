// The encodings of `Get #` and `Put #`, a file format. All answer false when the transfer has failed.
#pragma once

#include "engine/core/arrays/array_ref.h"

namespace kvb {

/// ANSI bytes, after a 16-bit length unless the string stands alone in a Binary file.
bool StringGetPut(KV_Stream& stream, Transfer direction, BSTR& text);
/// ANSI bytes, one for each character.
bool FixedStringGetPut(KV_Stream& stream, Transfer direction, std::span<wchar_t> text);
/// The 16-bit VARTYPE, then the value.
bool VariantStreamIO(VARIANT& variant, KV_Stream& stream, Transfer direction);
/// The elements, after the bounds of a dynamic array unless that stands alone in a Binary file.
bool ArrayGetPut(const ArrayRef& array, KV_Stream& stream, Transfer direction);

} // namespace kvb
