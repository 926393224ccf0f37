// Drawing and measuring on a device context, and fonts from font texts.
#include "ide/editor/winutil/drawing.h"

#include <korvane/automation.h>

namespace kvb::ide {
// Polyline stops short of its last point, so a horizontal line from x1 = 0 to x2 = 10 colours
// pixels 0 to 9. Lines meant to meet in a corner must allow for that missing pixel.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2)
{
    const POINT points[] = {{x1, y1}, {x2, y2}};
    Polyline(dc, points, 2);
}

void DrawUiLine(HDC dc, UiColor color, int x1, int y1, int x2, int y2)
{
    // The inner block puts the old pen back before the deletion, since GDI must not delete a
    // selected pen. When no pen could be made, SelectedObject selects nothing and the line takes
    // the context's own pen.
    HPEN pen = CreateUiPen(PS_SOLID, 1, color);
    {
        SelectedObject selected(dc, pen);
        DrawLine(dc, x1, y1, x2, y2);
    }
    if (pen) DeleteObject(pen);
}

void DrawRectangle(HDC dc, const RECT& rect) { Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom); }

void FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush)
{
    SelectedObject selected(dc, brush);
    PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
}

void FillClientWithBrush(HWND window, HDC dc, HBRUSH brush)
{
    // Zeroed first, so a failed GetClientRect leaves an empty rectangle and nothing is painted.
    RECT client{};
    GetClientRect(window, &client);
    FillRectWithBrush(dc, client, brush);
}

void FillClientWithColor(HWND window, HDC dc, std::uint32_t colorValue)
{
    HBRUSH brush = CreateColorBrush(colorValue);
    FillClientWithBrush(window, dc, brush);
    if (brush) DeleteObject(brush);
}

// The brush is shared with the system, so unlike FillClientWithColor nothing is deleted here.
void FillClientWithUiBrush(HWND window, HDC dc, UiColor color) { FillClientWithBrush(window, dc, GetUiBrush(color)); }

void DrawUiText(HDC dc, HFONT font, int x, int y, const wchar_t* text)
{
    const int length = text ? lstrlenW(text) : 0;
    if (length == 0) return;
    SelectedObject selected(dc, font);
    // These alignment flags also switch off TA_UPDATECP, under which GDI would ignore x and y and
    // write at the current position.
    const UINT oldAlign = SetTextAlign(dc, TA_TOP | TA_LEFT);
    const COLORREF oldColor = SetTextColor(dc, GetUiColor(UiColor::ButtonText));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SetTextAlign(dc, oldAlign);
}

SIZE MeasureTextOnDC(HDC dc, HFONT font, const wchar_t* text)
{
    SIZE size{};
    const int length = text ? lstrlenW(text) : 0;
    if (length == 0) return size;
    SelectedObject selected(dc, font);
    GetTextExtentPoint32W(dc, text, length, &size);
    return size;
}

// Measures with whatever font the context holds, so the caller selects it first, whereas
// MeasureTextOnDC selects its own.
int TextWidth(HDC dc, const wchar_t* text, int count)
{
    if (!text || count <= 0) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, count, &size);
    return size.cx;
}

int FitTextChars(HDC dc, const wchar_t* text, int length, int width)
{
    if (!text || length <= 0) return 0;
    int fit = 0;
    SIZE size{};
    // A negative width counts as 0 pixels.
    if (!GetTextExtentExPointW(dc, text, length, width < 0 ? 0 : width, &fit, nullptr, &size)) return 0;
    return fit;
}

int FontHeightForPoints(int points)
{
    HDC screen = CreateCompatibleDC(nullptr);
    const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) DeleteDC(screen);
    // The negative sign asks the font mapper for character height, without internal leading,
    // instead of cell height. The division truncates: 8 points at 96 pixels per inch give 768 / 72
    // = 10, hence -10.
    return -(points * pixelsPerInch / 72);
}

HFONT CreateFontFromText(const wchar_t* fontText, bool bold, bool fixedPitch, BYTE charSet)
{
    const wchar_t* cursor = OrEmpty(fontText);
    // Reading stops at the first non-digit, or once the value reaches 10000, so it stays at or
    // below 99999 and cannot overflow. Without leading digits it is 0, for which CreateFontW picks
    // a default height.
    int points = 0;
    while (*cursor >= L'0' && *cursor <= L'9' && points < 10000) points = points * 10 + (*cursor++ - L'0');
    const wchar_t* colon = wcschr(fontText ? fontText : L"", L':');
    const wchar_t* face = colon ? colon + 1 : L"Helv";
    if (charSet == 0) charSet = static_cast<BYTE>(OA_NlsGetCharSet());
    return CreateFontW(FontHeightForPoints(points), 0, 0, 0, bold ? FW_BOLD : FW_DONTCARE, FALSE, FALSE, FALSE, charSet,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       (fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | FF_DONTCARE, face);
}

} // namespace kvb::ide
