// The ANSI images in which strings and records travel to DLL functions.
#pragma once

#include "base/platform.h"

#include <memory>

namespace kvb {

class KV_Value;

/// Writes itself back into the value that it was made from when it dies; that value must live so long.
class KV_Ansivalue : Pinned {
public:
    virtual ~KV_Ansivalue() = default;
    /// The address of the byte string's BSTR, or of the record's data.
    virtual void* GetAnsiPtr() = 0;
};

/// With `keep`, an owner that is a reference is not written back.
std::unique_ptr<KV_Ansivalue> MakeAnsiString(KV_Value& owner, bool keep);
std::unique_ptr<KV_Ansivalue> MakeAnsiRecord(KV_Value& owner);

} // namespace kvb
