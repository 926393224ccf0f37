// The engine's own formatter, for systems whose OLE Automation library has none.
//
// A format has up to four sections separated by semicolons. Whatever answers an optional answers nothing for a
// malformed format; nothing here raises an error.
#pragma once

#include "base/platform.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kvb {

enum class FormatKind { Undecided, Number, Date, String };

struct FormatSection {
    std::wstring_view text;
    bool twelveHourClock = false;
};

struct FormatSections {
    FormatKind kind = FormatKind::Undecided;
    std::array<FormatSection, 4> sections;
    size_t count = 0;
};

/// What a string section does with the characters of a text.
struct StringLayout {
    size_t placeholders = 0;
    bool leftToRight = false;
    /// For `LCMapStringW`, or 0.
    DWORD caseMapping = 0;
};

StringLayout ScanStringLayout(std::wstring_view section);

/// Takes the first section off `format`, up to its semicolon, and decides `kind` if that is still open.
std::optional<FormatSection> ScanFormatSection(std::wstring_view& format, FormatKind& kind);
/// The sections lend their text from `format`; the kind is never `Undecided`.
std::optional<FormatSections> ScanFormat(std::wstring_view format);

/// Format a value, or Null for an empty optional, by the section that is meant for it. A number that was given as
/// plain decimal `text` shows the digits of that text where a Double would keep fewer.
std::optional<std::wstring> FormatNumber(const FormatSections& format, std::optional<double> number, LCID locale,
                                         std::wstring_view text = {});
std::wstring FormatString(const FormatSections& format, std::wstring_view text, LCID locale);

/// Shows a minus sign in front of a negative number.
std::optional<std::wstring> FormatNumberSection(std::wstring_view section, double number, LCID locale,
                                                std::wstring_view given = {});
std::optional<std::wstring> FormatDateSection(const FormatSection& section, DATE date, LCID locale);
std::wstring FormatStringSection(std::wstring_view section, std::wstring_view text, LCID locale);

} // namespace kvb
