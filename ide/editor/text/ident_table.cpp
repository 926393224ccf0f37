// Word tables: open addressing over the upper-case words, answering the spelling that was written first.
#include "ide/editor/text/ident_table.h"

#include "ide/editor/text/char_class.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>

namespace kvb::ide {

namespace {

/// Below this many words a table has four slots a word, above it two.
constexpr int kSparseLimitBits = 10;

std::uint32_t HashUnit(wchar_t unit, int index)
{
    const std::uint32_t low = unit & 31;
    return index % 2 ? low << 4 : low;
}

std::uint32_t HashWord(const wchar_t* word, int length)
{
    std::uint32_t hash = 0;
    for (int index = 0; index < length; ++index) hash += HashUnit(word[index], index);
    return hash;
}

} // namespace

std::uint32_t HashIdentifier(const wchar_t* text, int* length)
{
    int hashed = 0;
    std::uint32_t hash = 0;
    if (text && (text[0] == L'.' || IdentCharClass::IsIdentifierChar(text[0]))) {
        hash = HashUnit(text[0], 0);
        for (hashed = 1; IdentCharClass::IsIdentifierChar(text[hashed]); ++hashed)
            hash += HashUnit(text[hashed], hashed);
    }
    if (length) *length = hashed;
    return hash;
}

/// The hash sums small values, so that words alike (Name1, Name2...) have hashes alike: the length is mixed in and
/// the product's high bits chosen, which spreads such words over the whole table instead of one crowded stretch.
std::uint32_t IdentTable::FirstSlot(std::uint32_t hash, int length) const
{
    constexpr std::uint32_t kGoldenRatio = 0x9E3779B1u;
    constexpr int kLengthShift = 16;
    const std::uint32_t key = hash + (static_cast<std::uint32_t>(length) << kLengthShift);
    return bits_ ? (key * kGoldenRatio) >> (32 - bits_) : 0;
}

IdentTable::IdentTable(const wchar_t* text)
{
    WString spelled(text), upper(text);
    upper.ToUpper();
    const int length = spelled.Length();
    if (length == 0 || upper.Length() != length) return;

    for (const wchar_t* unit = spelled.Get(); *unit; ++unit) count_ += *unit == L' ';
    int k = 0;
    while ((1 << k) < count_) ++k;
    const int bits = k < kSparseLimitBits ? k + 2 : k + 1;
    const int slotCount = 1 << bits;
    slots_ = static_cast<const wchar_t**>(std::calloc(slotCount, sizeof *slots_));
    lengths_ = static_cast<int*>(std::calloc(slotCount, sizeof *lengths_));
    if (!slots_ || !lengths_) {
        Free();
        return;
    }
    bits_ = bits;
    mask_ = slotCount - 1;
    spelledText_ = spelled.Detach();
    upperText_ = upper.Detach();

    const wchar_t* word = upperText_;
    for (int index = 0; index < length; ++index) {
        if (spelledText_[index] != L' ') continue;
        spelledText_[index] = upperText_[index] = 0;
        const int wordLength = static_cast<int>(&upperText_[index] - word);
        if (wordLength) {
            std::uint32_t slot = FirstSlot(HashWord(word, wordLength), wordLength);
            bool duplicate = false;
            for (; lengths_[slot]; slot = (slot + 1) & mask_) {
                if (lengths_[slot] == wordLength && std::wmemcmp(slots_[slot], word, wordLength) == 0) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate) {
                slots_[slot] = word;
                lengths_[slot] = wordLength;
            }
        }
        word = &upperText_[index + 1];
    }
}

void IdentTable::Free()
{
    WString::FreeBuffer(spelledText_);
    WString::FreeBuffer(upperText_);
    std::free(slots_);
    std::free(lengths_);
    spelledText_ = upperText_ = nullptr;
    slots_ = nullptr;
    lengths_ = nullptr;
    count_ = bits_ = 0;
    mask_ = 0;
}

const wchar_t* IdentTable::Find(std::uint32_t hash, const wchar_t* upper, int length) const
{
    if (!slots_ || !upper || length <= 0) return nullptr;
    for (std::uint32_t slot = FirstSlot(hash, length); lengths_[slot]; slot = (slot + 1) & mask_) {
        if (lengths_[slot] == length && std::wmemcmp(slots_[slot], upper, length) == 0)
            return spelledText_ + (slots_[slot] - upperText_);
    }
    return nullptr;
}

const wchar_t* IdentTable::Lookup(const wchar_t* word) const
{
    if (!word || !slots_) return nullptr;
    WString upper(word);
    upper.ToUpper();
    int length = 0;
    const std::uint32_t hash = HashIdentifier(upper.Get(), &length);
    return Find(hash, upper.Get(), length);
}

void IdentTable::AppendWords(WStringBuilder& builder, const wchar_t* separator) const
{
    const wchar_t* word = spelledText_;
    for (int index = 0; word && index < count_; ++index) {
        const int length = TextLength(word);
        if (length) {
            builder.AddText(word, length);
            builder.Add(separator);
        }
        word += length + 1;
    }
}

// ---- type texts ----

namespace {

constexpr const wchar_t* kTypeTexts[] = {
    L" As Variant", L" As Object", L" As Boolean",  L" As Byte",   L" As Integer", L" As Long",    L" As Single",
    L" As Double",  L" As Date",   L" As Currency", L" As String", L" As Object",  L" As Variant",
};

struct DefStatement {
    const wchar_t* word;
    TypeCode type;
};

constexpr DefStatement kDefStatements[] = {
    {L"DefBool", TypeCode::kBoolean}, {L"DefByte", TypeCode::kByte},    {L"DefInt", TypeCode::kInteger},
    {L"DefLng", TypeCode::kLong},     {L"DefSng", TypeCode::kSingle},   {L"DefDbl", TypeCode::kDouble},
    {L"DefDate", TypeCode::kDate},    {L"DefCur", TypeCode::kCurrency}, {L"DefStr", TypeCode::kString},
    {L"DefObj", TypeCode::kObject},   {L"DefVar", TypeCode::kVariant},
};

struct Suffix {
    wchar_t character;
    const wchar_t* text;
};

constexpr Suffix kSuffixes[] = {
    {L'!', L" As Single"}, {L'#', L" As Double"},  {L'$', L" As String"},   {L'%', L" As Integer"},
    {L'&', L" As Long"},   {L'?', L" As PortInt"}, {L'@', L" As Currency"},
};

} // namespace

const wchar_t* TypeText(TypeCode code)
{
    const int index = static_cast<int>(code);
    return index >= 0 && index < static_cast<int>(std::size(kTypeTexts)) ? kTypeTexts[index] : kTypeTexts[0];
}

TypeCode DefStatementType(const wchar_t* word, int length)
{
    if (!word || length <= 0) return TypeCode::kDefault;
    for (const DefStatement& statement : kDefStatements)
        if (TextLength(statement.word) == length &&
            CompareStringOrdinal(word, length, statement.word, length, TRUE) == CSTR_EQUAL)
            return statement.type;
    return TypeCode::kDefault;
}

const wchar_t* SuffixTypeText(wchar_t suffix)
{
    for (const Suffix& known : kSuffixes)
        if (known.character == suffix) return known.text;
    return nullptr;
}

const wchar_t* TypeSuffixText(const DefaultTypes& defTypes, Dialect language, wchar_t first, wchar_t suffix)
{
    if (const wchar_t* text = SuffixTypeText(suffix)) return text;
    constexpr wchar_t kFirstNonAscii = 128;
    const wchar_t upper = first >= L'a' && first <= L'z' ? first - L'a' + L'A' : first;
    const std::uint16_t code = defTypes[first < kFirstNonAscii ? upper : 0];
    if (code) return TypeText(static_cast<TypeCode>(code));
    return TypeText(language == Dialect::kNet ? TypeCode::kNetDefault : TypeCode::kDefault);
}

} // namespace kvb::ide
