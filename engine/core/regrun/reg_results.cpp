// The String results that calls from register code hand back (see reg_results.h).
#include "engine/core/regrun/reg_results.h"

#include "engine/core/values/value.h"

#include <cstring>
#include <utility>

namespace kvb {

void TakeTextResult(KV_Value& result, void* handed)
{
    // The slot of a String variable is cut to the length of its text first.
    BSTR* slot = result.GetTextSlot();
    BSTR text = slot ? std::exchange(*slot, nullptr) : nullptr;
    std::memcpy(handed, &text, sizeof text);
}

} // namespace kvb
