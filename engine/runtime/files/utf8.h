// UTF-8, converted piece by piece.
#pragma once

#include <string>
#include <string_view>

namespace kvb {

/// Appends the UTF-16 form of `bytes`, skipping what is malformed. Answers how many bytes at the end were left alone
/// because their sequence is incomplete.
size_t DecodeUtf8Append(std::wstring& text, std::string_view bytes);

/// A high surrogate that ends `text` waits in `heldSurrogate` for the next call. A lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view text, wchar_t& heldSurrogate);

} // namespace kvb
