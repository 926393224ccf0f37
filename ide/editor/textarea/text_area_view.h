// Small readings of a sheet's view that the text area's source files share.
#pragma once

#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/text/wstring.h"

#include <string>

namespace kvb::ide {

/// A line's text without its break; empty for a line that does not exist.
inline WString LineTextOf(EditView& view, int line)
{
    const LineEntry* entry = view.LineAt(line);
    if (!entry) return WString();
    int count = 0;
    const wchar_t* text = entry->GetText(&count);
    return WString(text, count);
}

/// The kind of a line, classified when it was not yet; 0 for a line that does not exist.
inline LineKind KindOf(EditView& view, int line)
{
    LineEntry* entry = view.LineAt(line);
    return entry ? entry->GetKindFor(0) : 0;
}

inline int LineDisplayWidth(EditView& view, int line)
{
    const LineEntry* entry = view.LineAt(line);
    return entry ? entry->DisplayWidth() : 0;
}

inline bool EndsWithContinuation(EditView& view, int line)
{
    const LineEntry* entry = view.LineAt(line);
    return entry && entry->EndsWithContinuation();
}

/// The first line of the logical line around a line.
inline int LogicalFirstLine(EditView& view, int line)
{
    int first = line, last = line;
    view.LogicalLineRange(line, &first, &last);
    return first;
}

/// The 0-based offset of a position, as the selection messages count.
inline int MessageOffsetOf(EditView& view, int line, int column)
{
    const int offset = view.OffsetOf(line, column);
    return offset < 0 ? view.TextLength() : offset - 1;
}

/// The line as the painter shows it: re-cased, tabs expanded.
inline std::wstring DisplayTextOf(EditView& view, int line)
{
    LineEntry* entry = view.LineAt(line);
    if (!entry) return std::wstring();
    const WString text = entry->GetDisplayText();
    return std::wstring(text.Text(), static_cast<size_t>(text.Length()));
}

/// A word found in one of the tables a text area colours by.
struct KeywordHit {
    int table = -1;                    // 0-6 the frame's keyword tables, later numbers the sheet's own tables
    const wchar_t* spelling = nullptr; // the table's spelling, as long as the word
    bool isRem = false;                // the word is the comment keyword Rem
};

/// Looks a word up in the frame's keyword tables and then in the sheet's own, in that order.
bool LookupWord(const SheetHost* host, Sheet* sheet, const wchar_t* word, int length, KeywordHit& hit);

} // namespace kvb::ide
