// Making, joining, comparing and converting strings.
#include "engine/core/variant/strings.h"

#include "automation/strings.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/files/utf8.h"

#include <algorithm>

namespace kvb {
namespace {

/// Longer ones would overflow the size calculations of some allocators.
constexpr size_t kMaxStringBytes = 0x7FFFFFF0;
constexpr int32_t kStrConvBits = 0x1FFF;

Bstr Allocated(BSTR text) { return text ? Bstr::Adopt(text) : Failure<Bstr>(Error::OutOfMemory); }

Bstr BytesToWide(std::string_view bytes)
{
    Bstr text = AllocBstrLen(bytes.size());
    if (text) std::ranges::transform(bytes, text.Get(), [](char byte) { return static_cast<unsigned char>(byte); });
    return text;
}

Bstr WideToBytesLow(std::wstring_view text)
{
    Bstr bytes = AllocAnsiBstrLen(text.size());
    if (bytes)
        std::ranges::transform(text, reinterpret_cast<char*>(bytes.Get()), [](wchar_t unit) { return char(unit); });
    return bytes;
}

DWORD MappingOf(Flags<StrConv> conversion)
{
    constexpr std::pair<StrConv, DWORD> kMappings[] = {
        {StrConv::UpperCase, LCMAP_UPPERCASE}, {StrConv::LowerCase, LCMAP_LOWERCASE},
        {StrConv::Wide, LCMAP_FULLWIDTH},      {StrConv::Narrow, LCMAP_HALFWIDTH},
        {StrConv::Katakana, LCMAP_KATAKANA},   {StrConv::Hiragana, LCMAP_HIRAGANA},
    };
    DWORD mapping = 0;
    for (const auto& [flag, bits] : kMappings)
        if (conversion.Has(flag)) mapping |= bits;
    return mapping;
}

Bstr Decode(Bstr text, Flags<StrConv> conversion)
{
    if (conversion.Has(StrConv::BytePerChar) && conversion.Has(StrConv::FromAnsi | StrConv::FromUtf8))
        text = WideToBytesLow(text.View());
    else if (conversion.Has(StrConv::PackedBytes))
        text = BytesToWide(text.Bytes());

    if (conversion.Has(StrConv::FromUtf8)) {
        OwnedWString decoded;
        DecodeUtf8Append(decoded, text.Bytes());
        return ToBstr(decoded);
    }
    return conversion.Has(StrConv::FromAnsi) ? BstrFromAnsiBstr(text.Get()) : std::move(text);
}

Bstr Encode(Bstr text, Flags<StrConv> conversion)
{
    if (conversion.Has(StrConv::ToUtf8)) {
        wchar_t heldSurrogate = 0;
        text = BstrFromBytes(EncodeUtf8(text.View(), heldSurrogate));
    } else if (conversion.Has(StrConv::ToAnsi)) {
        text = AnsiBstrFromBstr(text.Get());
    }

    if (conversion.Has(StrConv::BytePerChar) && conversion.Has(StrConv::ToAnsi | StrConv::ToUtf8))
        return BytesToWide(text.Bytes());
    return conversion.Has(StrConv::PackedBytes) ? WideToBytesLow(text.View()) : std::move(text);
}

} // namespace

Bstr AllocBstrLen(size_t length)
{
    return Allocated(length <= kMaxStringBytes / sizeof(wchar_t) ? SysAllocStringLen(nullptr, length) : nullptr);
}

Bstr AllocAnsiBstrLen(size_t byteCount)
{
    return Allocated(byteCount <= kMaxStringBytes ? SysAllocStringByteLen(nullptr, byteCount) : nullptr);
}

Bstr BstrFromBytes(std::string_view bytes) { return Allocated(SysAllocStringByteLen(bytes.data(), bytes.size())); }

Bstr BstrFromAnsiText(std::string_view bytes)
{
    return bytes.empty() ? BstrFromBytes({}) : Allocated(ToWide(bytes).Detach());
}

Bstr JoinBytes(std::string_view left, std::string_view right, size_t spare)
{
    const uint64_t size = uint64_t{left.size()} + right.size() + spare;
    Bstr joined = AllocAnsiBstrLen(std::min<uint64_t>(size, SIZE_MAX));
    if (auto* bytes = reinterpret_cast<char*>(joined.Get()))
        right.copy(bytes + left.copy(bytes, left.npos), right.npos);
    return joined;
}

Bstr BstrConcat(Bstr left, Bstr right)
{
    if (left.IsEmpty()) return right;
    if (right.IsEmpty()) return left;
    return JoinBytes(left.Bytes(), right.Bytes());
}

// A long string is reallocated, which the heap can often do without moving it.
void AppendToBstr(BSTR& text, std::string_view tail)
{
    constexpr size_t kLongString = 1024;
    const std::string_view head = BstrBytes(text);
    const bool overlaps = tail.data() >= head.data() && tail.data() <= head.data() + head.size();
    const size_t size = head.size() + tail.size();
    if (head.size() < kLongString || overlaps || size % sizeof(wchar_t) != 0 || size > INT32_MAX) {
        if (Bstr joined = JoinBytes(head, tail)) ReplaceBstr(text, std::move(joined));
        return;
    }
    if (!SysReAllocStringLen(&text, text, size / sizeof(wchar_t))) return RaiseError(Error::OutOfMemory);
    tail.copy(reinterpret_cast<char*>(text) + head.size(), tail.size());
}

void BstrOverwrite(BSTR text, size_t start, std::wstring_view source)
{
    const size_t length = SysStringLen(text);
    if (start < length) std::wmemmove(text + start, source.data(), std::min(length - start, source.size()));
}

int BstrCompare(std::wstring_view left, std::wstring_view right, bool ignoreCase)
{
    if (!ignoreCase || left.empty() || right.empty()) return left.compare(right);
    const int order =
        CompareStringW(OA_NlsGetThreadLocale(), NORM_IGNORECASE, left.data(), left.size(), right.data(), right.size());
    return order ? order - CSTR_EQUAL : 0;
}

bool StringOpKernel(DyadicOp op, std::wstring_view left, std::wstring_view right, CodeUnit& unit, bool folding)
{
    const bool ignoreCase = unit.ComparesText(folding);
    if (IsComparison(op)) return Compare(op, BstrCompare(left, right, ignoreCase), 0);
    if (op != KV_OPNUM_LIKE) return false;
    if (!ignoreCase) return LikeMatch(left, right);
    return LikeMatch(LCMapBstr(left, LCMAP_UPPERCASE).View(), LCMapBstr(right, LCMAP_UPPERCASE).View());
}

std::optional<bool> TryLike(std::wstring_view text, std::wstring_view pattern, CodeUnit& unit)
{
    if (!unit.ComparesText(false)) return TryLikeMatch(text, pattern);
    return TryLikeMatch(LCMapBstr(text, LCMAP_UPPERCASE).View(), LCMapBstr(pattern, LCMAP_UPPERCASE).View());
}

Bstr StrConvText(Bstr text, Flags<StrConv> conversion)
{
    if (text.IsEmpty()) return text;
    if ((conversion.Bits() & ~kStrConvBits) || conversion.HasAll(StrConv::UpperCase | StrConv::LowerCase)) {
        RaiseError(Error::InvalidArgument);
        return text;
    }
    Bstr converted = Decode(DupBstr(text.Get()), conversion);
    if (const DWORD mapping = MappingOf(conversion); mapping && converted.Length() > 0) {
        converted = LCMapBstr(converted.View(), mapping);
        if (!converted) {
            RaiseError(Error::InvalidArgument);
            return text;
        }
    }
    return Encode(std::move(converted), conversion);
}

Bstr LCMapBstr(std::wstring_view text, DWORD mapping)
{
    // Without linguistic casing every locale maps the ASCII letters alike, and nothing else in ASCII, so such text
    // needs no trip through the locale's tables.
    const bool plainCase = mapping == LCMAP_UPPERCASE || mapping == LCMAP_LOWERCASE;
    if (plainCase && !text.empty() && IsAsciiText(text)) {
        Bstr mapped = AllocBstrLen(text.size());
        if (!mapped) return {};
        wchar_t* out = mapped.Get();
        for (const wchar_t c : text) *out++ = AsciiCase(c, mapping == LCMAP_UPPERCASE);
        return mapped;
    }
    const LCID locale = OA_NlsGetThreadLocale();
    const int length = LCMapStringW(locale, mapping, text.data(), text.size(), nullptr, 0);
    if (length == 0) return {};
    Bstr mapped = AllocBstrLen(length);
    if (mapped && !LCMapStringW(locale, mapping, text.data(), text.size(), mapped.Get(), length)) return {};
    return mapped;
}

} // namespace kvb
