// Values from text: `Val`, and the fields of `Input #`. Both read the same in every locale.
#pragma once

#include "engine/core/variant/access.h"

namespace kvb {

class KV_Stream;

/// The number that the text begins with, or zero.
double ValText(const VARIANT& source, CodeUnit& unit);

/// Reads one field for a variable of `type`, or the rest of the line for no type. An empty one gives Empty.
void InputFieldToVariant(VARIANT& target, KV_Stream& stream, TypeMask type, CodeUnit& unit);

} // namespace kvb
