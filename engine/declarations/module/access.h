// The access word of a module-level declaration.
#pragma once

namespace kvb {

enum class Access { Private = -1, None, Public, Friend };

} // namespace kvb
