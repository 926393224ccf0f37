// The holder's members that know BASIC source: literals, parentheses, bracketed names, comments and tab columns.
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/text_units.h"
#include "ide/editor/text/wstring.h"

#include <cstring>
#include <cwchar>
#include <utility>

namespace kvb::ide {

namespace {

using units::InSet;
using units::NextColumn;

/// Walks a text from an index that lies outside a literal and calls `matches` at every index outside one; answers
/// the first index where it says yes.
template <class Matches>
int FirstOutsideQuotes(const wchar_t* text, int length, int from, Matches matches)
{
    // Turning a null text away here lets the callers' tests read Get()[index] without a null check
    // of their own.
    if (!text || from < 0 || from >= length) return kNone;
    bool inLiteral = false;
    for (int index = from; index < length; ++index) {
        // The test runs before the toggle, so an opening quote counts as outside its literal and
        // can be matched, while the closing one cannot.
        if (!inLiteral && matches(index)) return index;
        if (text[index] == L'"') inLiteral = !inLiteral;
    }
    return kNone;
}

/// The same from the start, answering the last index before `before` (-1: the end).
template <class Matches>
int LastOutsideQuotes(const wchar_t* text, int length, int before, Matches matches)
{
    // An empty or null text gives a length of 0, so the loop does not run and `matches` never sees
    // a null pointer.
    if (before < 0 || before > length) before = length;
    int found = kNone;
    bool inLiteral = false;
    // The walk goes forward although the last hit is wanted, because only the quotes to the left
    // tell whether an index lies in a literal. `matches` is called in ascending order and goes on
    // being called after a hit; FindOpenParen counts on both.
    for (int index = 0; index < before; ++index) {
        if (!inLiteral && matches(index)) found = index;
        if (text[index] == L'"') inLiteral = !inLiteral;
    }
    return found;
}

bool IsIdentifierUnit(wchar_t unit) { return IdentCharClass::IsIdentifierChar(unit); }

} // namespace

// ---- searches outside literals ----

int WString::FindCharOutsideQuotes(wchar_t unit, int from) const
{
    if (!unit) return kNone;
    return FirstOutsideQuotes(Get(), Length(), from, [&](int index) { return Get()[index] == unit; });
}

int WString::FindOutsideQuotes(const wchar_t* text, int from) const
{
    const int length = TextLength(text);
    if (length == 0) return kNone;
    // wcsncmp stops at the terminator, so a part longer than what is left of the text compares
    // unequal without reading past it. Only the start of the match has to lie outside a literal.
    return FirstOutsideQuotes(Get(), Length(), from,
                              [&](int index) { return std::wcsncmp(Get() + index, text, length) == 0; });
}

int WString::FindAnyOfOutsideQuotes(const wchar_t* set, int from) const
{
    return FirstOutsideQuotes(Get(), Length(), from, [&](int index) { return InSet(set, Get()[index]); });
}

// An opening quote that is not in the set is itself the answer: skipping spaces in two spaces and
// then "a" gives 2.
int WString::SkipAnyOfOutsideQuotes(const wchar_t* set, int from) const
{
    return FirstOutsideQuotes(Get(), Length(), from, [&](int index) { return !InSet(set, Get()[index]); });
}

int WString::FindLastCharOutsideQuotes(wchar_t unit, int before) const
{
    if (!unit) return kNone;
    return LastOutsideQuotes(Text(), Length(), before, [&](int index) { return Get()[index] == unit; });
}

int WString::FindLastAnyOfOutsideQuotes(const wchar_t* set, int before) const
{
    return LastOutsideQuotes(Text(), Length(), before, [&](int index) { return InSet(set, Get()[index]); });
}

// With f(a, b), c a comma is found at 7 from index 0, since the one at 3 is one level down, but at
// 3 from index 2, which is already inside the parentheses.
int WString::FindCharAtTopLevel(wchar_t unit, int from) const
{
    if (!unit) return kNone;
    int depth = 0;
    bool closedOuter = false;
    const int found = FirstOutsideQuotes(Get(), Length(), from, [&](int index) {
        const wchar_t here = Get()[index];
        // Tested before the depth changes, so a search for a parenthesis can find one at the
        // starting level, even the ')' that closes an outer pair.
        if (depth == 0 && here == unit) return true;
        if (here == L'(')
            ++depth;
        else if (here == L')' && depth-- == 0)
            return closedOuter = true;
        return false;
    });
    // The predicate also says yes to stop the walk at an outer ')'. The flag tells that stop from
    // a real hit.
    return closedOuter ? kNone : found;
}

int WString::FindMatchingParen(int from) const
{
    if (CharAt(from) != L'(' || from >= Length()) return kNone;
    int depth = 0;
    // The '(' at `from` is counted too and makes the depth 1, so the first return to 0 is its
    // partner: in (a(b)c) the depth falls to 1 at index 4 and to 0 at index 6. `from` must lie
    // outside a literal.
    return FirstOutsideQuotes(Get(), Length(), from, [&](int index) {
        const wchar_t here = Get()[index];
        if (here == L'(')
            ++depth;
        else if (here == L')')
            return --depth == 0;
        return false;
    });
}

int WString::FindOpenParen(int before) const
{
    const int length = Length();
    if (before < 0 || before > length) before = length;
    // The depth at `before` first; the '(' still open there is the last one that raised the depth to it.
    const int depthThere = ParenDepthAt(before);
    if (depthThere <= 0) return kNone;
    int depth = 0;
    // In f(a, g(b), the depth at the end is 1. The '(' at 1 raises the depth to 1 and is kept, the
    // one at 6 raises it to 2 and is not, so the answer is 1. The depth must be updated at every
    // parenthesis, hit or not, and by the same quote rule as in ParenDepthAt.
    return LastOutsideQuotes(Text(), length, before, [&](int index) {
        const wchar_t here = Get()[index];
        if (here == L'(') return ++depth == depthThere;
        if (here == L')') --depth;
        return false;
    });
}

int WString::FindAfterNth(int n, const wchar_t* text, int from) const
{
    const int length = TextLength(text);
    // An n of 0 passes this test and gives `from` back unchanged.
    if (n < 0 || length == 0) return kNone;
    for (int found = 0; found < n; ++found) {
        from = Find(text, from);
        if (from < 0) return kNone;
        // Moving past the whole occurrence keeps the hits from overlapping. For the second ", " in
        // a, b, c the index goes 0, 3, 6. The result can equal the length when the occurrence ends
        // the text.
        from += length;
    }
    return from;
}

// ---- counting and state ----

int WString::CountCharOutsideQuotes(wchar_t unit) const
{
    int count = 0;
    // The predicate never says yes, so the search serves as a plain walk over all units outside
    // literals and its result is dropped.
    FirstOutsideQuotes(Get(), Length(), 0, [&](int index) {
        count += Get()[index] == unit;
        return false;
    });
    return unit ? count : 0;
}

int WString::CountOutsideQuotes(const wchar_t* text) const
{
    int count = 0;
    // Each search begins with no literal open, so `text` should hold quotes only in pairs. An
    // empty `text` finds nothing at once, which also keeps the loop from standing still.
    for (int found = FindOutsideQuotes(text, 0); found >= 0; found = FindOutsideQuotes(text, found + TextLength(text)))
        ++count;
    return count;
}

int WString::ParenDepthAt(int count) const
{
    // Clamps the count to the text; -1 takes all of it and a null text gives 0. Apostrophes get no
    // special treatment below, so parentheses in a comment are counted as well.
    const int end = TextLengthMax(Get(), count);
    int depth = 0;
    bool inLiteral = false;
    for (int index = 0; index < end; ++index) {
        const wchar_t here = Get()[index];
        if (here == L'"')
            inLiteral = !inLiteral;
        else if (!inLiteral)
            depth += (here == L'(') - (here == L')');
    }
    return depth;
}

QuoteState WString::QuoteStateAt(int count) const
{
    // The unit at `count` is not looked at: a position right before an apostrophe is still code.
    // Nothing ends a comment at a line break, so the text should be a single line.
    const int end = TextLengthMax(Get(), count);
    bool inLiteral = false;
    for (int index = 0; index < end; ++index) {
        const wchar_t here = Get()[index];
        if (here == L'"')
            inLiteral = !inLiteral;
        else if (here == L'\'' && !inLiteral)
            return QuoteState::kInComment;
    }
    return inLiteral ? QuoteState::kInLiteral : QuoteState::kCode;
}

// ---- editing that knows source ----

void WString::CutComment()
{
    const int length = Length();
    bool inLiteral = false;
    for (int index = 0; index < length; ++index) {
        const wchar_t here = Get()[index];
        if (here == L'"') inLiteral = !inLiteral;
        if (inLiteral) continue;
        // For a line end at index 3 in "a _", index 1 is the space and index 2 the underscore, so
        // the scan runs on into the next line. The bound on `index` keeps the look back inside the
        // text.
        const bool continued = index >= 2 && Get()[index - 2] == L' ' && Get()[index - 1] == L'_';
        // Returns at once because `length` no longer fits the shortened text. A comment at index 0
        // frees the text altogether.
        if (here == L'\'' || (here == L'\r' && !continued)) return Truncate(index);
    }
}

void WString::CompactSpaces()
{
    // Continuations and tabs become spaces first, so that the indent of a continued line joins the
    // space before it in one run for the loop below. Trim then removes the outer runs, and leaves
    // null for an all-blank text.
    Replace(L" _\r\n", L" ");
    ReplaceChar(L'\t', L' ');
    Trim();
    if (IsEmpty()) return;
    WStringBuilder compact;
    const wchar_t* text = Get();
    bool inLiteral = false;
    for (int index = 0; text[index]; ++index) {
        const wchar_t here = text[index];
        if (here == L'"') inLiteral = !inLiteral;
        if (inLiteral || here != L' ') {
            compact.AddChar(here);
            continue;
        }
        // `next` goes to the last space of the run while `index` stays on the first, so both
        // neighbours of the run can be tested. The loop's own step then leaves the run.
        int next = index;
        while (text[next + 1] == L' ') ++next;
        const wchar_t after = text[next + 1];
        const bool dropped = after == L'(' || after == L',' || (index > 0 && text[index - 1] == L'(');
        if (!dropped) compact.AddChar(L' ');
        index = next;
    }
    Attach(compact.Detach());
}

void WString::ExpandTabs(int tab, int count)
{
    if (tab <= 0 || IsEmpty()) return;
    const int length = Length();
    // A negative count, or one past the end, means the whole text.
    const int end = count < 0 || count > length ? length : count;
    WStringBuilder expanded;
    int column = 0;
    for (int index = 0; index < end; ++index) {
        const wchar_t here = Get()[index];
        if (here == L'\t') {
            // With a tab width of 4, a tab at column 2 gives two spaces and one at column 4 gives
            // four.
            const int stop = NextColumn(column, here, tab);
            for (; column < stop; ++column) expanded.AddChar(L' ');
            continue;
        }
        expanded.AddChar(here);
        // Starting again at 0 after a line feed measures the stops of each line from its own
        // beginning.
        column = here == L'\n' ? 0 : column + 1;
    }
    expanded.AddText(Get() + end, length - end);
    Attach(expanded.Detach());
}

// A column of -1 comes through IndexOfColumn as -1, for which Truncate does nothing.
void WString::TruncateAtColumn(int tab, int column) { Truncate(IndexOfColumn(tab, column)); }

// ---- columns ----

int WString::IndexOfColumn(int tab, int column) const
{
    // Without a tab width the column is taken as the index, and it is not clamped to the length.
    if (tab == 0 || column == kNone) return column;
    const int length = Length();
    if (column == 0 || length == 0) return 0;
    int reached = 0;
    for (int index = 0; index < length; ++index) {
        reached = NextColumn(reached, Get()[index], tab);
        // The answer is the first unit whose right edge lies beyond the column, so a column in the
        // middle of a tab gives the tab itself. For a, tab, b with width 4 the edges are 1, 4 and
        // 5: column 2 gives index 1 and column 4 gives index 2.
        if (reached > column) return index;
    }
    return length;
}

int WString::ColumnOfIndex(int tab, int count) const
{
    // As in IndexOfColumn, the value passes through unclamped when there is no tab width.
    if (tab == 0) return count;
    const int end = TextLengthMax(Get(), count);
    int column = 0;
    for (int index = 0; index < end; ++index) column = NextColumn(column, Get()[index], tab);
    return column;
}

int WString::DisplayWidth(int tab, int count) const { return tab == 0 ? Length() : ColumnOfIndex(tab, count); }

WString WString::LeftColumns(int tab, int column) const { return Left(IndexOfColumn(tab, column)); }

WString WString::MidColumns(int tab, int column, int columns) const
{
    const int start = IndexOfColumn(tab, column);
    const int end = IndexOfColumn(tab, column + columns);
    // Mid reads a count of -1 as "to the end", so an end before the start must not reach it. A tab
    // that the start column falls into is included; one that the end column falls into is left
    // out.
    return end > start ? Mid(start, end - start) : WString();
}

// ---- identifiers ----

int WString::EndOfIdentifier(int index) const
{
    const int length = Length();
    if (index < 0 || index >= length) return kNone;
    const wchar_t* text = Get();
    if (text[index] == L']') return index + 1;
    // If the nearest bracket to the left is '[', the index is inside a bracketed name, where
    // spaces and dots belong to the name. In [a b].c index 2 gives 5.
    const int lastBracket = FindLastAnyOf(L"[]", index);
    if (text[index] == L'[' || (lastBracket >= 0 && text[lastBracket] == L'[')) {
        const int close = FindChar(L']', index);
        return close < 0 ? kNone : close + 1;
    }
    int end = index;
    while (end < length && IsIdentifierUnit(text[end])) ++end;
    // An index that is not on an identifier unit is its own end. Callers turn -1 into the length;
    // a bracketed name that closes the text gives the length directly.
    return end < length ? end : kNone;
}

int WString::StartOfIdentifier(int position) const
{
    const int length = Length();
    if (length == 0) return 0;
    if (position <= 0 || position > length) return position;
    const wchar_t* text = Get();
    const wchar_t before = text[position - 1];
    if (before == L'[') return position - 1;
    // A ']' as the next bracket means that the position is inside a bracketed name, which then
    // begins at the nearest '[' to the left.
    const int nextBracket = FindAnyOf(L"[]", position);
    if (before == L']' || (nextBracket >= 0 && text[nextBracket] == L']')) {
        const int open = FindLastChar(L'[', position);
        return open < 0 ? position : open;
    }
    int start = position;
    while (start > 0 && IsIdentifierUnit(text[start - 1])) --start;
    return start;
}

WString WString::WordAt(int column, int* before) const
{
    const int length = Length();
    if (before) *before = 0;
    if (column < 0 || column > length) return WString();
    const wchar_t* text = Text();
    int start = column;
    bool inLiteral = false;
    int brackets = 0, open = kNone;
    // Brackets have to be followed from the start of the text, because those inside a literal do
    // not open a name.
    for (int index = 0; index < column; ++index) {
        if (text[index] == L'"')
            inLiteral = !inLiteral;
        else if (!inLiteral && text[index] == L'[')
            ++brackets, open = index;
        else if (!inLiteral && text[index] == L']')
            --brackets;
    }
    if (brackets > 0 && open >= 0)
        start = open;
    else if (text[column] != L'[')
        while (start > 0 && IsIdentifierUnit(text[start - 1])) --start;
    // A column right after a word still gets that word: in ab.cd column 2 gives ab with 2 units
    // before it, and column 4 gives cd with 1.
    int end = EndOfIdentifier(column);
    if (end < 0) end = length;
    if (end < start) end = start;
    if (before) *before = column - start;
    return Mid(start, end - start);
}

namespace {

/// Where the literal that holds `column` opens, and the index just after it closes. A doubled quote belongs to the
/// literal it stands in.
std::pair<int, int> LiteralAround(const wchar_t* text, int length, int column)
{
    int open = 0, closedAt = kNone;
    bool inLiteral = false;
    // The caller makes sure that an odd number of quotes lies before `column`, so that the walk
    // ends inside a literal.
    for (int index = 0; index < column; ++index) {
        if (text[index] != L'"') continue;
        inLiteral = !inLiteral;
        if (!inLiteral)
            closedAt = index;
        else if (closedAt != index - 1)
            open = index;
    }
    for (int end = column; end < length; ++end) {
        if (text[end] != L'"') continue;
        // Reads the terminator at most. A doubled quote is stepped over as a pair; a literal that
        // is never closed runs to the end of the text.
        if (text[end + 1] != L'"') return {open, end + 1};
        ++end;
    }
    return {open, length};
}

} // namespace

WString WString::ExpressionAt(int column, int* identifierOffset, int* expressionOffset) const
{
    int identifier = 0, expression = 0;
    // The work sits in a lambda so that each early return still passes the code below that hands
    // out the offsets.
    WString result = [&] {
        const int length = Length();
        if (column < 0 || column > length || length == 0) return WString();
        const wchar_t* text = Get();

        // An odd number of quotes to the left puts the column in a literal. The literal is then
        // the whole expression, and both offsets lead to its opening quote.
        if (CountCharInRange(L'"', 0, column) % 2) {
            const auto [open, close] = LiteralAround(text, length, column);
            identifier = expression = column - open;
            return Mid(open, close - open);
        }

        int before = 0;
        const WString word = WordAt(column, &before);
        const int lastBracket = FindLastAnyOf(L"[]", column);
        const bool inBracket = lastBracket >= 0 && text[lastBracket] == L'[';
        int scan = column;
        // On the first unit of an identifier the backward walk would miss that identifier, so it
        // starts from its end instead. In a.b column 2 moves the scan to 3.
        if (!inBracket && column < length && IsIdentifierUnit(text[column]) &&
            (column == 0 || !IsIdentifierUnit(text[column - 1]))) {
            scan = EndOfIdentifier(column);
            if (scan < 0) scan = length;
        }
        int end = EndOfIdentifier(column);
        if (end < 0) end = length;

        bool identifierFixed = false;
        int stop = scan; // the walk stops just after this
        const bool leadingDot =
            text[scan] == L'.' && (scan == 0 || (text[scan - 1] != L')' && !IsIdentifierUnit(text[scan - 1])));
        if (!leadingDot) {
            bool inLastIdentifier = true, inLiteral = false, inName = false;
            int depth = 0;
            int index = scan - 1;
            // In x = f(a, b).c with column 13, the walk passes c, the dot and the arguments, and
            // stops at the space at index 3. The expression is f(a, b).c, 9 units back, and its
            // last identifier is 1 unit back.
            for (; index >= 0; --index) {
                const wchar_t here = text[index];
                // Going backward, a literal is entered at its closing quote and a bracketed name
                // at its ']'. A doubled quote leaves the literal and enters it again at once.
                if (inLiteral) {
                    inLiteral = here != L'"';
                    continue;
                }
                if (inName) {
                    inName = here != L'[';
                    continue;
                }
                if (here == L']') {
                    inName = true;
                    if (depth == 0) inLastIdentifier = false;
                    continue;
                }
                if (IsIdentifierUnit(here)) continue;
                // The first unit that is not part of an identifier fixes where the last identifier
                // begins, just after it.
                if (inLastIdentifier) {
                    inLastIdentifier = false;
                    identifierFixed = true;
                    identifier = column - (index + 1);
                }
                if (here == L'&' || here == L'!' || here == L'.') continue;
                // A blank ends the expression only outside parentheses; between arguments it is
                // walked over.
                if ((here == L' ' || here == L'\t' || here == L'\r') && depth == 0) break;
                if (here == L' ' || here == L'\t') continue;
                if (here == L'"') {
                    inLiteral = true;
                    continue;
                }
                if (here == L')') {
                    ++depth;
                    continue;
                }
                if (here == L'(' && depth > 0) {
                    --depth;
                    continue;
                }
                // Inside parentheses commas and operators belong to an argument and are passed. At
                // depth 0 they end the walk, as does a '(' that encloses the column.
                if (depth == 0) break;
            }
            // The walk reached the start of the text having met a single identifier, or with a ')'
            // that nothing opens, as in b).c. The word at the column is the answer then.
            if (index < 0 && (inLastIdentifier || depth != 0)) {
                identifier = expression = before;
                return word;
            }
            stop = index + 1;
        }
        int start = stop;
        while (start < column && IsBlankChar(text[start])) ++start;
        expression = column - start;
        if (!identifierFixed) identifier = expression;
        return end > start ? Mid(start, end - start) : WString();
    }();
    if (identifierOffset) *identifierOffset = identifier;
    if (expressionOffset) *expressionOffset = expression;
    return result;
}

WString WString::MemberPath() const
{
    WStringBuilder path;
    const wchar_t* text = Text();
    int depth = 0;
    bool inLiteral = false, inName = false, inBang = false, callPending = false, hasArguments = false;
    auto write = [&](wchar_t unit) {
        // Drops what stands in parentheses or after a '!', so the branches below can write without
        // testing for either.
        if (depth == 0 && !inBang) path.AddChar(unit);
    };
    for (int index = 0; text[index]; ++index) {
        const wchar_t here = text[index];
        const wchar_t previous = index ? text[index - 1] : 0;
        if (inLiteral) {
            inLiteral = here != L'"';
            continue;
        }
        if (inName) {
            // A bracketed name is copied with its spaces and dots up to the ']'.
            write(here);
            inName = here != L']';
            continue;
        }
        if (here == L'"') {
            write(here);
            if (depth > 0) hasArguments = true;
            inLiteral = true;
            continue;
        }
        if (here == L'(') {
            // Only a '(' directly after a name or another ')' is a call or an index. Other
            // parentheses are grouping: their contents are dropped and leave no mark.
            if (depth == 0 && (IsIdentifierUnit(previous) || previous == L')'))
                callPending = true, hasArguments = false;
            ++depth;
            continue;
        }
        if (here == L')') {
            // The depth must be back at 0 before the '*' is written, or `write` would drop it.
            // Empty parentheses leave nothing, so a.f().c gives a.f.c.
            if (depth > 0 && --depth == 0 && callPending) {
                if (hasArguments) write(L'*');
                callPending = false;
            }
            continue;
        }
        if (depth > 0) {
            if (!IsBlankChar(here)) hasArguments = true;
            continue;
        }
        if (here == L'!') {
            // Written before `inBang` is set, which would suppress it. In rs!Name.Value the name
            // is dropped and the dot ends the suppression, giving rs*.Value.
            if (IsIdentifierUnit(previous) || previous == L')') write(L'*');
            inBang = true;
            continue;
        }
        if (here == L'.' && inBang) inBang = false;
        // Set even while `inBang` holds, so that a dot inside the brackets does not end the
        // suppression: rs![a.b].c gives rs*.c.
        if (here == L'[') inName = true;
        if (here == L' ') continue;
        write(here == L'\t' ? L' ' : here);
    }
    return path.TakeString();
}

} // namespace kvb::ide
