// BSTRs and plain texts that may be null, and their conversion between ANSI, UTF-16 and UTF-8.
#include "automation/strings.h"

#include "base/boundary.h"

#include <algorithm>
#include <string>

namespace kvb {
namespace {

// Wraps the BSTR allocator and converts text between the thread's ANSI code page, UTF-16 and
// UTF-8. An ANSI string travels in a BSTR too, holding one-byte characters, so its length is
// counted in bytes. The exports hand out strings the caller must free, and several share one path:
// a reallocation builds the new string first and then swaps it in through ReplaceString.
// Conversions of a given length measure, allocate and convert in turn.
constexpr UINT kMaxUnits = 0x7FFFFFF0;
// Equals twice kMaxUnits, so a permitted number of UTF-16 units still fits 32 bits once doubled
// into bytes.
constexpr UINT kMaxBytes = 0xFFFFFFE0;

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }
const char* OrEmpty(const char* text) { return text ? text : ""; }

// Takes ownership of the new string before any test, so it is released even when there is no
// variable to put it in. When the allocation failed, the variable keeps its old string. The old
// string is freed last, which lets the new text be copied from it.
bool ReplaceString(BSTR* variable, BSTR owned)
{
    Bstr replacement = Bstr::Adopt(owned);
    if (!variable || !replacement) return false;
    SysFreeString(std::exchange(*variable, replacement.Detach()));
    return true;
}

// Writes one code point as a lead byte and up to three following bytes of six bits each. U+20AC
// has two following bytes: 0xE0 | 0x2 gives E2, then 0x80 | 0x02 gives 82 and 0x80 | 0x2C gives
// AC.
void AppendUtf8(std::string& bytes, char32_t point)
{
    constexpr unsigned char kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
    int following = point < 0x80 ? 0 : point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
    bytes += static_cast<char>(kLeadBits[following] | point >> 6 * following);
    while (following-- > 0) bytes += static_cast<char>(0x80 | (point >> 6 * following & 0x3F));
}

// Holds a high surrogate in pending until the next unit shows whether it has a partner, so a pair
// may be split between two calls. D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
void AppendUtf8(std::string& bytes, std::wstring_view text, wchar_t& pending)
{
    constexpr char32_t kReplacementCharacter = 0xFFFD;
    for (const wchar_t unit : text) {
        const wchar_t high = std::exchange(pending, 0);
        if (high && IS_LOW_SURROGATE(unit)) {
            AppendUtf8(bytes, 0x10000 + ((high & 0x3FF) << 10) + (unit & 0x3FF));
            continue;
        }
        // The held surrogate had no partner and becomes U+FFFD; the current unit still has to be
        // handled below.
        if (high) AppendUtf8(bytes, kReplacementCharacter);
        if (IS_HIGH_SURROGATE(unit))
            pending = unit;
        else
            AppendUtf8(bytes, unit);
    }
}

} // namespace

KVB_API(BSTR) OA_SysAllocNullString() { return SysAllocStringLen(L"", 0); }

KVB_API(BSTR) OA_SysAllocString(LPCWSTR text) { return SysAllocString(OrEmpty(text)); }

KVB_API(BSTR) OA_SysAllocStringA(LPCSTR text) { return Bstr::FromBytes(OrEmpty(text)).Detach(); }

KVB_API(BSTR) OA_SysAllocStringLen(LPCWSTR text, UINT length)
{
    return length > kMaxUnits ? nullptr : SysAllocStringLen(text, length);
}

KVB_API(BSTR) OA_SysAllocStringLenA(LPCSTR text, UINT length)
{
    return length > kMaxBytes ? nullptr : SysAllocStringByteLen(text, length);
}

KVB_API(BOOL) OA_SysReAllocString(BSTR* string, LPCWSTR text) { return ReplaceString(string, OA_SysAllocString(text)); }

KVB_API(BOOL) OA_SysReAllocStringA(BSTR* string, LPCSTR text)
{
    return ReplaceString(string, OA_SysAllocStringA(text));
}

// The length is tested first, so a refused call leaves the old string in place.
KVB_API(BOOL) OA_SysReAllocStringLen(BSTR* string, LPCWSTR text, UINT length)
{
    return string && length <= kMaxUnits && SysReAllocStringLen(string, text, length);
}

KVB_API(BOOL) OA_SysReAllocStringLenA(BSTR* string, LPCSTR text, UINT length)
{
    return ReplaceString(string, OA_SysAllocStringLenA(text, length));
}

// The variable is cleared as its string is freed, so freeing it a second time does nothing.
KVB_API(void) OA_SysFreeString(BSTR* string)
{
    if (string) SysFreeString(std::exchange(*string, nullptr));
}

KVB_API(void) OA_SysFreeStringA(BSTR* string) { OA_SysFreeString(string); }

KVB_API(UINT) OA_SysStringLen(BSTR string) { return SysStringLen(string); }

KVB_API(UINT) OA_SysStringLenA(BSTR string) { return SysStringByteLen(string); }

KVB_API(BSTR) OA_SysDupString(BSTR string) { return Bstr::Copy(string).Detach(); }

KVB_API(BSTR) OA_SysDupStringA(BSTR string) { return OA_SysDupString(string); }

// Gives the difference of the first unequal units, or of the lengths when one string begins with
// the other: "ab" against "abcd" gives -2.
KVB_API(int) OA_SysCmp(BSTR left, BSTR right)
{
    const std::wstring_view a = BstrView(left), b = BstrView(right);
    const auto [inA, inB] = std::ranges::mismatch(a, b);
    return inA != a.end() && inB != b.end() ? *inA - *inB : static_cast<int>(a.size() - b.size());
}

KVB_API(BSTR) OA_OLESTRFromStringLenA(LPCSTR text, UINT length)
{
    // Handled apart because the conversion returns 0 for an empty input, which below counts as
    // failure.
    if (!text || length == 0) return OA_SysAllocNullString();
    // A length above INT_MAX would turn negative as an int, and -1 would mean text that ends at a
    // zero.
    const int units = length > INT_MAX ? 0 : MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, nullptr, 0);
    // Without a source text the allocator only reserves the units and a terminator; the second
    // conversion fills them.
    BSTR wide = units == 0 ? nullptr : OA_SysAllocStringLen(nullptr, units);
    if (wide) MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, wide, units);
    return wide;
}

KVB_API(BSTR) OA_OLESTRFromStringA(LPCSTR text) { return ToWide(std::string_view(OrEmpty(text))).Detach(); }

KVB_API(BSTR) OA_OLESTRFromBSTRA(BSTR string) { return string ? ToWide(BstrBytes(string)).Detach() : nullptr; }

KVB_API(BSTR) OA_AsciiFromStringLenW(LPCWSTR text, UINT length)
{
    if (!text || length == 0) return OA_SysAllocNullString();
    // Runs twice: with size 0 it only returns the bytes needed, then it writes them into the BSTR,
    // whose storage serves as a char buffer.
    const auto convert = [&](BSTR target, int size) {
        return WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, reinterpret_cast<char*>(target), size, nullptr,
                                   nullptr);
    };
    const int bytes = length > INT_MAX ? 0 : convert(nullptr, 0);
    BSTR ansi = bytes == 0 ? nullptr : OA_SysAllocStringLenA(nullptr, bytes);
    if (ansi) convert(ansi, bytes);
    return ansi;
}

KVB_API(BSTR) OA_AsciiFromStringW(LPCWSTR text) { return ToAnsi(std::wstring_view(OrEmpty(text))).Detach(); }

KVB_API(BSTR) OA_AsciiFromBSTRW(BSTR string) { return string ? ToAnsi(BstrView(string)).Detach() : nullptr; }

// Consumes its argument: the temporary owner frees it once the conversion is done, even if that
// failed, so the caller must not use it again.
KVB_API(BSTR) OA_2BSTRA(BSTR string) { return OA_AsciiFromBSTRW(Bstr::Adopt(string).Get()); }

KVB_API(BSTR) OA_2BSTRW(BSTR string) { return OA_OLESTRFromBSTRA(Bstr::Adopt(string).Get()); }

// Null text is copied as an empty string. No size is passed, so the buffer must have room for the
// converted bytes and their terminator.
KVB_API(BOOL) OA_AsciiFromWide(LPSTR buffer, LPCWSTR text)
{
    const Bstr ansi = ToAnsi(text);
    return buffer && ansi && strcpy(buffer, ansi.Bytes().data());
}

KVB_API(BOOL) OA_WideFromAscii(LPWSTR buffer, LPCSTR text)
{
    const Bstr wide = ToWide(text);
    return wide && OA_StrCpy(buffer, wide.Text());
}

// Encodes from the unit at start. A start at or past the end adds nothing and leaves pending as it
// was. To encode a text in pieces, the caller passes the same pending each time, zero at first.
KVB_API(BSTR) OA_UTF8Encode(BSTR text, BOOL withByteOrderMark, UINT start, WCHAR* pending)
{
    return Boundary(nullptr, [&] {
        std::string bytes = withByteOrderMark ? "\xEF\xBB\xBF" : "";
        const std::wstring_view units = BstrView(text);
        wchar_t notCarried = 0;
        if (start < units.size()) AppendUtf8(bytes, units.substr(start), pending ? *pending : notCarried);
        return Bstr::FromBytes(bytes).Detach();
    });
}

KVB_API(LPWSTR) OA_StrCat(LPWSTR target, LPCWSTR source) { return target ? wcscat(target, OrEmpty(source)) : nullptr; }

KVB_API(LPWSTR) OA_StrCpy(LPWSTR target, LPCWSTR source) { return target ? wcscpy(target, OrEmpty(source)) : nullptr; }

KVB_API(int) OA_StrLen(LPCWSTR text) { return wcslen(OrEmpty(text)); }

// The loop needs to test only the left text for its end, since a right text that ends sooner
// already differs there. The cast can turn the sign: 0xFF41 against 0x0041 gives -256.
KVB_API(int) OA_StrCmp(LPCWSTR left, LPCWSTR right)
{
    const wchar_t *a = OrEmpty(left), *b = OrEmpty(right);
    while (*a && *a == *b) ++a, ++b;
    return static_cast<short>(*a - *b); // callers rely on the 16-bit difference
}

KVB_API(int) OA_StrCmpi(LPCWSTR left, LPCWSTR right) { return lstrcmpiW(OrEmpty(left), OrEmpty(right)); }

} // namespace kvb
