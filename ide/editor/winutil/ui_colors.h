// The seven colours every IDE control paints with, and the colour values of the frame's colour table.
#pragma once

#include "base/platform.h"

#include <cstdint>

namespace kvb::ide {

/// A control asks for its colours by these numbers, never by a system colour, so that the IDE looks the same with
/// and without the new look.
enum class UiColor : int {
    Window = 0,
    ButtonText = 1,
    DarkShadow = 2,
    ButtonFace = 3,
    Highlight = 4,
    Light = 5,
    Shadow = 6,
};

/// Platform flags computed from GetVersion. With the new look (major version 4 or later) child windows get a client
/// edge instead of a border, and the UI colours come from the system's 3-D colours.
bool IsNewLook();
bool IsVersion5();
bool IsWin9x();

COLORREF GetUiColor(UiColor color);
/// A system or stock brush: never delete it.
HBRUSH GetUiBrush(UiColor color);
/// A new pen that the caller deletes.
HPEN CreateUiPen(int style, int width, UiColor color);
void FillUiRect(HDC dc, const RECT& rect, UiColor color);

/// The top bit of a colour value marks a system colour, whose index is the low byte: 0x80000005 is COLOR_WINDOW.
constexpr std::uint32_t kSystemColorBit = 0x80000000u;

constexpr std::uint32_t SystemColorValue(int index) { return kSystemColorBit | static_cast<std::uint32_t>(index); }

/// The COLORREF of a colour value; values without the system bit are returned as they are.
COLORREF ResolveColor(std::uint32_t value);
/// A new solid brush of a colour value; the caller deletes it.
HBRUSH CreateColorBrush(std::uint32_t value);

} // namespace kvb::ide
