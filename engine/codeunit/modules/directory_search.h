// The state behind the Dir built-in.
#pragma once

#include "engine/core/text.h"

namespace kvb {

class DirectorySearch : Pinned {
public:
    ~DirectorySearch() { End(); }

    /// With a pattern, begins a search; without, goes on with it. Empty when nothing more matches.
    OwnedWString Dir(const wchar_t* pattern, DWORD attributes);
    void End();

private:
    bool Accepts(const WIN32_FIND_DATAW& entry) const;

    HANDLE search_ = INVALID_HANDLE_VALUE;
    DWORD attributes_ = 0;
};

} // namespace kvb
