// The identifier class of every code unit.
#include "ide/editor/text/char_class.h"

namespace kvb::ide {

namespace {

constexpr std::uint8_t kLetterClass = IdentCharClass::kLetter | IdentCharClass::kIdentifierChar;
constexpr std::uint8_t kDigitClass = IdentCharClass::kIdentifierChar | IdentCharClass::kDigit;
constexpr wchar_t kFirstNonAscii = 128;

constexpr std::uint8_t InitialClass(unsigned unit)
{
    if (unit >= kFirstNonAscii) return kLetterClass;
    if ((unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z')) return kLetterClass;
    if (unit >= L'0' && unit <= L'9') return kDigitClass;
    return unit == L'_' ? IdentCharClass::kIdentifierChar : 0;
}

constexpr IdentCharClass::Table InitialTable()
{
    IdentCharClass::Table table{};
    for (unsigned unit = 0; unit < 0x10000; ++unit) table.classes[unit] = InitialClass(unit);
    return table;
}

constexpr IdentCharClass::Table kInitial = InitialTable();

} // namespace

constinit IdentCharClass::Table IdentCharClass::table_ = InitialTable();

void IdentCharClass::Fill()
{
    table_ = kInitial;
    for (wchar_t unit = 1; unit < kFirstNonAscii; ++unit)
        if (!(table_.classes[unit] & kDigit) && unit != L'_')
            table_.classes[unit] = IsCharAlphaW(unit) ? kLetterClass : 0;
}

void IdentCharClass::Free() { table_ = kInitial; }

} // namespace kvb::ide
