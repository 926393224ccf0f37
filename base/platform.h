// Windows and OLE Automation, as every file of the library sees them.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>

#include <cstddef>
#include <cstdint>

// Leftovers of 16-bit Windows that would rename members of ours.
#undef GetCurrentTime
#undef Yield

/// The linker's name for the first byte of the image that contains the code.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace kvb {

inline HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

/// The export `name` of a module as a pointer of type `Function`, or null.
template <class Function>
Function FindExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

/// Base of classes whose address is their identity.
class Pinned {
public:
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

protected:
    constexpr Pinned() = default;
    ~Pinned() = default;
};

} // namespace kvb
