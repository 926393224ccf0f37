// The state of a For Each loop, which the frame keeps in the slot of the loop's hidden variable. Register code begins
// and goes on with the same state as the loop's nodes, so that either form may take the loop over from the other.
#pragma once

#include <cstddef>

namespace kvb {

class CodeUnit;
class KV_Value;

/// Begins a loop over `collection` in the state at `slot`, as the loop's head does once it has the collection's
/// value; false when that raised an error.
bool BeginEnumeration(CodeUnit& code, std::byte* slot, KV_Value& collection);
/// Ends the loop, as an Exit that leaves it does.
void EndEnumeration(std::byte* slot);
/// Puts the next element into `element`, an untyped variable's value, and answers true; or ends the loop, as its
/// head does when no element is left, and answers false.
bool NextOfEnumeration(std::byte* slot, KV_Value& element);

} // namespace kvb
