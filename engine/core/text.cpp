// Comparing, converting and composing text.
#include "engine/core/text.h"

#include "automation/strings.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/core/errors.h"

#include <algorithm>
#include <charconv>

namespace kvb {
namespace {

constexpr std::wstring_view kBlanks = L" \t";

std::wstring_view WithoutLeadingBlanks(std::wstring_view text)
{
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

void AppendDigits(TextBuffer& out, int64_t value, int radix, int width)
{
    char digits[65];
    const int count = std::to_chars(digits, std::end(digits), value, radix).ptr - digits;
    if (const int room = std::abs(width) - count; room > 0) out.AppendChar(width < 0 ? L'0' : L' ', room);
    wchar_t wide[std::size(digits)];
    out.Append({wide, std::copy_n(digits, count, wide)});
}

} // namespace

int CompareNoCase(std::wstring_view left, std::wstring_view right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i)
        if (const int difference = UpperCaseChar(left[i]) - UpperCaseChar(right[i])) return difference;
    return (left.size() > common) - (right.size() > common);
}

// Jenkins's one-at-a-time hash.
uint32_t HashName(std::wstring_view name)
{
    uint32_t hash = 0;
    for (const wchar_t unit : name) {
        hash += UpperCaseChar(unit);
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash ? hash : 1;
}

std::optional<bool> ParseBooleanWord(std::wstring_view word)
{
    for (const wchar_t* yes : {L"True", L"On", L"Yes", L"-1"})
        if (EqualsNoCase(word, yes)) return true;
    for (const wchar_t* no : {L"False", L"Off", L"No", L"0"})
        if (EqualsNoCase(word, no)) return false;
    return std::nullopt;
}

int32_t ToInt(std::wstring_view text)
{
    text = WithoutLeadingBlanks(text);
    const bool negative = text.starts_with(L'-');
    if (negative || text.starts_with(L'+')) text.remove_prefix(1);
    int64_t size = 0;
    for (; !text.empty() && text[0] >= L'0' && text[0] <= L'9' && size <= INT32_MAX; text.remove_prefix(1))
        size = size * 10 + (text[0] - L'0');
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -size : size, INT32_MIN, INT32_MAX));
}

std::wstring_view FirstWord(std::wstring_view text)
{
    text = WithoutLeadingBlanks(text);
    return text.substr(0, text.find_first_of(kBlanks));
}

void ReplaceAll(OwnedWString& text, std::wstring_view from, std::wstring_view to)
{
    if (from.empty()) return;
    OwnedWString replaced;
    size_t start = 0;
    for (size_t found; (found = text.find(from, start)) != text.npos; start = found + from.size())
        replaced.append(text, start, found - start).append(to);
    if (start > 0) text = std::move(replaced.append(text, start));
}

void CopyTo(std::wstring_view text, wchar_t* buffer, size_t capacity)
{
    if (capacity > 0) buffer[text.copy(buffer, capacity - 1)] = L'\0';
}

Bstr ToBstr(std::wstring_view text)
{
    Bstr copy(text);
    if (!copy) RaiseError(Error::OutOfMemory);
    return copy;
}

Bstr ToAnsiBstr(std::wstring_view text)
{
    Bstr bytes = text.empty() ? Bstr::FromBytes({}) : ToAnsi(text);
    if (!bytes) RaiseError(Error::OutOfMemory);
    return bytes;
}

std::string ToAnsiString(std::wstring_view text) { return std::string(ToAnsi(text).Bytes()); }

OwnedWString FromAnsi(std::string_view bytes) { return OwnedWString(ToWide(bytes).View()); }

TextBuffer& TextBuffer::AppendNumber(int32_t value, int radix, int width)
{
    AppendDigits(*this, radix == 10 ? int64_t{value} : int64_t{static_cast<uint32_t>(value)}, radix, width);
    return *this;
}

TextBuffer& TextBuffer::AppendDecimal(int64_t value)
{
    AppendDigits(*this, value, 10, 0);
    return *this;
}

} // namespace kvb
