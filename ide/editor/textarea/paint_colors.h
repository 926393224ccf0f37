// The twelve colours a text area paints with, and the rules that pick a readable colour on a highlighted line.
#pragma once

#include "base/platform.h"

#include <array>
#include <cstdint>

namespace kvb::ide {

inline constexpr int kColorSlots = 12;

/// The slots of the frame's colour table, by what they colour.
enum ColorSlot : int {
    kSlotKeyword = 0,       // words of keyword table 0
    kSlotKeywordOther = 1,  // words of keyword tables 1 to 3
    kSlotKeywordFour = 2,   // words of keyword table 4
    kSlotComment = 3,       // comments; line numbers when printing
    kSlotExecText = 4,      // text of the execution line
    kSlotStackBack = 5,     // background of the call-stack line and its arrow
    kSlotBreakpoint = 6,    // background of breakpoint lines and their circle
    kSlotText = 7,          // normal text
    kSlotBackground = 8,    // window background
    kSlotSelectedText = 9,  // selected text
    kSlotSelection = 10,    // selection background
    kSlotString = 11,       // string literals and bracketed names
};

/// The slot of each of the first five keyword tables; words of later tables are drawn as plain text.
inline constexpr std::array<int, 5> kKeywordTableSlot = {kSlotKeyword, kSlotKeywordOther, kSlotKeywordOther,
                                                         kSlotKeywordOther, kSlotKeywordFour};

/// In the slots of the three line highlights, this value switches the highlight off.
inline constexpr std::uint32_t kHighlightOff = 0xFFFFFF;

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);
inline constexpr COLORREF kGray = RGB(0x80, 0x80, 0x80);

/// The colour table as the frame keeps it (`raw`, system colours named by the high bit) and resolved (`rgb`).
struct PaintColors {
    std::array<std::uint32_t, kColorSlots> raw{};
    std::array<COLORREF, kColorSlots> rgb{};
};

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
