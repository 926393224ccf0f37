// Maps the short name of an enumeration member to the full name of its constant.
#pragma once

#include "engine/core/root.h"

#include <utility>

namespace kvb {

class KV_Term final : public KV_ {
public:
    KV_Term(OwnedWString shortName, OwnedWString fullName)
        : shortName_(std::move(shortName)), fullName_(std::move(fullName))
    {
    }

    WideText GetName() const override { return shortName_; }
    WideText GetFullName() const { return fullName_; }

private:
    OwnedWString shortName_;
    OwnedWString fullName_;
};

} // namespace kvb
