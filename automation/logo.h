// The logo of the about box: a drum with a gap in its side, which turns.
#pragma once

#include "base/handles.h"

namespace kvb {

class DrumLogo {
public:
    static constexpr int kSize = 64;
    static constexpr int kStepsPerTurn = 200;

    /// Brings an angle into the range from -100 to 99.
    static int Wrap(int angle);

    DrumLogo();

    /// The part of the picture that the drum covers at an angle; the rest shows the dialog.
    GdiObject<HRGN> Region(int angle) const;

    void Paint(HDC target, int angle) const;

private:
    GdiObject<HBITMAP> bitmap_;
    GdiObject<HRGN> top_, bottom_, outline_;
};

} // namespace kvb
