// What a view tells the window that shows it. The code text area implements it; a view without a window (a sheet
// that is not shown, and every view in the model's tests) skips all of it.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

struct SelRange;

class ViewWindow {
public:
    virtual HWND Window() const = 0;
    /// Repaints the rows of lines first..last (1-based), clipped to the visible rows.
    virtual void InvalidateLines(int first, int last) = 0;
    virtual void InvalidateAll() = 0;
    /// Shifts the rows from line `first` down by `delta` rows (up when negative); margin and text scroll apart.
    virtual void ScrollRowsFrom(int first, int delta) = 0;
    /// Posts a caret update; a nonzero mode brings the caret into view and ends the suppression of caret scrolling.
    virtual void PostCaretUpdate(int scrollMode) = 0;
    /// The selection changed from `old`: frame update bits, and the rows whose selection state changed.
    virtual void OnSelectionChange(const SelRange& old) = 0;
    /// Cancels an open input-method composition, unless one is being entered.
    virtual void CancelComposition() = 0;
    virtual void UpdateScrollRanges(bool withPosition) = 0;
    /// Scrolls by lines and columns (EM_LINESCROLL).
    virtual void ScrollBy(int lines, int columns)
    {
        (void)lines;
        (void)columns;
    }
    /// Brings the caret into view (a scroll mode 1 to 4).
    virtual void EnsureCaretVisible(int mode) = 0;
    /// After each replacement: a parameter-info popup that the caret has left behind is hidden.
    virtual void AfterReplace() = 0;
    /// Whole rows the window shows.
    virtual int VisibleRows() const = 0;

protected:
    ~ViewWindow() = default;
};

} // namespace kvb::ide
