// A selection in its ordered form: positions are lines (from 1) and display columns.
#pragma once

namespace kvb::ide {

struct SelRange {
    int firstLine = 0;
    int firstColumn = 0;
    int lastLine = 0;
    int lastColumn = 0;

    bool IsNonEmpty() const { return firstLine != lastLine || firstColumn != lastColumn; }
    bool Equals(const SelRange& other) const
    {
        return firstLine == other.firstLine && firstColumn == other.firstColumn && lastLine == other.lastLine &&
               lastColumn == other.lastColumn;
    }
    /// At or after the first position and strictly before the last; never for an empty range.
    bool Contains(int line, int column) const
    {
        if (!IsNonEmpty()) return false;
        bool afterFirst = line > firstLine || (line == firstLine && column >= firstColumn);
        bool beforeLast = line < lastLine || (line == lastLine && column < lastColumn);
        return afterFirst && beforeLast;
    }
};

} // namespace kvb::ide
