// The process's code units, and what exists only while there are any.
#pragma once

#include "base/com_ptr.h"
#include "base/function_ref.h"
#include "engine/codeunit/features.h"

namespace kvb {

class KV_Code;

class UnitList {
public:
    /// Counts a code unit that is being made. The first one starts the process up. Answers the features' defaults.
    static IniFeatures AddUser();
    static void RemoveUser();

    /// From then on the code unit can be found, and the polling timer flags it.
    static void Link(KV_Code& unit);
    static void Unlink(KV_Code& unit);
    /// Never one whose last reference has gone.
    static ComPtr<KV_Code> Find(FunctionRef<bool(const KV_Code&)> matches);
};

} // namespace kvb
