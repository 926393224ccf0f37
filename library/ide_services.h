// What the development environment uses of the engine beyond include/korvane/: a few text helpers of the
// automation layer and the lookup of registered type libraries. Everything else it reaches as a host does.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

// Text helpers. A null text is the empty text in each.

/// Copies the text and its terminator; the caller sizes the buffer. Answers the destination.
wchar_t* CopyStringW(wchar_t* destination, const wchar_t* text);
/// Copies at most size - 1 units and a terminator; a size of 1 holds just the terminator, and a size of 0 (no room
/// at all) is left untouched. Answers the buffer.
wchar_t* CopyStringBoundedW(wchar_t* buffer, const wchar_t* text, int size);
char* CopyStringBoundedA(char* buffer, const char* text, int size);
/// The system's linguistic comparison; 0 when equal, case counting.
int CompareStringsW(const wchar_t* left, const wchar_t* right);
/// The same without regard to case.
int CompareStringsNoCaseW(const wchar_t* left, const wchar_t* right);

/// Loads a registered type library: S_OK with one reference in `found`, or a failure (E_FAIL when nothing could be
/// loaded) that leaves `found` null. Another version or the neutral locale stands in for the one asked for. The
/// library's own type library is answered without looking at the registry.
HRESULT LoadTypeLibFromRegistry(REFGUID library, WORD major, WORD minor, LCID locale, ITypeLib** found);

} // namespace kvb::ide
