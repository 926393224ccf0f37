// Texts in global memory blocks, as the clipboard and OLE data objects carry them, and ANSI copies of texts.
#pragma once

#include "base/platform.h"

#include <memory>

namespace kvb::ide {

class WString;

inline const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

/// A zero-terminated copy in the thread's ANSI code page, its length in bytes in `ansiLength`; null when memory
/// runs out.
std::unique_ptr<char[]> ToAnsiText(const wchar_t* text, int length, int* ansiLength = nullptr);

/// A new block of the given GlobalAlloc flags holding the text and its zero, as UTF-16 or ANSI; null when it
/// cannot be had.
HGLOBAL MakeGlobalText(const wchar_t* text, int length, bool ansi, UINT flags);

/// The text in a block, read up to its zero but never past the block's end. False when it cannot be read.
bool ReadGlobalText(HGLOBAL block, bool ansi, WString& text);

} // namespace kvb::ide
