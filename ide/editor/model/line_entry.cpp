// One line of a view: its characters, columns, kind and words, and the re-casing of its identifiers.
#include "ide/editor/model/edit_view.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/ident_table.h"
#include <korvane/automation.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvb::ide {

// Reads and rewrites single lines of a view. A line's characters are either a private counted copy
// or a span inside the view's text that ends where the next entry starts; GetText hides the
// difference, and the column, word and copying methods build on it. Edits go through SetTextN,
// which makes the line private, drops its kind and keeps the view's text length in step, and
// GetKindFor classifies the line again on demand. PrettyListed works out the re-cased text without
// touching the line, either for display or for PrettyList to store.
const wchar_t* LineEntry::GetText(int* count) const
{
    if (isPrivate_) {
        *count = privateLength_;
        return privateText_.Text();
    }
    // The span takes in the line's CR LF, which is not counted: a distance of 7 to the next start
    // gives 5 characters. The entry after this one must exist even for the last line, as its start
    // is read unchecked.
    const wchar_t* end = Next()->start_;
    *count = start_ && end && end - start_ >= 2 ? static_cast<int>(end - start_) - 2 : 0;
    return start_ ? start_ : L"";
}

int LineEntry::Length() const
{
    int count = 0;
    GetText(&count);
    return count;
}

WString LineEntry::GetTextWithBreak() const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    std::wstring text(chars, count);
    text.append(L"\r\n");
    return line_text::MakeString(text);
}

wchar_t* LineEntry::CopyWithBreak(wchar_t* buffer) const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    buffer = std::copy(chars, chars + count, buffer);
    *buffer++ = L'\r';
    *buffer++ = L'\n';
    return buffer;
}

bool LineEntry::EndsWithContinuation() const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return count >= 2 && chars[count - 2] == L' ' && chars[count - 1] == L'_';
}

int LineEntry::DisplayWidth() const { return ColumnOfIndex(kNone); }

int LineEntry::ColumnOfIndex(int index) const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return line_text::ColumnOfIndex(chars, count, owner_->tabWidth_, index);
}

// A column inside a tab gives the tab's own index: with a tab width of 4, columns 1 to 3 of "a",
// tab, "b" give 1 and column 4 gives 2.
int LineEntry::IndexOfColumn(int column) const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return line_text::IndexOfColumn(chars, count, owner_->tabWidth_, column);
}

WString LineEntry::LeftColumns(int column) const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return line_text::MakeString(chars, IndexOfColumn(column));
}

WString LineEntry::MidColumns(int from, int to) const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    int first = IndexOfColumn(from);
    // A `to` left of `from` yields an empty string instead of a negative length.
    int last = std::max(first, IndexOfColumn(to));
    return line_text::MakeString(chars + first, last - first);
}

WString LineEntry::ExpandedText() const
{
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return line_text::MakeString(line_text::ExpandTabs(chars, count, owner_->tabWidth_));
}

WString LineEntry::GetDisplayText()
{
    std::wstring shown;
    if (!PrettyListed(false, shown)) return ExpandedText();
    return line_text::MakeString(
        line_text::ExpandTabs(shown.data(), static_cast<int>(shown.size()), owner_->tabWidth_));
}

WString LineEntry::GetTextPretty(bool recase)
{
    std::wstring shown;
    if (recase && PrettyListed(false, shown))
        return line_text::MakeString(shown.data(), static_cast<int>(shown.size()));
    int count = 0;
    const wchar_t* chars = GetText(&count);
    return line_text::MakeString(chars, count);
}

// Text, length and kind stay the same here, so unlike SetTextN there is no length to adjust and no
// change to report.
bool LineEntry::MakePrivate()
{
    if (isPrivate_) return true;
    int count = 0;
    const wchar_t* chars = GetText(&count);
    WString copy = line_text::MakeString(chars, count);
    if (count && copy.IsEmpty()) return false;
    privateText_ = std::move(copy);
    privateLength_ = count;
    isPrivate_ = true;
    owner_->hasPrivateLines_ = true;
    return true;
}

bool LineEntry::SetTextN(const wchar_t* text, int count)
{
    // Copying before the old text is let go allows `text` to point into this very line, and a
    // failure leaves the line as it was.
    WString copy = line_text::MakeString(text, count);
    // MakeString returns an empty holder when it gets no buffer; text that begins with a NUL is
    // not taken for that failure.
    if (count > 0 && copy.IsEmpty() && text[0]) return false;
    int oldLength = Length();
    LineKind oldKind = kind_;
    privateText_ = std::move(copy);
    privateLength_ = std::max(count, 0);
    isPrivate_ = true;
    kind_ = line_kind::kUnclassified;
    EditView& view = *owner_;
    view.hasPrivateLines_ = true;
    // Only the difference is added, so 8 characters in place of 5 add 3. Entries beyond lineCount_
    // do not count towards the total.
    if (this - view.lines_ <= view.lineCount_) view.textLength_ += privateLength_ - oldLength;
    view.NotifyKindChange(*this, oldKind);
    return true;
}

bool LineEntry::Append(const wchar_t* text, int count)
{
    int length = 0;
    const wchar_t* chars = GetText(&length);
    std::wstring joined(chars, length);
    joined.append(text, count);
    return SetTextN(joined.data(), static_cast<int>(joined.size()));
}

LineKind LineEntry::GetKind() const
{
    if (kind_ == line_kind::kUnclassified) return kind_;
    return KindForDialect(kind_, static_cast<Dialect>(owner_->Language()));
}

LineKind LineEntry::GetKindFor(LineKind mask)
{
    if (kind_ == line_kind::kUnclassified) {
        int count = 0;
        const wchar_t* chars = GetText(&count);
        bool endsOnly = mask == (line_kind::kClosesBlock | line_kind::kProcedureLevel);
        // This early answer is not stored: the line stays unclassified, so a later call with a
        // wider mask still classifies it in full.
        if (endsOnly && !StartsWithEnd(chars)) return 0;
        // A span of the view's text runs on into the next lines, which the classifier does not read.
        kind_ = count ? ClassifyLine(chars) : 0;
        owner_->NotifyKindChange(*this, kind_);
    }
    return GetKind();
}

// ---- Words, on the line's display text ----

namespace {

bool IsWordUnit(wchar_t unit) { return IdentCharClass::IsIdentifierChar(unit); }

} // namespace

// With tabs expanded, a display column is also a character index. In "x = total", column 6 has its
// word start at 4 and its word end at 9; columns outside the line are clamped.
int LineEntry::WordStart(int column)
{
    WString text = ExpandedText();
    int c = std::clamp(column, 0, text.Length());
    while (c > 0 && IsWordUnit(text.Get()[c - 1])) --c;
    return c;
}

int LineEntry::WordEnd(int column)
{
    WString text = ExpandedText();
    int length = text.Length();
    int c = std::clamp(column, 0, length);
    while (c < length && IsWordUnit(text.Get()[c])) ++c;
    return c;
}

// A column already on a word character is returned as it is, and the length is returned when no
// word follows.
int LineEntry::NextWordStart(int column)
{
    WString text = ExpandedText();
    int length = text.Length();
    int c = std::clamp(column, 0, length);
    while (c < length && !IsWordUnit(text.Get()[c])) ++c;
    return c;
}

int LineEntry::PrevWordEnd(int column)
{
    WString text = ExpandedText();
    int c = std::clamp(column, 0, text.Length());
    while (c > 0 && !IsWordUnit(text.Get()[c - 1])) --c;
    return c;
}

// ---- Pretty-listing ----

void LineEntry::PrettyList(bool commit)
{
    std::wstring result;
    if (!PrettyListed(commit, result)) return;
    int length = 0;
    const wchar_t* chars = GetText(&length);
    // Storing only a real difference lets an unchanged line keep its span and its kind.
    if (result.size() != static_cast<size_t>(length) || !std::equal(result.begin(), result.end(), chars))
        SetTextN(result.data(), static_cast<int>(result.size()));
}

bool LineEntry::PrettyListed(bool commit, std::wstring& result)
{
    EditView& view = *owner_;
    SheetHost& host = view.Host();
    if (this - view.lines_ == view.editedLine_ || !view.IsCodeSheet()) return false;
    if (!host.IsPrettyListing() || host.IsRemote() || host.IsReadOnly()) return false;
    int length = 0;
    const wchar_t* chars = GetText(&length);
    if (length == 0) return false;

    // The first table that knows a word decides its spelling, so keywords come before the sheet's
    // own names.
    std::vector<const IdentTable*> tables;
    for (int i = 0; i < kKeywordTableCount; ++i)
        if (const IdentTable* table = host.KeywordTable(i)) tables.push_back(table);
    int lookupCount = 0;
    if (IdentTable* const* lookup = view.OwnerSheet().GetLookupTables(&lookupCount))
        for (int i = 0; i < lookupCount; ++i)
            if (lookup[i]) tables.push_back(lookup[i]);

    result.assign(chars, static_cast<size_t>(length));
    // Lookups read this upper-case copy at the same offsets as `result`, which works because the
    // mapping keeps the length.
    std::wstring upper(chars, length);
    LCMapStringW(OA_NlsGetThreadLocale(), LCMAP_UPPERCASE, chars, length, upper.data(), length);

    wchar_t previous = 0;
    for (int i = 0; i < length;) {
        wchar_t unit = result[i];
        if (unit == L'"' || unit == L'[') {
            // Strings and bracketed names are skipped whole, or to the line's end when unclosed. A
            // doubled quote simply reads as two strings side by side.
            size_t close = result.find(unit == L'"' ? L'"' : L']', i + 1);
            i = close == std::wstring::npos ? length : static_cast<int>(close) + 1;
            continue;
        }
        if (unit == L'\'') break;
        // A dot is tried as a start itself. If nothing hashes from it, it becomes `previous`, and
        // the name behind it is left as typed.
        bool startsWord = unit == L'.' || (IsWordUnit(unit) && !IsWordUnit(previous) && previous != L'.');
        if (!startsWord) {
            previous = unit;
            ++i;
            continue;
        }
        int hashed = 0;
        std::uint32_t hash = HashIdentifier(upper.c_str() + i, &hashed);
        if (hashed == 0) {
            previous = unit;
            ++i;
            continue;
        }
        bool endsScan = false;
        for (const IdentTable* table : tables) {
            const wchar_t* spelling = table->Find(hash, upper.c_str() + i, hashed);
            if (!spelling) continue;
            // The spelling overwrites exactly as many units as were hashed, so only the case
            // changes and the offsets stay valid.
            std::copy(spelling, spelling + hashed, result.begin() + i);
            // Everything after Rem is a comment and keeps its case.
            endsScan = hashed == 3 && spelling[0] == L'R' && spelling[1] == L'e' && spelling[2] == L'm';
            break;
        }
        if (endsScan) break;
        i += hashed;
        previous = L' ';
    }

    if (commit) {
        size_t first = result.find_first_not_of(L" \t");
        // The word must be all that follows the indentation: "endif" is split in two words, "endif
        // x" is not.
        if (first != std::wstring::npos && result.size() - first == 5 &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, result.c_str() + first, 5, L"endif", 5) == CSTR_EQUAL)
            result.replace(first, 5, L"End If");
        // Only the indentation is expanded; tabs further along the line stay.
        if (view.tabAsSpaces_ && first != std::wstring::npos && result.find(L'\t') < first)
            result.replace(0, first, line_text::ExpandTabs(result.data(), static_cast<int>(first), view.tabWidth_));
        size_t last = result.find_last_not_of(L" \t");
        result.erase(last == std::wstring::npos ? 0 : last + 1);
    }
    return true;
}

} // namespace kvb::ide
