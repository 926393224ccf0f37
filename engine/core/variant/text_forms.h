// The texts of a value: for conversion, for the debugger, for `Print #` and for `Write #`.
#pragma once

#include "engine/core/variant/access.h"

namespace kvb {

class DumpWriter;
enum class TextMode;

/// What `CStr` answers.
Bstr VariantToBSTR(const VARIANT& source, TextMode mode);
OwnedWString VariantToOwnedWString(const VARIANT& source, TextMode mode);
/// The same, but a string that the VARIANT owns is handed over.
Bstr VariantDetachString(VARIANT& source, TextMode mode);
/// Zero for an empty text.
wchar_t VariantFirstChar(const VARIANT& source);
/// Of the text; for a record, its size.
int32_t VariantLen(const VARIANT& source, bool inBytes);

// The modes of `VariantPrintText`. A negative one is the `Write #` form for people: it spells out control characters
// and cuts strings after about that many characters.
constexpr int kPrintForm = 0;
constexpr int kWriteForm = 1;
constexpr int kDumpForm = -60;

void VariantPrintText(const VARIANT& source, TextBuffer& out, int mode);
void VariantDisplayText(const VARIANT& source, TextBuffer& out);
/// Appends an expression that evaluates to the text; in the `Print #` form, the text itself.
void RenderStringLiteral(TextBuffer& out, std::wstring_view text, int mode = kWriteForm);

void VariantDumpFields(const VARIANT& source, DumpWriter& writer);

} // namespace kvb
