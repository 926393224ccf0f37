// The exported string conversions, with owned results.
#pragma once

#include "base/bstr.h"

#include <korvane/automation.h>

namespace kvb {

/// The locale of every automation call, and of texts that must read the same everywhere.
inline constexpr LCID kEnglishLocale = 1033;

/// ANSI text of the thread's code page as UTF-16; null on failure.
inline Bstr ToWide(std::string_view text) { return Bstr::Adopt(OA_OLESTRFromStringLenA(text.data(), text.size())); }
inline Bstr ToWide(const char* text) { return Bstr::Adopt(OA_OLESTRFromStringA(text)); }

/// UTF-16 text as an ANSI BSTR; null on failure.
inline Bstr ToAnsi(std::wstring_view text) { return Bstr::Adopt(OA_AsciiFromStringLenW(text.data(), text.size())); }
inline Bstr ToAnsi(const wchar_t* text) { return Bstr::Adopt(OA_AsciiFromStringW(text)); }

/// For the A form of an export that tells a null text from an empty one.
inline Bstr ToWideOrNull(const char* text) { return text ? ToWide(text) : Bstr(); }

} // namespace kvb
