// The holder's storage, assignment, editing and plain searches.
#include "ide/editor/text/wstring.h"

#include "ide/editor/text/char_class.h"
#include "ide/editor/text/text_units.h"
#include "library/ide_services.h"

#include <korvane/automation.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <iterator>

namespace kvb::ide {

namespace {

using units::CharSize;
using units::InSet;
using units::OrEmpty;

/// A fresh buffer holding `first` and `second` one after the other; null on failure or when both are empty.
wchar_t* Joined(const wchar_t* first, int firstLength, const wchar_t* second, int secondLength)
{
    const int length = firstLength + secondLength;
    if (length == 0) return nullptr;
    wchar_t* buffer = WString::AllocateBuffer(length);
    if (!buffer) return nullptr;
    // The length checks keep a null pointer, which stands for an empty text, away from memcpy.
    if (firstLength) std::memcpy(buffer, first, firstLength * sizeof(wchar_t));
    if (secondLength) std::memcpy(buffer + firstLength, second, secondLength * sizeof(wchar_t));
    buffer[length] = 0;
    return buffer;
}

} // namespace

// ---- free functions on texts ----

int TextLength(const wchar_t* text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

int TextLengthMax(const wchar_t* text, int limit)
{
    // A negative limit means no limit, which is how kNone asks for the whole text.
    if (!text || limit == 0) return 0;
    int length = 0;
    while (text[length] && (limit < 0 || length < limit)) ++length;
    return length;
}

int CopyTextN(wchar_t* buffer, const wchar_t* text, int size)
{
    if (!buffer || size < 1) return 0;
    // `size` counts the terminator too: with size 4, "abcdef" is stored as "abc" and 3 is
    // returned. A null text stores an empty one.
    const int length = TextLengthMax(text, size - 1);
    if (length) std::memcpy(buffer, text, length * sizeof(wchar_t));
    buffer[length] = 0;
    return length;
}

wchar_t LastChar(const wchar_t* text)
{
    const int length = TextLength(text);
    return length ? text[length - 1] : 0;
}

int CountSubstring(const wchar_t* text, const wchar_t* part)
{
    const int partLength = TextLength(part);
    if (!text || !*text || partLength == 0) return 0;
    int count = 0;
    // Each search resumes behind the last match, so matches do not overlap: "aa" is found twice in
    // "aaaa". Replace sizes its buffer from this count and must step through the text in the same
    // way.
    for (const wchar_t* found = std::wcsstr(text, part); found; found = std::wcsstr(found + partLength, part)) ++count;
    return count;
}

// ---- storage ----

wchar_t* WString::AllocateBuffer(int count)
{
    if (count < 0) return nullptr;
    // The extra unit is for the terminator, which the caller has to write, as the memory is not
    // initialized. Buffers come from the malloc family, so a block that WStringBuilder grew with
    // realloc can be attached and freed here.
    return static_cast<wchar_t*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
}

void WString::FreeBuffer(wchar_t* buffer) { std::free(buffer); }

WString& WString::operator=(const WString& other)
{
    if (this != &other) Assign(other.text_);
    return *this;
}

WString& WString::operator=(WString&& other) noexcept
{
    // Detach empties `other` first, then Attach frees what this holder had.
    if (this != &other) Attach(other.Detach());
    return *this;
}

void WString::Attach(wchar_t* buffer)
{
    // Attaching the buffer already held must do nothing; otherwise it would be freed and then
    // kept.
    if (buffer == text_) return;
    FreeBuffer(text_);
    text_ = buffer;
}

wchar_t* WString::Detach()
{
    wchar_t* buffer = text_;
    text_ = nullptr;
    return buffer;
}

void WString::Free() { Attach(nullptr); }

// Looks no further than needed instead of measuring the whole text. In "abc", index 2 gives 3 > 2,
// true; index 3 gives 3 > 3, false. An empty holder has no valid index.
bool WString::StartsBefore(int index) const { return index >= 0 && TextLengthMax(text_, index + 1) > index; }

// ---- construct and assign ----

void WString::InitFromText(const wchar_t* text) { InitFromTextN(text, kNone); }

void WString::InitFromTextN(const wchar_t* text, int count)
{
    // The old buffer is gone before `text` is read, so `text` must not point into this holder.
    // AssignN alone has no such condition.
    Free();
    AssignN(text, count);
}

void WString::InitCopy(const WString& other) { InitFromText(other.text_); }

void WString::InitFromWString(const WString* other) { InitFromText(other ? other->text_ : nullptr); }

void WString::InitConcat(const wchar_t* first, const wchar_t* second)
{
    Free();
    AssignConcat(first, second);
}

void WString::InitConcat3(const wchar_t* first, const wchar_t* second, const wchar_t* third)
{
    Free();
    AssignConcat3(first, second, third);
}

WString WString::Concat(const wchar_t* other) const
{
    WString result;
    // `result` is new and has nothing to free, so the buffer is stored directly. If allocation
    // fails, the result is empty.
    result.text_ = Joined(text_, Length(), other, TextLength(other));
    return result;
}

void WString::Assign(const wchar_t* text)
{
    if (text == text_) return;
    AssignN(text, kNone);
}

void WString::AssignN(const wchar_t* text, int count)
{
    // Assigning the whole of its own text changes nothing, so the copy is skipped. With a smaller
    // count the call goes on and cuts the text.
    if (text && text == text_ && (count < 0 || count >= Length())) return;
    // Joined finishes its copy before Attach frees the old buffer, so `text` may lie inside this
    // holder. The appends and concatenations rely on the same order. A failed allocation gives
    // null and leaves the holder empty.
    Attach(Joined(text, TextLengthMax(text, count), nullptr, 0));
}

void WString::AssignConcat(const wchar_t* first, const wchar_t* second)
{
    Attach(Joined(first, TextLength(first), second, TextLength(second)));
}

void WString::AssignConcat3(const wchar_t* first, const wchar_t* second, const wchar_t* third)
{
    const int firstLength = TextLength(first), secondLength = TextLength(second), thirdLength = TextLength(third);
    wchar_t* buffer = nullptr;
    // Three empty parts need no buffer; the holder then ends up with null, as it does when
    // allocation fails.
    if (firstLength + secondLength + thirdLength) buffer = AllocateBuffer(firstLength + secondLength + thirdLength);
    if (buffer) {
        const wchar_t* parts[] = {first, second, third};
        const int lengths[] = {firstLength, secondLength, thirdLength};
        wchar_t* end = buffer;
        for (int part = 0; part < 3; ++part) {
            if (lengths[part]) std::memcpy(end, parts[part], lengths[part] * sizeof(wchar_t));
            // `end` moves on past each part, so after the loop it stands where the terminator
            // belongs.
            end += lengths[part];
        }
        *end = 0;
    }
    Attach(buffer);
}

void WString::Fill(wchar_t unit, int count)
{
    // A zero unit is refused because it would end the text at its first position. It empties the
    // holder, as does a count of 0 or less.
    wchar_t* buffer = count > 0 && unit ? AllocateBuffer(count) : nullptr;
    if (buffer) {
        std::wmemset(buffer, unit, count);
        buffer[count] = 0;
    }
    Attach(buffer);
}

void WString::AssignAnsi(const char* text)
{
    BSTR wide = OA_OLESTRFromStringA(text);
    // AssignN makes its own copy, so the temporary BSTR still has to be freed afterwards.
    AssignN(wide, OA_SysStringLen(wide));
    OA_SysFreeString(&wide);
}

// ---- string resources ----

void WString::LoadResource(UINT id, const wchar_t* fallback)
{
    constexpr UINT kNoString = 65535;
    constexpr int kLongestResource = 512;
    // This id means that there is no text: the holder is emptied and the fallback is not used.
    if (id == kNoString) return Free();
    wchar_t buffer[kLongestResource];
    buffer[0] = 0;
    // A zero result moves on to the caller's fallback, and without one to the fixed text.
    if (OA_NlsLoadStringW(id, buffer, kLongestResource)) return Assign(buffer);
    Assign(fallback ? fallback : L"String not defined.");
}

void WString::LoadResourceOrNumber(UINT id, int number)
{
    wchar_t digits[16];
    _itow(number, digits, 10);
    // The digits live on the stack, which is enough because LoadResource copies the fallback. For
    // id 65535 the holder ends up empty, without the number.
    LoadResource(id, digits);
}

// ---- append and edit ----

void WString::Append(const wchar_t* text) { AppendN(text, kNone); }

void WString::AppendN(const wchar_t* text, int count)
{
    const int added = TextLengthMax(text, count);
    if (added == 0) return;
    // The old text is read before it is freed, so a holder can append its own text. When memory
    // runs out the old text is lost too, and the holder is empty.
    Attach(Joined(text_, Length(), text, added));
}

void WString::Insert(const wchar_t* text, int index)
{
    const int added = TextLength(text);
    if (added == 0) return;
    const int length = Length();
    // An index outside the text is moved to the nearer end: a negative one inserts in front, one
    // past the end appends.
    if (index < 0 || index > length) index = index < 0 ? 0 : length;
    wchar_t* buffer = AllocateBuffer(length + added);
    if (buffer) {
        std::memcpy(buffer, Text(), index * sizeof(wchar_t));
        std::memcpy(buffer + index, text, added * sizeof(wchar_t));
        // The + 1 brings the terminator along. Inserting "XY" at 1 in "abc" copies 1, 2 and 3
        // units and gives "aXYbc".
        std::memcpy(buffer + index + added, Text() + index, (length - index + 1) * sizeof(wchar_t));
    }
    Attach(buffer);
}

void WString::Delete(int index, int count)
{
    const int length = Length();
    if (index < 0 || index >= length || count == 0) return;
    // A negative count deletes up to the end. Comparing with `length - index` avoids the sum of
    // index and count, which could overflow for a huge count.
    if (count < 0 || count >= length - index) return Truncate(index);
    // Deleting 2 units at 1 from "abcdef" moves 6 - 1 - 2 + 1 = 4 units, "def" and the terminator,
    // and leaves "adef".
    std::memmove(text_ + index, text_ + index + count, (length - index - count + 1) * sizeof(wchar_t));
}

void WString::Truncate(int count)
{
    if (count < 0) return;
    // A text cut to nothing gives up its buffer, so the holder goes back to null instead of
    // keeping an empty string.
    if (count == 0) return Free();
    // Writes only when the text is longer than `count`; otherwise the position could lie outside
    // the buffer.
    if (TextLengthMax(text_, count + 1) > count) text_[count] = 0;
}

void WString::DropLastChar()
{
    const int length = Length();
    if (length) Truncate(length - 1);
}

void WString::TrimLeft()
{
    const int start = FindNonBlank(0);
    // No index means that the text is empty or all blanks, and either way nothing is left to keep.
    if (start < 0) return Free();
    if (start > 0) Delete(0, start);
}

void WString::TrimRight() { Truncate(EndWithoutTrailingBlanks(Length())); }

void WString::Trim()
{
    // Cutting the end first leaves fewer units for TrimLeft to move.
    TrimRight();
    TrimLeft();
}

void WString::SetCharAt(int index, wchar_t unit)
{
    // A zero unit is refused because it would cut the text short.
    if (unit && index >= 0 && index < Length()) text_[index] = unit;
}

void WString::ReplaceChar(wchar_t from, wchar_t to)
{
    if (!from || !text_) return;
    // The end is fixed before the loop, so a `to` of zero, which writes terminators into the text,
    // does not stop the replacing at the first match.
    for (wchar_t *cursor = text_, *end = text_ + Length(); cursor < end; ++cursor)
        if (*cursor == from) *cursor = to;
}

void WString::ReplaceCharOutsideQuotes(wchar_t from, wchar_t to)
{
    if (!from || !to || !text_) return;
    bool inLiteral = false;
    for (wchar_t* cursor = text_; *cursor; ++cursor) {
        // A doubled quote inside a literal flips the state twice and so leaves it unchanged.
        // Quotes themselves are never replaced, even when `from` is one.
        if (*cursor == L'"')
            inLiteral = !inLiteral;
        else if (!inLiteral && *cursor == from)
            *cursor = to;
    }
}

void WString::ReplaceCharOutsideLiterals(wchar_t from, wchar_t to)
{
    if (!from || !to || !text_) return;
    bool inLiteral = false, inDate = false;
    for (wchar_t* cursor = text_; *cursor; ++cursor) {
        // Each kind of literal hides the other's mark: a quote between # marks opens nothing, nor
        // does a # between quotes. Replacing commas by semicolons turns a,"b,c",#1,2# into
        // a;"b,c";#1,2#.
        if (*cursor == L'"' && !inDate)
            inLiteral = !inLiteral;
        else if (*cursor == L'#' && !inLiteral)
            inDate = !inDate;
        else if (!inLiteral && !inDate && *cursor == from)
            *cursor = to;
    }
}

void WString::Replace(const wchar_t* from, const wchar_t* to)
{
    const int fromLength = TextLength(from), toLength = TextLength(to);
    if (fromLength == 0 || IsEmpty()) return;
    // Equal lengths need no new buffer. The search goes on behind the text just written, so a
    // replacement that contains `from` is not matched again.
    if (fromLength == toLength) {
        for (wchar_t* found = std::wcsstr(text_, from); found; found = std::wcsstr(found + toLength, from))
            std::memcpy(found, to, toLength * sizeof(wchar_t));
        return;
    }
    const int count = CountSubstring(text_, from);
    if (count == 0) return;
    // Replacing "--" by "+" in "a--b--c" gives 7 + 2 * (1 - 2) = 5 for "a+b+c".
    const int length = Length() + count * (toLength - fromLength);
    // A result of length 0 gets no buffer, and Attach then empties the holder, just as after a
    // failed allocation.
    wchar_t* buffer = length ? AllocateBuffer(length) : nullptr;
    if (buffer) {
        wchar_t* out = buffer;
        const wchar_t* rest = text_;
        for (const wchar_t* found = std::wcsstr(rest, from); found; found = std::wcsstr(rest, from)) {
            std::memcpy(out, rest, (found - rest) * sizeof(wchar_t));
            out += found - rest;
            if (toLength) std::memcpy(out, to, toLength * sizeof(wchar_t));
            out += toLength;
            rest = found + fromLength;
        }
        // Copies what follows the last match, together with the terminator.
        std::wcscpy(out, rest);
    }
    // `rest` and `found` point into the old text, so it may be freed only after the loop.
    Attach(buffer);
}

/// Puts `inserted` in place of `removed` units at `at`, in the same buffer where the text does not grow and in one
/// grown with blanks where it does. A failed allocation empties the holder.
bool WString::SpliceInPlace(int at, int removed, const wchar_t* inserted, int insertedLength)
{
    const int length = Length();
    const int newLength = length - removed + insertedLength;
    // `inserted` must not point into this holder: growing frees the buffer it would be read from.
    if (insertedLength > removed) {
        WString grown;
        // Filling with a nonblank-free run of the full new length puts the terminator in its final
        // place; the real text is then copied over the blanks.
        grown.Fill(L' ', newLength);
        if (grown.IsEmpty()) {
            Free();
            return false;
        }
        std::memcpy(grown.text_, text_, length * sizeof(wchar_t));
        Attach(grown.Detach());
    }
    // The tail moves before the new text is written, which would otherwise overwrite it when
    // growing. For "a=b" with "==" in place of "=", the one unit at 2 goes to 3, then "==" is
    // written at 1.
    std::memmove(text_ + at + insertedLength, text_ + at + removed, (length - at - removed) * sizeof(wchar_t));
    if (insertedLength) std::memcpy(text_ + at, inserted, insertedLength * sizeof(wchar_t));
    text_[newLength] = 0;
    if (newLength == 0) Free();
    return true;
}

void WString::ReplaceOutsideQuotes(const wchar_t* from, const wchar_t* to)
{
    const int fromLength = TextLength(from), toLength = TextLength(to);
    if (fromLength == 0) return;
    // The next search starts behind the inserted text, so a replacement that contains `from`
    // cannot make the loop endless. After a failed splice the holder is empty and there is nothing
    // to go on with.
    for (int found = FindOutsideQuotes(from, 0); found >= 0; found = FindOutsideQuotes(from, found + toLength))
        if (!SpliceInPlace(found, fromLength, to, toLength)) return;
}

void WString::ReplaceFirstInPlace(const wchar_t* from, const wchar_t* to)
{
    const int fromLength = TextLength(from);
    // An empty `from` counts as not found, so nothing is inserted.
    const int found = fromLength ? Find(from, 0) : kNone;
    if (found >= 0) SpliceInPlace(found, fromLength, to, TextLength(to));
}

namespace {

/// Maps `count` units in place with LCMapStringW in the thread locale; unchanged when the mapping would change the
/// length, which in-place mapping cannot hold.
void MapCase(wchar_t* text, int count, DWORD flags)
{
    if (!text || count <= 0) return;
    wchar_t small[64];
    // Up to 63 units are mapped on the stack, longer texts in a heap buffer. If that cannot be
    // allocated, the text keeps its case.
    wchar_t* mapped = count < static_cast<int>(std::size(small)) ? small : WString::AllocateBuffer(count);
    if (!mapped) return;
    if (LCMapStringW(OA_NlsGetThreadLocale(), flags, text, count, mapped, count) == count)
        std::memcpy(text, mapped, count * sizeof(wchar_t));
    if (mapped != small) WString::FreeBuffer(mapped);
}

} // namespace

void WString::ToUpper() { MapCase(text_, Length(), LCMAP_UPPERCASE); }

void WString::ToLower() { MapCase(text_, Length(), LCMAP_LOWERCASE); }

void WString::Capitalize()
{
    const int length = Length();
    if (!length) return;
    // The first character may be a surrogate pair; mapping both halves together keeps it whole.
    const int first = CharSize(text_, 0);
    MapCase(text_, first, LCMAP_UPPERCASE);
    // The rest is lowered, not left alone: "hELLO" becomes "Hello". For a single character the
    // count is 0 and MapCase returns at once.
    MapCase(text_ + first, length - first, LCMAP_LOWERCASE);
}

void WString::Quote()
{
    const int length = Length();
    const int quotes = CountCharInRange(L'"', 0, length);
    // Room for the text, one more unit for each quote to be doubled, and the two outer quotes. The
    // 8 units of say "hi" need 8 + 2 + 2 = 12. An empty holder becomes a pair of quotes.
    wchar_t* buffer = AllocateBuffer(length + quotes + 2);
    if (buffer) {
        wchar_t* out = buffer;
        *out++ = L'"';
        for (int index = 0; index < length; ++index) {
            if (text_[index] == L'"') *out++ = L'"';
            *out++ = text_[index];
        }
        *out++ = L'"';
        *out = 0;
    }
    Attach(buffer);
}

void WString::Unquote()
{
    if (FirstChar() != L'"') return;
    // Writing starts one unit behind reading and never overtakes it, so the text can be rewritten
    // in its own buffer.
    wchar_t* out = text_;
    for (const wchar_t* in = text_ + 1; *in; ++in) {
        if (*in == L'"') {
            if (in[1] != L'"') continue; // the closing quote
            // Skips the first of two quotes so that the second is copied: "a""b" becomes a"b.
            ++in;
        }
        *out++ = *in;
    }
    *out = 0;
    // A text of just two quotes leaves an empty string, whose buffer is given up as in Truncate.
    if (IsEmpty()) Free();
}

void WString::NormalizeLineBreaks()
{
    auto has = [this](auto lone) {
        for (int index = 0; text_ && text_[index]; ++index)
            if (lone(index)) return true;
        return false;
    };
    // Only a carriage return without a line feed starts this pass. Widening every one also turns
    // existing pairs into "\r\n\n", which the second Replace folds back: "a\rb\r\nc" becomes
    // "a\r\nb\r\n\nc", then "a\r\nb\r\nc".
    if (has([this](int index) { return text_[index] == L'\r' && text_[index + 1] != L'\n'; })) {
        Replace(L"\r", L"\r\n");
        Replace(L"\r\n\n", L"\r\n");
    }
    // By now each carriage return is followed by a line feed, so "\r\r\n" can only come from
    // widening a pair that was already complete. The order of the two passes matters for this.
    if (has([this](int index) { return text_[index] == L'\n' && (index == 0 || text_[index - 1] != L'\r'); })) {
        Replace(L"\n", L"\r\n");
        Replace(L"\r\r\n", L"\r\n");
    }
}

// ---- substrings ----

WString WString::Left(int count) const { return WString(text_, count < 0 ? 0 : count); }

WString WString::Right(int count) const
{
    const int length = Length();
    if (count <= 0) return WString();
    // Asking for more than there is gives the whole text; otherwise 2 of "abcd" start at 4 - 2 =
    // 2.
    return WString(text_ + (count < length ? length - count : 0));
}

WString WString::Mid(int index, int count) const
{
    // The index is checked before it is added to the pointer, so the copy cannot start past the
    // text.
    if (index < 0 || count == 0 || !StartsBefore(index)) return WString();
    return WString(text_ + index, count);
}

// ---- search ----

int WString::FindChar(wchar_t unit, int from) const
{
    // A zero unit is refused because wcschr would find the terminator and report it as a match.
    if (!unit || !StartsBefore(from)) return kNone;
    const wchar_t* found = std::wcschr(text_ + from, unit);
    return found ? static_cast<int>(found - text_) : kNone;
}

int WString::Find(const wchar_t* text, int from) const
{
    if (!text || !*text || !StartsBefore(from)) return kNone;
    const wchar_t* found = std::wcsstr(text_ + from, text);
    return found ? static_cast<int>(found - text_) : kNone;
}

int WString::FindAnyOf(const wchar_t* set, int from) const
{
    if (!set || !*set || !StartsBefore(from)) return kNone;
    // wcscspn gives the number of units before the first match, or before the end. The check below
    // tells the two apart by looking for the terminator.
    const int found = from + static_cast<int>(std::wcscspn(text_ + from, set));
    return text_[found] ? found : kNone;
}

int WString::SkipChar(wchar_t unit, int from) const
{
    if (!StartsBefore(from)) return kNone;
    for (int index = from; text_[index]; index += CharSize(text_, index))
        if (text_[index] != unit) return index;
    return kNone;
}

int WString::SkipAnyOf(const wchar_t* set, int from) const
{
    if (!StartsBefore(from)) return kNone;
    // A null or empty set contains nothing, so the first character looked at is already the
    // answer.
    for (int index = from; text_[index]; index += CharSize(text_, index))
        if (!InSet(set, text_[index])) return index;
    return kNone;
}

int WString::FindNonBlank(int from) const { return SkipAnyOf(L" \t", from); }

int WString::FindNonBlankOrEnd(int from) const
{
    const int found = FindNonBlank(from);
    // An all-blank rest and a start outside the text both give the length, so the result can be
    // used as a position without a check for -1.
    return found < 0 ? Length() : found;
}

int WString::FindLastChar(wchar_t unit, int before) const
{
    const int length = Length();
    if (!unit) return kNone;
    // `before` itself is not looked at: in "a.b.c" a search for '.' before 3 starts at 2 and finds
    // 1. A negative or too large value searches the whole text.
    for (int index = (before < 0 || before > length ? length : before) - 1; index >= 0; --index)
        if (text_[index] == unit) return index;
    return kNone;
}

int WString::FindLastAnyOf(const wchar_t* set, int before) const
{
    const int length = Length();
    for (int index = (before < 0 || before > length ? length : before) - 1; index >= 0; --index)
        if (InSet(set, text_[index])) return index;
    return kNone;
}

// ---- counting ----

int WString::CountCharInRange(wchar_t unit, int from, int to) const
{
    const int length = Length();
    if (from < 0) from = 0;
    // The range is half open, and a negative `to` means the end of the text.
    if (to < 0 || to > length) to = length;
    int count = 0;
    for (int index = from; index < to; ++index) count += text_[index] == unit;
    return count;
}

// ---- characters ----

wchar_t WString::CharAt(int index) const
{
    // A negative index reads the first character, while one past the end gives 0. IsDigitAt and
    // IsIdentPartAt take this over.
    if (index < 0) index = 0;
    return StartsBefore(index) ? text_[index] : 0;
}

bool WString::IsDigitAt(int index) const { return IdentCharClass::IsDigit(CharAt(index)); }

bool WString::IsIdentPartAt(int index) const { return IdentCharClass::IsIdentifierChar(CharAt(index)); }

bool WString::IsIdentCharAt(int index) const
{
    // The first position must be a letter; later ones may be whatever an identifier can contain.
    return index == 0 ? IdentCharClass::IsLetter(CharAt(0)) : IsIdentPartAt(index);
}

// Unlike the tests built on CharAt, this one is false for a negative index.
bool WString::IsBlankAt(int index) const { return StartsBefore(index) && IsBlankChar(text_[index]); }

// From the last character this gives the length, and a call with the length gives kNone, which
// ends a walk through the text.
int WString::NextCharIndex(int index) const { return StartsBefore(index) ? index + CharSize(text_, index) : kNone; }

int WString::PrevCharIndex(int index) const
{
    // Testing `index - 1` lets a walk backwards start at the length. With a letter and a surrogate
    // pair, index 3 leads to 1, then to 0.
    if (index <= 0 || !StartsBefore(index - 1)) return kNone;
    if (index >= 2 && IsLowSurrogate(text_[index - 1]) && IsHighSurrogate(text_[index - 2])) return index - 2;
    return index - 1;
}

// ---- compare ----

bool WString::Equals(const wchar_t* text) const { return std::wcscmp(Text(), OrEmpty(text)) == 0; }

bool WString::EqualsN(const wchar_t* text, int count) const
{
    const int length = Length();
    // `text` may go on after `count` units, but the holder must have exactly that many: "abc"
    // equals the first 3 of "abcdef", "abcd" does not.
    if (count < 0 || TextLengthMax(text, count) != count || length != count) return false;
    return count == 0 || std::wmemcmp(text_, text, count) == 0;
}

int WString::CompareHead(const wchar_t* text, int count) const
{
    constexpr int kOnStack = 32;
    if (count < 0) count = 0;
    // Up to 31 units and the terminator fit on the stack; longer heads are copied to the heap.
    // Copies are needed because the comparison takes terminated texts.
    if (count < kOnStack) {
        wchar_t mine[kOnStack], theirs[kOnStack];
        CopyTextN(mine, text_, count + 1);
        CopyTextN(theirs, text, count + 1);
        return CompareStringsNoCaseW(mine, theirs);
    }
    const WString mine(text_, count), theirs(text, count);
    return CompareStringsNoCaseW(mine.Text(), theirs.Text());
}

int WString::ComparePrefixNoCase(const wchar_t* text) const { return CompareHead(text, Length()); }

// ---- convert ----

int WString::ToInt() const { return IsEmpty() ? 0 : static_cast<int>(std::wcstol(text_, nullptr, 10)); }

TextBool WString::ParseBool() const
{
    // The whole text must match in any case of letters, with no trimming. "-1" is true, but "1" is
    // in neither list and gives kNeither.
    for (const wchar_t* word : {L"True", L"On", L"Yes", L"-1"})
        if (CompareStringsNoCaseW(Text(), word) == 0) return TextBool::kTrue;
    for (const wchar_t* word : {L"False", L"Off", L"No", L"0"})
        if (CompareStringsNoCaseW(Text(), word) == 0) return TextBool::kFalse;
    return TextBool::kNeither;
}

BSTR WString::AllocBSTR() const { return OA_SysAllocString(text_); }

BSTR WString::ToAnsi() const { return OA_AsciiFromStringW(text_); }

// ---- lengths ----

int WString::EndWithoutTrailingBlanks(int count) const
{
    // Looks only at the first `count` units: for "ab  c" and 4 the result is 2. An all-blank text
    // gives 0, which makes TrimRight free the buffer.
    int end = TextLengthMax(text_, count);
    while (end > 0 && IsBlankChar(text_[end - 1])) --end;
    return end;
}

int WString::StartOfTrailingRun(wchar_t unit, int count) const
{
    // For "ab;;" and ';' the whole text gives 2. Without such a run the result is the end of the
    // part looked at.
    int start = TextLengthMax(text_, count);
    while (start > 0 && text_[start - 1] == unit) --start;
    return start;
}

} // namespace kvb::ide
