// Draws the drum column by column over its bitmap.
#include "automation/logo.h"

#include "resources/resource_ids.h"

#include <algorithm>

namespace kvb {
namespace {

// Draws a turning drum whose gap shows its inside. Angles count 200 steps to a turn, and -50 to 49
// face the viewer. DrumColumn turns an angle into a pixel column and a vertical shift, and
// DrumPainter uses it to lay figures and gap over a copy of the bitmap. The emblem comes first,
// then the gap that may cover it, then the gap's ends and the lettering inside. DrumLogo::Paint
// builds the frame off screen and copies it through the clip region for the same angle.
constexpr int kQuarterTurn = DrumLogo::kStepsPerTurn / 4;
constexpr int kHalfTurn = DrumLogo::kStepsPerTurn / 2;

/// Where the gap lies, seen from the drum's own angle.
constexpr int kGapStart = 109, kGapWidth = 24;

constexpr COLORREF kInk = RGB(0, 0, 255), kInside = RGB(192, 192, 192), kEdge = RGB(0, 0, 0);

/// A vertical line on the drum's side.
class DrumColumn {
public:
    // Wrapping here lets callers pass sums such as angle + kGapStart as they are.
    explicit DrumColumn(int angle) : angle(DrumLogo::Wrap(angle)) {}

    bool IsInFront() const { return angle >= -kQuarterTurn && angle < kQuarterTurn; }

    int X() const
    {
        // FromMiddle() gives 0 to 49, so the table needs one entry for each step of a quarter
        // turn.
        constexpr uint8_t kOffsets[kQuarterTurn] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 12, 13, 14, 15,
                                                    16, 17, 18, 18, 19, 20, 21, 21, 22, 23, 23, 24, 25, 25, 26, 26, 27,
                                                    27, 28, 28, 29, 29, 29, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31};
        // The two halves mirror each other without sharing a column: angle 0 is at x = 32 and -1
        // at x = 31, while 49 and -50 reach 63 and 0.
        return angle >= 0 ? DrumLogo::kSize / 2 + kOffsets[FromMiddle()]
                          : DrumLogo::kSize / 2 - 1 - kOffsets[FromMiddle()];
    }

    /// How far perspective moves the column from the level of the drum's outer edges.
    int Curve() const
    {
        constexpr int kLastStepOfLevel[] = {10, 20, 25, 30, 34, 39, 43, 47};
        // Counts the levels not yet passed: 8 in the middle, 6 at step 22 and 0 from step 48 on.
        return std::ranges::count_if(kLastStepOfLevel, [&](int last) { return FromMiddle() <= last; });
    }

    const int angle;

private:
    /// The steps from the middle of the front or of the back.
    int FromMiddle() const
    {
        // Negative angles start at -1, so -1 gives 0 and -50 gives 49. On the back the count runs
        // down again: 50 gives 49 and 99 gives 0.
        const int steps = angle >= 0 ? angle : -angle - 1;
        return steps < kQuarterTurn ? steps : kHalfTurn - 1 - steps;
    }
};

/// A drawing, as the rows that each of its columns covers.
struct Figure {
    struct Rows {
        int top, bottom;
    };
    int start, width;
    Rows (*rows)(int column);
};

/// The emblem on the outside: a diamond, mirrored about its middle, around a cross.
constexpr int kEmblemWidth = 42;
// Only the left side is listed. The first stroke rises from rows 16-18 to rows 1-3 at i = 20, the
// second falls from rows 18-20 to rows 31-33 at i = 18.
constexpr Figure kEmblemHalves[] = {
    {0, 21,
     [](int i) {
         return Figure::Rows{16 - i * 3 / 4, 18 - i * 3 / 4};
     }},
    {2, 19,
     [](int i) {
         return Figure::Rows{18 + i * 3 / 4, 20 + i * 3 / 4};
     }},
};
constexpr Figure kEmblemCentre[] = {
    {19, 4,
     [](int) {
         return Figure::Rows{11, 24};
     }},
    {18, 6,
     [](int) {
         return Figure::Rows{16, 19};
     }},
};

/// What shows through the gap on the inside of the back: a wave with sparks.
constexpr Figure kLettering[] = {
    {0, 100,
     [](int i) {
         // The wave repeats every 16 columns, between rows 16-18 at i = 0 and rows 8-10 at i = 8.
         return Figure::Rows{8 + std::abs(i % 16 - 8), 10 + std::abs(i % 16 - 8)};
     }},
    {20, 3,
     [](int) {
         return Figure::Rows{2, 4};
     }},
    {62, 6,
     [](int) {
         return Figure::Rows{4, 5};
     }},
    {65, 3,
     [](int) {
         return Figure::Rows{21, 23};
     }},
    {76, 4,
     [](int) {
         return Figure::Rows{2, 5};
     }},
};

// Expects a canvas that already holds the bitmap, and paints over it for one angle.
class DrumPainter {
public:
    DrumPainter(HDC canvas, int angle)
        : canvas_(canvas), angle_(angle), gapStart_(angle + kGapStart), gapEnd_(angle + kGapStart + kGapWidth)
    {
    }

    void Paint()
    {
        for (const Figure& half : kEmblemHalves) {
            PaintOutside(half, angle_ + half.start, +1);
            // The mirrored half runs backwards from the far side: with start 2 the columns are 2
            // to 20 on the left and 39 down to 21 on the right.
            PaintOutside(half, angle_ + kEmblemWidth - 1 - half.start, -1);
        }
        for (const Figure& figure : kEmblemCentre) PaintOutside(figure, angle_ + figure.start, +1);

        for (int step = 0; step < kGapWidth; ++step) PaintGapColumn(DrumColumn(gapStart_.angle + step), kInside);
        // Drawn after the grey columns, which would otherwise cover the edges.
        PaintGapEnd(gapStart_, -62, 49);
        PaintGapEnd(gapEnd_, -50, 61);

        constexpr int kLastAngleShowingInside = 35;
        // The lettering is drawn only while the gap starts between -50 and 35, which puts its end
        // between -26 and 59.
        if (gapStart_.angle < -kQuarterTurn || gapStart_.angle > kLastAngleShowingInside) return;
        for (const Figure& figure : kLettering) PaintInside(figure);
    }

private:
    void Line(const DrumColumn& column, int top, int bottom, COLORREF colour)
    {
        // FillRect leaves out the right and bottom edges, hence the added 1 that makes `bottom`
        // inclusive.
        const RECT area{column.X(), top, column.X() + 1, bottom + 1};
        SetDCBrushColor(canvas_, colour);
        // The stock brush takes its colour from the device context, so there is no brush to create
        // or delete.
        FillRect(canvas_, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    void PaintOutside(const Figure& figure, int firstAngle, int direction)
    {
        for (int index = 0; index < figure.width; ++index) {
            const DrumColumn column(firstAngle + direction * index);
            const auto [top, bottom] = figure.rows(index);
            if (column.IsInFront()) Line(column, top + 14 + column.Curve(), bottom + 14 + column.Curve(), kInk);
        }
    }

    void PaintGapColumn(const DrumColumn& column, COLORREF colour)
    {
        if (!column.IsInFront()) return;
        // In the middle, with a curve of 8, the grey covers rows 17 to 46 and the edge rows 47 and
        // 48; at the sides, with a curve of 0, they are rows 9 to 54 and 55 to 56.
        Line(column, 9 + column.Curve(), 54 - column.Curve(), colour);
        Line(column, 55 - column.Curve(), 56 - column.Curve(), kEdge);
    }

    /// On the back, the end can be seen only between the two angles.
    void PaintGapEnd(const DrumColumn& end, int firstVisible, int lastVisible)
    {
        const int curve = end.Curve();
        if (end.IsInFront()) {
            PaintGapColumn(end, kEdge);
            if (curve > 0) Line(end, 56 - curve, 55 + curve, kEdge);
            return;
        }
        if (end.angle >= firstVisible && end.angle <= lastVisible) Line(end, 8 + curve, 55 - curve, kEdge);
        if (curve > 0) Line(end, 8 - curve, 8 + curve, kEdge);
    }

    void PaintInside(const Figure& figure)
    {
        // The angle on the back that shares its x with the gap's start: for a start of 0 it is 99,
        // and both lie at x = 32.
        const int behindGapStart = kHalfTurn - 1 - gapStart_.angle;
        const int figureStart = gapEnd_.angle - 60 - figure.start;
        // The first column of the figure that lies behind the gap. With the gap from 0 to 24 and a
        // figure start of 0, figureStart is -36, and -36 - 99 wraps to 65. A negative outcome
        // means that the figure begins inside the gap, so index 0 is taken.
        const int first = std::max(DrumLogo::Wrap(figureStart - behindGapStart), 0);
        for (int index = first; index < std::min(first + kGapWidth, figure.width); ++index) {
            // On the back x grows as the angle falls, so the index is subtracted to keep the
            // figure reading from left to right.
            const DrumColumn column(figureStart - index);
            const auto [top, bottom] = figure.rows(index);
            // The strict comparison spares the columns of the gap's own edges. The curve is
            // subtracted because the back bends the opposite way from the front.
            if (column.X() > gapStart_.X() && column.X() < gapEnd_.X())
                Line(column, top + 26 - column.Curve(), bottom + 26 - column.Curve(), kInk);
        }
    }

    HDC canvas_;
    int angle_;
    DrumColumn gapStart_, gapEnd_;
};

} // namespace

int DrumLogo::Wrap(int angle)
{
    // The remainder of a negative number is negative in C++, so a turn is added and the remainder
    // taken again: 109 gives -91 and -101 gives 99.
    return ((angle + kHalfTurn) % kStepsPerTurn + kStepsPerTurn) % kStepsPerTurn - kHalfTurn;
}

DrumLogo::DrumLogo()
    : bitmap_(LoadBitmapW(ThisModule(), MAKEINTRESOURCEW(KVB_LOGO_BITMAP))), top_(CreateEllipticRgn(0, 0, 65, 17)),
      bottom_(CreateEllipticRgn(0, 48, 65, 65)), outline_(CreateRectRgn(0, 9, 64, 55))
{
    // The two ellipses join the outline but are also kept apart, because Region cuts the top and
    // bottom rims separately.
    CombineRgn(outline_.Get(), outline_.Get(), top_.Get(), RGN_OR);
    CombineRgn(outline_.Get(), outline_.Get(), bottom_.Get(), RGN_OR);
}

GdiObject<HRGN> DrumLogo::Region(int angle) const
{
    GdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    // A copy, so that the cuts for one angle do not stay in outline_ for the next.
    CombineRgn(region.Get(), outline_.Get(), nullptr, RGN_COPY);
    const auto remove = [&](int left, int right, const GdiObject<HRGN>& within) {
        // Edges in crossed order mean that there is nothing to cut; the last branch below relies
        // on this.
        if (left >= right) return;
        const GdiObject<HRGN> band(CreateRectRgn(left, 0, right, kSize));
        CombineRgn(band.Get(), band.Get(), within.Get(), RGN_AND);
        CombineRgn(region.Get(), region.Get(), band.Get(), RGN_DIFF);
    };

    const DrumColumn start(angle + kGapStart), end(angle + kGapStart + kGapWidth);
    if (start.angle < -kQuarterTurn && end.angle >= -kQuarterTurn) { // the gap is at the left edge
        // What lies outside both ends goes at full height. The rims are then cut one by one, the
        // top up to the start and the bottom up to the end.
        remove(0, std::min(start.X(), end.X()), outline_);
        remove(0, start.X(), top_);
        remove(0, end.X(), bottom_);
    } else if (start.angle < kQuarterTurn && end.angle >= kQuarterTurn) { // at the right edge
        remove(std::max(start.X(), end.X()) + 1, kSize, outline_);
        remove(end.X() + 1, kSize, top_);
        remove(start.X() + 1, kSize, bottom_);
    } else {
        // Only one of these two cuts takes effect. With the gap in front, start.X() is the smaller
        // and the bottom rim opens; with the gap at the back the order is reversed and the top rim
        // opens.
        remove(end.X() + 1, start.X(), top_);
        remove(start.X() + 1, end.X(), bottom_);
    }
    return region;
}

void DrumLogo::Paint(HDC target, int angle) const
{
    // Declared before the device contexts so that it is destroyed after them; a bitmap cannot be
    // deleted while it is selected into one.
    const GdiObject<HBITMAP> frame(CreateCompatibleBitmap(target, kSize, kSize));
    const MemoryDc source(CreateCompatibleDC(target)), canvas(CreateCompatibleDC(target));
    SelectObject(source.Get(), bitmap_.Get());
    SelectObject(canvas.Get(), frame.Get());
    BitBlt(canvas.Get(), 0, 0, kSize, kSize, source.Get(), 0, 0, SRCCOPY);
    DrumPainter(canvas.Get(), angle).Paint();
    // The target gets its own copy of the region, so the temporary may go, but the clipping stays
    // in force on the target after the return.
    SelectClipRgn(target, Region(angle).Get());
    BitBlt(target, 0, 0, kSize, kSize, canvas.Get(), 0, 0, SRCCOPY);
}

} // namespace kvb
