// Splits a format into its sections, chooses the one for a value, and formats strings.
#include "engine/runtime/format/sections.h"

#include "engine/runtime/format/section_reader.h"

#include <cmath>

namespace kvb {
namespace {

enum NumberSectionIndex { kPositiveSection, kNegativeSection, kZeroSection, kNullSection };
enum StringSectionIndex { kTextSection, kEmptyTextSection };

FormatKind KindOfCode(wchar_t ch)
{
    const auto among = [code = FormatCodeOf(ch)](std::wstring_view codes) { return codes.find(code) != codes.npos; };
    if (among(L"@&<>!")) return FormatKind::String;
    if (among(L"#0.E")) return FormatKind::Number;
    return among(L"CDWMQYHNST") ? FormatKind::Date : FormatKind::Undecided;
}

/// A section that is missing or empty is stood in for by the first.
size_t UsableSection(const FormatSections& format, size_t wanted)
{
    return format.sections[wanted].text.empty() ? 0 : wanted;
}

} // namespace

StringLayout ScanStringLayout(std::wstring_view section)
{
    StringLayout layout;
    for (SectionReader reader(section); !reader.AtEnd();) {
        if (reader.TakeLiteral()) continue;
        switch (reader.Take()) {
        case L'@':
        case L'&': ++layout.placeholders; break;
        case L'!': layout.leftToRight = true; break;
        case L'<': layout.caseMapping = LCMAP_LOWERCASE; break;
        case L'>': layout.caseMapping = LCMAP_UPPERCASE; break;
        }
    }
    return layout;
}

std::optional<FormatSection> ScanFormatSection(std::wstring_view& format, FormatKind& kind)
{
    FormatSection section;
    SectionReader reader(format);
    while (!reader.AtEnd() && reader.Peek() != L';') {
        if (reader.AtUnterminatedQuote()) return std::nullopt;
        if (reader.TakeLiteral()) continue;

        const bool mayBeDate = kind == FormatKind::Undecided || kind == FormatKind::Date;
        if (mayBeDate && (reader.TakeCode(L"A/P") || reader.TakeCode(L"AMPM") || reader.TakeCode(L"AM/PM"))) {
            kind = FormatKind::Date;
            section.twelveHourClock = true;
        } else if (const wchar_t ch = reader.Take(); kind == FormatKind::Undecided) {
            kind = KindOfCode(ch);
        }
    }
    section.text = format.substr(0, format.size() - reader.Rest().size());
    format = reader.Rest();
    return section;
}

std::optional<FormatSections> ScanFormat(std::wstring_view format)
{
    FormatSections result;
    while (result.count < result.sections.size()) {
        const std::optional<FormatSection> section = ScanFormatSection(format, result.kind);
        if (!section) return std::nullopt;
        result.sections[result.count++] = *section;
        if (format.empty()) break;
        format.remove_prefix(1);
    }
    if (result.kind == FormatKind::Undecided) result.kind = FormatKind::Number;
    return result;
}

std::optional<std::wstring> FormatNumber(const FormatSections& format, std::optional<double> number, LCID locale,
                                         std::wstring_view text)
{
    if (!number && format.count <= kNullSection) return L"";

    const size_t wanted = !number        ? kNullSection
                          : *number == 0 ? kZeroSection
                          : *number < 0  ? kNegativeSection
                                         : kPositiveSection;
    const size_t index = UsableSection(format, wanted);
    const std::wstring_view section = format.sections[index].text;
    if (section.empty()) return L"";
    return FormatNumberSection(section, index == kNegativeSection ? std::fabs(*number) : number.value_or(0), locale,
                               text);
}

std::wstring FormatString(const FormatSections& format, std::wstring_view text, LCID locale)
{
    if (text.empty() && format.count <= kEmptyTextSection) return {};

    const size_t index = UsableSection(format, text.empty() ? kEmptyTextSection : kTextSection);
    const std::wstring_view section = format.sections[index].text;
    return section.empty() ? std::wstring() : FormatStringSection(section, text, locale);
}

std::wstring FormatStringSection(std::wstring_view section, std::wstring_view text, LCID locale)
{
    const StringLayout layout = ScanStringLayout(section);
    std::wstring mapped(text);
    if (layout.caseMapping)
        LCMapStringW(locale, layout.caseMapping, text.data(), text.size(), mapped.data(), mapped.size());

    std::wstring_view rest = mapped;
    size_t leadingGaps = 0;
    if (layout.leftToRight && rest.size() > layout.placeholders) rest.remove_prefix(rest.size() - layout.placeholders);
    if (!layout.leftToRight && rest.size() < layout.placeholders) leadingGaps = layout.placeholders - rest.size();

    std::wstring result;
    for (SectionReader reader(section); !reader.AtEnd();) {
        if (const auto literal = reader.TakeLiteral()) {
            result += *literal;
        } else if (const wchar_t ch = reader.Take(); ch != L'@' && ch != L'&') {
            if (KindOfCode(ch) != FormatKind::String) result += ch;
        } else if (leadingGaps == 0 && !rest.empty()) {
            result += rest.front();
            rest.remove_prefix(1);
        } else {
            if (leadingGaps > 0) --leadingGaps;
            if (ch == L'@') result += L' ';
        }
    }
    return result += rest;
}

} // namespace kvb
