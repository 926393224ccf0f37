// Lines, fills, text and fonts on a device context, as the IDE's controls draw them.
#pragma once

#include "ide/editor/winutil/global_text.h"
#include "ide/editor/winutil/ui_colors.h"

namespace kvb::ide {

/// Selects a pen, brush, font or bitmap into a context for a scope; a null object selects nothing.
class SelectedObject : Pinned {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject()
    {
        if (old_) SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

/// A line from (x1, y1) to (x2, y2), drawn with the context's pen; the last point is not drawn.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2);
/// A line in a UI colour, with a pen of one pixel that is deleted afterwards.
void DrawUiLine(HDC dc, UiColor color, int x1, int y1, int x2, int y2);
void DrawRectangle(HDC dc, const RECT& rect);
/// PatBlt PATCOPY of the rectangle with the brush; the context's brush is restored.
void FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush);
void FillClientWithBrush(HWND window, HDC dc, HBRUSH brush);
void FillClientWithColor(HWND window, HDC dc, std::uint32_t colorValue);
void FillClientWithUiBrush(HWND window, HDC dc, UiColor color);

/// Writes a text at (x, y) with the font, top-left aligned, in UI colour 1 on a transparent background; the
/// context's font, alignment, colour and mode are restored. An empty or null text draws nothing.
void DrawUiText(HDC dc, HFONT font, int x, int y, const wchar_t* text);

/// The size of a text in a font on a context; (0, 0) for an empty or null text.
SIZE MeasureTextOnDC(HDC dc, HFONT font, const wchar_t* text);
/// The width of the first `count` characters; 0 for none.
int TextWidth(HDC dc, const wchar_t* text, int count);
/// How many of the first `length` characters fit in `width` pixels.
int FitTextChars(HDC dc, const wchar_t* text, int length, int width);

/// A font from a font text "points[:face]" ("8:MS Sans Serif"); the face is "Helv" without one. A character set of
/// 0 takes the thread's. The caller deletes the font.
HFONT CreateFontFromText(const wchar_t* fontText, bool bold, bool fixedPitch, BYTE charSet);

/// The height CreateFontFromText gives a point size: -(points x LOGPIXELSY / 72).
int FontHeightForPoints(int points);

} // namespace kvb::ide
