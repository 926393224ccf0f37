// The UI colour numbers, and colour values that may name a system colour.
#include "ide/editor/winutil/ui_colors.h"

#include <iterator>

namespace kvb::ide {
namespace {

DWORD Version() { return GetVersion(); }

// GetVersion keeps the major version in the lowest byte and the minor one in the byte above it.
int MajorVersion() { return LOBYTE(LOWORD(Version())); }

struct ColorRole {
    int systemColor; ///< with the new look, and otherwise when `classicColor` is -1
    COLORREF classicColor;
    int stockBrush; ///< without the new look
};

// CLR_INVALID has all bits set, while RGB leaves the top byte zero, so no real classic colour can
// be mistaken for this mark.
constexpr COLORREF kFromSystem = CLR_INVALID;

// Indexed by the number of a UiColor, so the rows must stay in the order of that enumeration.
constexpr ColorRole kRoles[] = {
    {COLOR_WINDOW, kFromSystem, WHITE_BRUSH},          // window
    {COLOR_BTNTEXT, kFromSystem, BLACK_BRUSH},         // button text
    {COLOR_3DDKSHADOW, RGB(0, 0, 0), BLACK_BRUSH},     // dark shadow
    {COLOR_BTNFACE, kFromSystem, LTGRAY_BRUSH},        // button face
    {COLOR_BTNHIGHLIGHT, kFromSystem, WHITE_BRUSH},    // highlight
    {COLOR_3DLIGHT, RGB(255, 255, 255), LTGRAY_BRUSH}, // light
    {COLOR_BTNSHADOW, kFromSystem, GRAY_BRUSH},        // shadow
};

const ColorRole& RoleOf(UiColor color)
{
    // The unsigned cast turns a negative number into a huge one, so a single comparison catches
    // both ends; numbers out of range get the Window row.
    const auto index = static_cast<unsigned>(color);
    return kRoles[index < std::size(kRoles) ? index : static_cast<unsigned>(UiColor::Window)];
}

} // namespace

bool IsNewLook() { return MajorVersion() >= 4; }
bool IsVersion5() { return MajorVersion() >= 5; }
bool IsWin9x() { return (Version() & 0x80000000u) != 0; }

COLORREF GetUiColor(UiColor color)
{
    const ColorRole& role = RoleOf(color);
    // Asked anew at each call, so a changed system colour shows at the next painting.
    if (IsNewLook() || role.classicColor == kFromSystem) return GetSysColor(role.systemColor);
    return role.classicColor;
}

// Both branches return objects that the system owns, which is why callers can use the brush
// without a deletion.
HBRUSH GetUiBrush(UiColor color)
{
    const ColorRole& role = RoleOf(color);
    if (IsNewLook()) return GetSysColorBrush(role.systemColor);
    return static_cast<HBRUSH>(GetStockObject(role.stockBrush));
}

HPEN CreateUiPen(int style, int width, UiColor color) { return CreatePen(style, width, GetUiColor(color)); }

void FillUiRect(HDC dc, const RECT& rect, UiColor color) { FillRect(dc, &rect, GetUiBrush(color)); }

COLORREF ResolveColor(std::uint32_t value)
{
    // Only the low byte counts as the index, and the bits between are ignored: 0x8000000F gives
    // index 15, COLOR_BTNFACE. Without the top bit, 0x000000FF is returned as it is, pure red.
    if (value & kSystemColorBit) return GetSysColor(static_cast<int>(value & 0xFF));
    return value;
}

HBRUSH CreateColorBrush(std::uint32_t value) { return CreateSolidBrush(ResolveColor(value)); }

} // namespace kvb::ide
