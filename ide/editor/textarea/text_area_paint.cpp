// Painting a text area: the margin with its glyphs, each visible line coloured by what its words are, the selection,
// matched parentheses, separators under procedures, the drop marker, and the same text as pages of a printout.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/text/char_class.h"
#include "ide/editor/textarea/paint_colors.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/editor/winutil/ui_colors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace kvb::ide {

// ---- Colours ----

int Brightness(COLORREF color)
{
    const double red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
    return static_cast<int>(std::sqrt(red * red + green * green + blue * blue));
}

COLORREF ContrastColor(COLORREF background)
{
    const int b = Brightness(background);
    const int toBlack = std::abs(b - Brightness(kBlack));
    const int toWhite = std::abs(b - Brightness(kWhite));
    return toBlack >= toWhite ? kBlack : kWhite;
}

COLORREF ParenthesisShade(COLORREF text, COLORREF background)
{
    const int silver = Brightness(kSilver);
    const bool textNearSilver = std::abs(Brightness(text) - silver) <= std::abs(Brightness(background) - silver);
    return textNearSilver ? kGray : kSilver;
}

void ResolvePaintColors(const std::array<uint32_t, kColorSlots>& values, bool color, PaintColors& colors)
{
    for (int slot = 0; slot < kColorSlots; ++slot) {
        colors.raw[slot] = values[slot];
        colors.rgb[slot] = color ? ResolveColor(values[slot]) : kBlack;
    }
    if (!color) {
        colors.rgb[Slot(ColorSlot::Background)] = kWhite;
        colors.raw.fill(0);
        colors.raw[Slot(ColorSlot::Background)] = kWhite;
    }
}

/// Everything the painting of one row needs: where it goes, how it is coloured and how far it may run.
struct LinePaint {
    HDC dc = nullptr;
    HFONT font = nullptr;
    int x = 0;
    int y = 0;
    int selStart = 0; // screen: selected characters of the expanded line; print: first index still to print
    int selEnd = 0;   // screen: end of the selection (INT_MAX past the line's end); print: characters printed
    RECT row{};       // the row right of the margin
    RECT clip{};      // the text's part of the row
    bool print = false;
    int rightLimit = 0;
    HBRUSH background = nullptr;
    const PaintColors* colors = nullptr;
    COLORREF textColor = 0;
};

namespace {

/// Draws the characters [from, to) of a run in one colour, splitting it at the row's selection on screen.
void DrawRun(LinePaint& paint, const wchar_t* text, int from, int to, COLORREF color)
{
    if (from >= to || paint.x > paint.rightLimit) return;
    if (paint.print) {
        // Characters before the continuation index were printed on an earlier row.
        if (to <= paint.selStart) return;
        from = std::max(from, paint.selStart);
        SIZE size{};
        int fit = to - from;
        GetTextExtentExPointW(paint.dc, text + from, fit, paint.rightLimit - paint.x, &fit, nullptr, &size);
        const bool cut = fit < to - from;
        SetTextColor(paint.dc, color);
        ExtTextOutW(paint.dc, paint.x, paint.y, 0, nullptr, text + from, fit, nullptr);
        GetTextExtentPoint32W(paint.dc, text + from, fit, &size);
        paint.x += size.cx;
        paint.selEnd = from + fit;
        if (cut) paint.x = INT_MAX;
        return;
    }
    const int pieces[4] = {from, std::clamp(paint.selStart, from, to), std::clamp(paint.selEnd, from, to), to};
    for (int piece = 0; piece < 3; ++piece) {
        const int start = pieces[piece], end = pieces[piece + 1];
        if (start >= end) continue;
        SIZE size{};
        GetTextExtentPoint32W(paint.dc, text + start, end - start, &size);
        SetTextColor(paint.dc, piece == 1 ? (*paint.colors)[ColorSlot::SelectedText] : color);
        ExtTextOutW(paint.dc, paint.x, paint.y, ETO_CLIPPED, &paint.clip, text + start, end - start, nullptr);
        paint.x += size.cx;
        if (paint.x > paint.rightLimit) return;
    }
}

} // namespace

/// The colour scan of one line: plain runs, literals, comments and words found in the keyword tables, each in its
/// colour. `line` is the tab-expanded text; on screen it carries one extra blank at its end.
void TextArea::DrawColoredText(LinePaint& paint, std::wstring& line) const
{
    wchar_t* text = line.data();
    const int length = static_cast<int>(line.size());
    const bool recase = Host() && Host()->IsPrettyListing();
    const PaintColors& colors = *paint.colors;
    int plain = 0; // start of the pending run of plain characters
    int index = 0;
    wchar_t previous = 0;
    while (index < length && paint.x <= paint.rightLimit) {
        const wchar_t unit = text[index];
        if (unit == L'"' || unit == L'[') {
            DrawRun(paint, text, plain, index, paint.textColor);
            const wchar_t close = unit == L'"' ? L'"' : L']';
            int end = index + 1;
            while (end < length && text[end] != close) ++end;
            if (end < length) ++end;
            DrawRun(paint, text, index, end, colors[ColorSlot::StringLiteral]);
            plain = index = end;
            continue;
        }
        if (unit == L'\'') {
            DrawRun(paint, text, plain, index, paint.textColor);
            DrawRun(paint, text, index, length, colors[ColorSlot::Comment]);
            return;
        }
        const bool startsWord = (unit == L'.' || IdentCharClass::IsIdentifierChar(unit)) && previous != L'.' &&
                                !IdentCharClass::IsIdentifierChar(previous);
        if (!startsWord) {
            previous = unit;
            ++index;
            continue;
        }
        int end = index + 1;
        while (end < length && IdentCharClass::IsIdentifierChar(text[end])) ++end;
        previous = text[end - 1];
        KeywordHit hit;
        if (!LookupWord(Host(), sheet_, text + index, end - index, hit)) {
            index = end;
            continue;
        }
        DrawRun(paint, text, plain, index, paint.textColor);
        if (hit.isRem) {
            DrawRun(paint, text, index, length, colors[ColorSlot::Comment]);
            return;
        }
        if (recase && hit.spelling) std::copy_n(hit.spelling, end - index, text + index);
        const COLORREF wordColor = hit.table < 5 ? colors[kKeywordTableSlot[hit.table]] : paint.textColor;
        const int wordStart = text[index] == L'.' ? index + 1 : index;
        DrawRun(paint, text, index, wordStart, paint.textColor);
        DrawRun(paint, text, wordStart, end, wordColor);
        plain = index = end;
    }
    if (paint.x <= paint.rightLimit) DrawRun(paint, text, plain, length, paint.textColor);
}

/// One row: its background, parenthesis cells, selection and text.
void TextArea::PaintRow(LinePaint& paint, int line, const std::wstring& expanded) const
{
    const PaintColors& colors = *paint.colors;
    if (paint.print) {
        paint.textColor = colors[ColorSlot::Text];
        std::wstring trimmed = expanded;
        while (!trimmed.empty() && IsBlankChar(trimmed.back())) trimmed.pop_back();
        DrawColoredText(paint, trimmed);
        return;
    }
    COLORREF background = colors[ColorSlot::Background];
    paint.textColor = colors[ColorSlot::Text];
    bool oneColor = noMargin_ || line == view_->EditedLine();
    if (!noMargin_) {
        if (line >= view_->ExecFirst() && line <= view_->ExecLast() && !colors.IsOff(ColorSlot::ExecutionText)) {
            paint.textColor = colors[ColorSlot::ExecutionText];
            oneColor = true;
        } else if (line >= view_->StackFirst() && line <= view_->StackLast() && !colors.IsOff(ColorSlot::StackLine)) {
            background = colors[ColorSlot::StackLine];
            paint.textColor = ContrastColor(background);
            oneColor = true;
        } else if (view_->HasBreakpoint(line) && !colors.IsOff(ColorSlot::BreakpointLine)) {
            background = colors[ColorSlot::BreakpointLine];
            paint.textColor = ContrastColor(background);
            oneColor = true;
        }
        HBRUSH brush = background == colors[ColorSlot::Background] ? paint.background : CreateSolidBrush(background);
        RECT fill = paint.row;
        FillRect(paint.dc, &fill, brush);
        if (brush != paint.background) DeleteObject(brush);

        const COLORREF shade = ParenthesisShade(paint.textColor, background);
        for (int slot = 0; slot < 4; ++slot) {
            if (view_->BraceLine(slot) != line) continue;
            const int braceColumn = view_->BraceColumn(slot);
            RECT cell{ColumnX(line, braceColumn), paint.row.top, ColumnX(line, braceColumn + 1), paint.row.bottom};
            HBRUSH shadeBrush = CreateSolidBrush(shade);
            FillRect(paint.dc, &cell, shadeBrush);
            DeleteObject(shadeBrush);
        }
    } else {
        // Text is drawn transparently, so a pane's row is cleared first as well.
        FillRect(paint.dc, &paint.row, paint.background);
    }
    if (paint.selStart < paint.selEnd) {
        RECT client;
        GetClientRect(hwnd_, &client);
        const int startX = std::max(TextStart(), ColumnX(line, paint.selStart));
        const int endX = paint.selEnd == INT_MAX || paint.selEnd > static_cast<int>(expanded.size())
                             ? client.right
                             : ColumnX(line, paint.selEnd);
        if (startX < endX) {
            RECT selection{startX, paint.row.top, endX, paint.row.bottom};
            HBRUSH brush = CreateSolidBrush(colors[ColorSlot::Selection]);
            FillRect(paint.dc, &selection, brush);
            DeleteObject(brush);
        }
    }
    if (!oneColor) {
        std::wstring withBlank = expanded + L' ';
        DrawColoredText(paint, withBlank);
        return;
    }
    const wchar_t* text = expanded.c_str();
    const int length = static_cast<int>(expanded.size());
    if (line == view_->EditedLine() && imeColumn_ >= 0) {
        // The composition window covers a gap as wide as the text being composed.
        const int split = std::min(imeColumn_, length);
        DrawRun(paint, text, 0, split, paint.textColor);
        paint.x += CompositionWidth(paint.dc);
        DrawRun(paint, text, split, length, paint.textColor);
        return;
    }
    DrawRun(paint, text, 0, length, paint.textColor);
}

namespace {

void DrawBreakpointCircle(HDC dc, int h, int middle, int radius, COLORREF fill)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, h / 2 - 1 - radius, middle - radius, h / 2 + radius, middle + radius + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void DrawStackArrow(HDC dc, int h, int middle, int radius, COLORREF fill)
{
    const int a = (radius + 1) / 2 - 1;
    const int tip = h - 3;
    const POINT points[7] = {
        {tip, middle},
        {tip - radius, middle + radius},
        {tip - radius, middle + a},
        {tip - 2 * radius, middle + a},
        {tip - 2 * radius, middle - a},
        {tip - radius, middle - a},
        {tip - radius, middle - radius},
    };
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, points, 7);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void DrawLineInColor(HDC dc, COLORREF color, int x1, int y1, int x2, int y2)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

int LineNumberDigits(int lineCount)
{
    int digits = 3;
    for (int rest = lineCount; rest > 999; rest /= 10) ++digits;
    return digits;
}

} // namespace

int TextArea::Paint(HDC dc, PaintRequest& request)
{
    if (!view_) return 0;
    HGDIOBJ oldFont = SelectObject(dc, request.font ? request.font : font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int h = metrics.tmHeight;
    if (h <= 0) {
        SelectObject(dc, oldFont);
        return 0;
    }
    const COLORREF oldText = GetTextColor(dc);
    const COLORREF oldBack = GetBkColor(dc);
    const int oldMode = GetBkMode(dc);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);

    PaintColors colors;
    ResolvePaintColors(ColorValues(Host()), request.color, colors);
    HBRUSH background = CreateSolidBrush(colors[ColorSlot::Background]);
    SetBkMode(dc, request.print ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, colors[ColorSlot::Background]);

    LinePaint paint;
    paint.dc = dc;
    paint.font = request.font;
    paint.print = request.print;
    paint.background = background;
    paint.colors = &colors;

    const int lineCount = view_->LineCount();
    int result = 1;
    if (request.print)
        result = PaintPrintedPage(paint, request, metrics.tmAveCharWidth, h, LineNumberDigits(lineCount));
    else
        PaintScreen(paint, request, h);

    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(dc, oldFont);
    DeleteObject(background);
    return result;
}

void TextArea::PaintScreen(LinePaint& paint, const PaintRequest& request, int h)
{
    HDC dc = paint.dc;
    const PaintColors& colors = *paint.colors;
    RECT client;
    GetClientRect(hwnd_, &client);
    const int glyphWidth = GlyphWidth();
    const int textStart = TextStart();
    const int margin = MarginWidth();

    SelRange selection = view_->GetSelectionRange();
    const bool showSelection = selection.IsNonEmpty() && !(hideSelection_ && !focusLook_);
    if (!showSelection) selection = SelRange{};

    const int top = view_->TopLine();
    const int first = top + std::max(0, request.top) / h;
    const int last = top + std::max(0, request.bottom - 1) / h;

    if (glyphWidth > 0) {
        RECT glyphs{0, request.top, h, request.bottom};
        FillRect(dc, &glyphs, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        DrawLineInColor(dc, kBlack, glyphWidth - 1, request.top, glyphWidth - 1, request.bottom);
        RECT strip{glyphWidth, request.top, textStart, request.bottom};
        FillRect(dc, &strip, paint.background);
    } else {
        RECT strip{0, request.top, textStart, request.bottom};
        FillRect(dc, &strip, paint.background);
    }

    const int headerEnd = view_->GetHeaderEndLine();
    const int radius = std::max(lineHeight_ / 4, 5);
    const int dropLine = view_->DropLine(), dropColumn = view_->DropColumn();

    for (int line = first; line <= last; ++line) {
        const int y = (line - top) * h;
        const bool exists = line >= 1 && line <= view_->LineCount();
        const std::wstring expanded = exists ? DisplayTextOf(*view_, line) : std::wstring();
        paint.x = textStart - view_->LeftColumn() * charWidth_;
        paint.y = y;
        paint.row = RECT{margin, y, client.right, y + h};
        paint.clip = RECT{textStart, y, client.right, y + h};
        paint.rightLimit = client.right;
        paint.selStart = 0;
        paint.selEnd = 0;
        if (line >= selection.firstLine && line <= selection.lastLine && selection.IsNonEmpty()) {
            paint.selStart = line == selection.firstLine ? selection.firstColumn : 0;
            paint.selEnd = line == selection.lastLine ? selection.lastColumn : INT_MAX;
        }
        const int middle = y + h / 2;
        if (exists && glyphWidth > 0) {
            if (view_->HasBreakpoint(line))
                DrawBreakpointCircle(dc, h, middle, radius, colors[ColorSlot::BreakpointLine]);
            if (line == view_->StackFirst()) DrawStackArrow(dc, h, middle, radius, colors[ColorSlot::StackLine]);
        }
        if (exists) PaintRow(paint, line, expanded);
        if (!exists) {
            RECT rest{margin, y, client.right, y + h};
            FillRect(dc, &rest, paint.background);
        }
        // Panes show no module structure: the separators belong to code.
        if (exists && !noMargin_ && line != view_->EditedLine()) {
            const LineKind kind = view_->LineAt(line)->GetKindFor(0x480);
            const bool endsProcedure = (kind & 0xC80) == 0x480;
            if (endsProcedure || line == headerEnd)
                DrawLineInColor(dc, kGray, glyphWidth, y + h - 1, client.right, y + h - 1);
        }
        if (line == dropLine && !IsReadOnly()) {
            const int x = ColumnX(line, dropColumn);
            if (x >= textStart && x <= client.right) DrawLineInColor(dc, kBlack, x, y, x, y + h);
        }
    }
}

int TextArea::PaintPrintedPage(LinePaint& paint, PaintRequest& request, int cw, int h, int digits)
{
    HDC dc = paint.dc;
    const PaintColors& colors = *paint.colors;
    const int lineCount = view_->LineCount();
    const int numberWidth = digits * cw;
    int line = std::max(1, request.firstLine);
    int continuation = std::max(0, request.continuation);
    int y = request.top;
    while (line <= lineCount) {
        if (y + h > request.bottom) {
            request.firstLine = line;
            request.continuation = continuation;
            return 1;
        }
        int x = request.left;
        if (continuation == 0) {
            wchar_t number[16];
            const int length = wsprintfW(number, L"%d", line);
            SIZE size{};
            GetTextExtentPoint32W(dc, number, length, &size);
            SetTextColor(dc, colors[ColorSlot::Comment]);
            SetBkColor(dc, colors[ColorSlot::Background]);
            ExtTextOutW(dc, x + numberWidth - size.cx, y, 0, nullptr, number, length, nullptr);
        }
        const int ruleX = x + numberWidth + cw;
        DrawLineInColor(dc, kBlack, ruleX, y, ruleX, y + h);
        paint.x = ruleX + cw;
        paint.y = y;
        paint.rightLimit = request.right;
        paint.selStart = continuation;
        paint.selEnd = -1;
        const std::wstring expanded = DisplayTextOf(*view_, line);
        PaintRow(paint, line, expanded);
        y += h;
        if (paint.x == INT_MAX && paint.selEnd > continuation) {
            continuation = paint.selEnd;
            continue;
        }
        continuation = 0;
        ++line;
    }
    request.firstLine = line;
    request.continuation = 0;
    return 0;
}

void TextArea::PaintWindow(HDC given)
{
    const auto fillBackground = [&](HDC dc, const RECT& rect) {
        PaintColors colors;
        ResolvePaintColors(ColorValues(Host()), true, colors);
        HBRUSH brush = CreateSolidBrush(colors[ColorSlot::Background]);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    };
    if (given) {
        RECT client;
        GetClientRect(hwnd_, &client);
        fillBackground(given, client);
        PaintRequest request;
        request.font = font_;
        request.right = client.right;
        request.bottom = client.bottom;
        Paint(given, request);
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (dc && !view_) fillBackground(dc, ps.rcPaint); // no sheet shown yet
    if (dc && view_) {
        PaintRequest request;
        request.font = font_;
        request.left = ps.rcPaint.left;
        request.top = ps.rcPaint.top;
        request.right = ps.rcPaint.right;
        request.bottom = ps.rcPaint.bottom;
        Paint(dc, request);
    }
    EndPaint(hwnd_, &ps);
}

} // namespace kvb::ide
