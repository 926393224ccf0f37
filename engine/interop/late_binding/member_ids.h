// Member ids with a meaning of their own.
#pragma once

#include "base/platform.h"

namespace kvb {

/// No member was named: reading gives the object, and any other use goes to its default member.
constexpr DISPID kObjectItself = -2;

/// The one member of a delegate.
constexpr DISPID kDelegateInvoke = 0x10000;

/// The default member of an object that has none with the id DISPID_VALUE.
constexpr const wchar_t* kDefaultPropertyName = L"_DefaultProperty_";

} // namespace kvb
