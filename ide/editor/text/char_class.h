// What each UTF-16 code unit may be inside an identifier: one table lookup per question.
#pragma once

#include "base/platform.h"

#include <cstdint>

namespace kvb::ide {

/// The identifier class of every code unit. Filled once when the library attaches; every code unit from 128 up counts
/// as a letter, so that names in any script are identifiers.
class IdentCharClass {
public:
    /// May start an identifier.
    static constexpr std::uint8_t kLetter = 1;
    /// May stand inside an identifier.
    static constexpr std::uint8_t kIdentifierChar = 2;
    static constexpr std::uint8_t kDigit = 4;

    /// Asks the system which ASCII characters are letters. Before it runs, the ASCII letters of the C locale count.
    static void Fill();
    /// Forgets what Fill learnt; the table keeps answering as before Fill.
    static void Free();

    static std::uint8_t Of(wchar_t unit) { return table_.classes[static_cast<std::uint16_t>(unit)]; }
    static bool IsLetter(wchar_t unit) { return Of(unit) & kLetter; }
    static bool IsIdentifierChar(wchar_t unit) { return Of(unit) & kIdentifierChar; }
    static bool IsDigit(wchar_t unit) { return Of(unit) & kDigit; }

    struct Table {
        std::uint8_t classes[0x10000];
    };

private:
    static Table table_;
};

} // namespace kvb::ide
