// Between the engine's values and VARIANTs.
#pragma once

#include "engine/core/variant/access.h"

namespace kvb {

class KV_Value;

/// By reference if there is a variable behind the value for a callee to change; otherwise a copy.
Variant ValueToVariant(KV_Value& value);
/// As ValueToVariant, for an operator or a copy that only reads the value: a String never given a text is read as an
/// empty text aside, where a reference to it would have given it one.
Variant OperandToVariant(KV_Value& value);

/// Stores the source into the value, which converts it.
void VariantToValue(const VARIANT& source, KV_Value& destination);
/// Stores the value into the VARIANT or through it.
void VariantAssignValue(VARIANT& target, KV_Value& value);

/// Pushes the value that a procedure receives for an argument from the host; a null one was omitted.
void ArgumentValueFromVariant(VARIANT* argument, CodeUnit& unit, TypeMask parameterType, bool allowByRef);

/// Replaces the record on top of the stack by its field. False after raising.
bool RecordFieldByName(const RecordRef& record, CodeUnit& unit, WideText name);

} // namespace kvb
