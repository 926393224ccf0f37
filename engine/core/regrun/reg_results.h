// The String results that calls from register code hand back to the caller's registers.
#pragma once

namespace kvb {

class KV_Value;

/// Moves the text of the String value `result`, which the call ends with, into the four bytes at `handed` as a
/// BSTR, which the caller's TakeText then owns; the value is left without a text.
void TakeTextResult(KV_Value& result, void* handed);

} // namespace kvb
