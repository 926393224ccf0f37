// The colours a text area paints with, and the rules that pick a readable colour on a highlighted line.
#pragma once

#include "base/platform.h"
#include "ide/frame/window/editor_frame.h"

#include <array>
#include <cstdint>

namespace kvb::ide {

/// The index of a colour slot in the frame's table.
constexpr int Slot(ColorSlot slot) { return static_cast<int>(slot); }

/// The slot of each of the first five keyword tables; words of later tables are drawn as plain text.
inline constexpr std::array<ColorSlot, 5> kKeywordTableSlot = {ColorSlot::Keyword, ColorSlot::OtherKeyword,
                                                               ColorSlot::OtherKeyword, ColorSlot::OtherKeyword,
                                                               ColorSlot::HostKeyword};

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);
inline constexpr COLORREF kGray = RGB(0x80, 0x80, 0x80);

/// The colour table as the frame keeps it (`raw`, system colours named by the high bit) and resolved (`rgb`).
struct PaintColors {
    std::array<std::uint32_t, kColorSlots> raw{};
    std::array<COLORREF, kColorSlots> rgb{};

    COLORREF operator[](ColorSlot slot) const { return rgb[Slot(slot)]; }
    bool IsOff(ColorSlot slot) const { return raw[Slot(slot)] == kNoHighlight; }
};

class SheetHost;

/// The colour settings of a sheet's frame; without one, window text on the window's background.
std::array<std::uint32_t, kColorSlots> ColorValues(const SheetHost* host);

/// Without colour every slot is black and the background white.
void ResolvePaintColors(const std::array<std::uint32_t, kColorSlots>& values, bool color, PaintColors& colors);

/// The integer length of the vector (red, green, blue).
int Brightness(COLORREF color);
/// Black or white, whichever lies farther from the background's brightness.
COLORREF ContrastColor(COLORREF background);
/// The shade of a matched parenthesis' cell: silver, or gray when the text is no farther from silver than the
/// background is.
COLORREF ParenthesisShade(COLORREF text, COLORREF background);

} // namespace kvb::ide
