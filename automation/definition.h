// The method-definition text, in which a host describes the members of one of its objects.
#pragma once

#include "base/platform.h"

#include <deque>
#include <string>
#include <vector>

namespace kvb {

/// A compiled text, in the form that `CreateDispTypeInfo` takes. The methods point into the two stores.
struct Definition {
    std::wstring typeName;
    std::vector<METHODDATA> methods; ///< in the order of the host's function table
    std::deque<std::wstring> names;
    std::deque<std::vector<PARAMDATA>> parameterLists;
};

/// Compiles into `definition`. Shows the first error in a message box and answers false.
bool CompileDefinition(const wchar_t* text, bool isAnsi, Definition& definition);

} // namespace kvb
