// UTF-8, converted piece by piece.
#include "engine/runtime/files/utf8.h"

#include "base/platform.h"

#include <utility>

namespace kvb {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

/// 0 for a byte that cannot begin a sequence.
size_t SequenceLength(uint8_t lead)
{
    // Continuation bytes, 0x80 to 0xBF, and bytes from 0xF8 give 0.
    return lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
}

void AppendUtf16(std::wstring& text, char32_t point)
{
    if (point < kFirstSupplementary) {
        text += static_cast<wchar_t>(point);
    } else if (point <= kLastCodePoint) {
        text += static_cast<wchar_t>(HIGH_SURROGATE_START + ((point - kFirstSupplementary) >> 10));
        // Subtracting 0x10000 does not change the low ten bits, so `point` serves as it is:
        // U+1F600 gives D83D DE00. Points above the last one append nothing.
        text += static_cast<wchar_t>(LOW_SURROGATE_START + (point & 0x3FF));
    }
}

void AppendUtf8(std::string& bytes, char32_t point)
{
    static constexpr uint8_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    int following = point < 0x80 ? 0 : point < 0x800 ? 1 : point < kFirstSupplementary ? 2 : 3;
    // The lead byte takes the top bits and each following byte six more: U+20AC has two following
    // bytes and becomes E2 82 AC.
    bytes += static_cast<char>(kLeadBits[following] | point >> 6 * following);
    while (following-- > 0) bytes += static_cast<char>(0x80 | (point >> 6 * following & 0x3F));
}

} // namespace

size_t DecodeUtf8Append(std::wstring& text, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto lead = static_cast<uint8_t>(bytes.front());
        const size_t length = SequenceLength(lead);
        // The shift binds before the `&`, so a length of 3 keeps the low four bits of the lead
        // byte.
        char32_t point = length == 1 ? lead : lead & 0x7F >> length;
        size_t taken = 1;
        for (; taken < length; ++taken) {
            // `bytes` begins at this lead byte, so `taken` is exactly the number of bytes left
            // over.
            if (taken == bytes.size()) return taken;
            if ((bytes[taken] & 0xC0) != 0x80) break;
            point = point << 6 | (bytes[taken] & 0x3F);
        }
        // A broken sequence is dropped up to the offending byte, which is then read as a possible
        // lead. A length of 0 never equals `taken`, so such a byte is skipped alone.
        if (taken == length) AppendUtf16(text, point);
        bytes.remove_prefix(taken);
    }
    return 0;
}

std::string EncodeUtf8(std::wstring_view text, wchar_t& heldSurrogate)
{
    std::string bytes;
    for (const wchar_t unit : text) {
        // Taking the held surrogate out first means that it is paired or replaced exactly once; 0
        // stands for none.
        const wchar_t high = std::exchange(heldSurrogate, 0);
        if (high && IS_LOW_SURROGATE(unit)) {
            AppendUtf8(bytes,
                       kFirstSupplementary + ((high - HIGH_SURROGATE_START) << 10) + (unit - LOW_SURROGATE_START));
            continue;
        }
        if (high) AppendUtf8(bytes, kReplacementCharacter);
        if (IS_HIGH_SURROGATE(unit))
            heldSurrogate = unit;
        else
            AppendUtf8(bytes, IS_LOW_SURROGATE(unit) ? kReplacementCharacter : unit);
    }
    return bytes;
}

} // namespace kvb
