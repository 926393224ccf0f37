// Growing text: capacities double plus one, and a failed allocation keeps what was there.
#include "ide/editor/text/string_builder.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace kvb::ide {

namespace {

/// What an empty builder grows to first.
constexpr int kFirstCapacity = 126;
/// The longest number AddNumber pads to.
constexpr int kWidestPadding = 16;

} // namespace

WStringBuilder::WStringBuilder(WStringBuilder&& other) noexcept
    : text_(other.text_), length_(other.length_), capacity_(other.capacity_)
{
    // The buffer must have one owner: if `other` kept its pointer, both destructors would free it.
    other.Clear();
}

WStringBuilder& WStringBuilder::operator=(WStringBuilder&& other) noexcept
{
    if (this != &other) {
        // The old buffer is freed before its pointer is overwritten. The self check keeps this
        // from freeing the very text being moved.
        Free();
        text_ = other.text_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.Clear();
    }
    return *this;
}

void WStringBuilder::Clear()
{
    text_ = nullptr;
    length_ = capacity_ = 0;
}

void WStringBuilder::Free()
{
    WString::FreeBuffer(text_);
    Clear();
}

wchar_t* WStringBuilder::Detach()
{
    wchar_t* text = text_;
    Clear();
    return text;
}

WString WStringBuilder::TakeString()
{
    WString text;
    // A builder can hold a buffer while its length is 0, for example after Truncate(0). That
    // buffer is freed here, not handed over, so the returned holder stays without one.
    if (length_)
        text.Attach(Detach());
    else
        Free();
    return text;
}

/// Grows until the capacity exceeds `wanted`.
bool WStringBuilder::Reserve(int wanted)
{
    if (wanted < capacity_) return true;
    // An empty builder asked for 300 goes through 126 and 253 to 507. The wide type lets the
    // doubling pass the int range before the limit is checked.
    long long capacity = capacity_ ? capacity_ : kFirstCapacity;
    while (wanted >= capacity) capacity = 2 * capacity + 1;
    if (capacity > 0x3FFFFFFF) return false;
    // One unit beyond the capacity is for the terminator. A failed realloc leaves the old block
    // valid, so text_ changes only after the check.
    auto* grown = static_cast<wchar_t*>(std::realloc(text_, (capacity + 1) * sizeof(wchar_t)));
    if (!grown) return false;
    text_ = grown;
    capacity_ = static_cast<int>(capacity);
    return true;
}

void WStringBuilder::AddChar(wchar_t unit)
{
    // Grows when the buffer is full: an empty builder's capacity goes to 126 and then at once to 253.
    if (length_ == capacity_) {
        long long capacity = capacity_ ? capacity_ : kFirstCapacity;
        capacity = 2 * capacity + 1;
        auto* grown = static_cast<wchar_t*>(std::realloc(text_, (capacity + 1) * sizeof(wchar_t)));
        if (!grown) return;
        text_ = grown;
        capacity_ = static_cast<int>(capacity);
    }
    text_[length_++] = unit;
    text_[length_] = 0;
}

void WStringBuilder::AddText(const wchar_t* text, int count)
{
    count = TextLengthMax(text, count);
    if (count == 0) return;
    // The text may be this builder's own, which growing moves.
    const bool own = text_ && text >= text_ && text <= text_ + length_;
    const ptrdiff_t offset = own ? text - text_ : 0;
    if (!Reserve(length_ + count)) return;
    std::memmove(text_ + length_, own ? text_ + offset : text, count * sizeof(wchar_t));
    length_ += count;
    text_[length_] = 0;
}

void WStringBuilder::AddNumber(long value, int radix, int width)
{
    // The longest result is 32 binary digits and the terminator.
    wchar_t digits[40];
    _ltow(value, digits, radix);
    const int length = TextLength(digits);
    const int padded = width < 0 ? -width : width;
    const int wanted = padded > kWidestPadding ? kWidestPadding : padded;
    // 255 in radix 16 with width -4 has two digits, so two zeros go in first: "00ff".
    for (int pad = length; pad < wanted; ++pad) AddChar(width < 0 ? L'0' : L' ');
    AddText(digits, length);
}

void WStringBuilder::RemoveLast()
{
    // Takes off one unit; the buffer and its capacity stay for later additions.
    if (length_) text_[--length_] = 0;
}

void WStringBuilder::Truncate(int length)
{
    if (length >= 0 && length < length_) text_[length_ = length] = 0;
}

void WStringBuilder::ReplaceFirst(const wchar_t* from, const wchar_t* to)
{
    const int fromLength = TextLength(from);
    if (!text_ || fromLength == 0) return;
    const wchar_t* found = std::wcsstr(text_, from);
    if (!found) return;
    // The length if every step below succeeds. An append that runs out of memory empties
    // `replaced`, so a different length reveals the failure. Replacing "bc" by "X" in "abcabc"
    // gives 6 - 2 + 1 = 5 for "aXabc".
    const int length = length_ - fromLength + TextLength(to);
    WString replaced(text_, static_cast<int>(found - text_));
    replaced.Append(to);
    replaced.Append(found + fromLength);
    if (replaced.Length() != length) return; // out of memory: keep the text
    // The old text can go only now, because `found` points into it.
    Free();
    if (length) {
        text_ = replaced.Detach();
        length_ = capacity_ = length;
    }
}

} // namespace kvb::ide
