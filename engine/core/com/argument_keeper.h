// Keeps alive what the by-reference arguments of a late-bound call point into, after their values are popped.
#pragma once

#include "engine/core/values/storage.h"

#include <forward_list>

namespace kvb {

class ArgumentKeeper {
public:
    /// A reference to the same array through a slot that lives as long as the keeper. The array is not owned.
    ArrayRef& HoldArray(const ArrayRef& array) { return arrays_.emplace_front(array).array; }
    void HoldValue(SharedValueRef value) { values_.push_front(std::move(value)); }

private:
    struct ArgumentArrayHolder : Pinned {
        explicit ArgumentArrayHolder(const ArrayRef& source) : slot(source.Get()), array(source)
        {
            array.SetArrayPtr(&slot);
        }

        SAFEARRAY* slot;
        ArrayRef array;
    };

    std::forward_list<ArgumentArrayHolder> arrays_;
    std::forward_list<SharedValueRef> values_;
};

} // namespace kvb
