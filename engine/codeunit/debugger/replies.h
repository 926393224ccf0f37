// The texts that debugger replies and notifications are made of.
#pragma once

#include "engine/core/text.h"

namespace kvb {

class KV_CodeImp;

constexpr std::wstring_view kLineEnd = L"\r\n";
/// The most frames that a stack text lists unless a count is given.
constexpr int kDefaultStackLines = 100;

// A line "name=value". A line break in the value is written as \r\n.
void WriteReplyField(TextBuffer& out, std::wstring_view name, std::wstring_view value);
void WriteReplyField(TextBuffer& out, std::wstring_view name, int32_t value);

/// Cuts a value to 200 characters, and hides its control characters.
OwnedWString EscapeReplyValue(OwnedWString value);

/// The error report, as ten fields.
void WriteErrorFields(KV_CodeImp& code, TextBuffer& out);
/// A numbered line for each of the innermost `count` frames.
void WriteStackText(KV_CodeImp& code, TextBuffer& out, int count);

} // namespace kvb
