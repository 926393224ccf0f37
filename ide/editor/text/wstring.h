// The editor's owned UTF-16 text, and the free functions on zero-terminated texts that go with it.
//
// Rules that hold for every function here: a null text is the empty text; indexes count UTF-16 code units and -1
// means "none"; a search that starts at -1, or at or past the end, finds nothing. Nothing throws: a failed allocation
// leaves the holder empty.
#pragma once

#include "base/platform.h"

#include <cstdint>

namespace kvb::ide {

/// "None" in every search and index result.
inline constexpr int kNone = -1;

inline bool IsBlankChar(wchar_t unit) { return unit == L' ' || unit == L'\t'; }
inline bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// Length of a zero-terminated text; 0 for null.
int TextLength(const wchar_t* text);
/// The length, looking at no more than `limit` units (-1: no limit); 0 for a null text or a limit of 0.
int TextLengthMax(const wchar_t* text, int limit);
/// Copies at most size - 1 units and a terminator (nothing for a size below 1); answers the units copied.
int CopyTextN(wchar_t* buffer, const wchar_t* text, int size);
/// The last code unit; 0 for an empty text.
wchar_t LastChar(const wchar_t* text);
/// Occurrences of `part` in `text` that do not overlap; 0 when either is empty.
int CountSubstring(const wchar_t* text, const wchar_t* part);

/// Equal when upper-cased unit by unit, without the locale's rules: for keywords and the words of source lines.
bool EqualsNoCase(const wchar_t* left, const wchar_t* right);

/// Ends a keyword: NUL, tab, CR, space, a double quote, an apostrophe and the parentheses.
bool IsWordDelimiter(wchar_t unit);
/// True when `text` spells the word of `upper`/`lower`, each unit in either case, and a delimiter follows.
bool MatchKeywordTail(const wchar_t* text, const wchar_t* upper, const wchar_t* lower);
/// The first word, after blanks, is End.
bool StartsWithEnd(const wchar_t* line);
/// The text starts with Rem, in one case, as a whole word.
bool StartsWithRem(const wchar_t* text);
/// Nothing but blanks, or blanks and then a line end or a comment.
bool IsBlankOrCommentLine(const wchar_t* line);
/// Moves past spaces and tabs.
void SkipBlanks(const wchar_t*& cursor);
/// On '<': moves past the attribute block up to its '>' (not one inside quotes or a bracketed name) and the blanks
/// after it; to the end of the line when there is none. A block continues on the next line only after "_".
/// Elsewhere does nothing.
void SkipAttributeBrackets(const wchar_t*& cursor);

/// True, false, or neither, for ParseBool.
enum class TextBool { kFalse = 0, kTrue = 1, kNeither = -1 };

/// Where a position stands, for QuoteStateAt.
enum class QuoteState { kCode = 0, kInLiteral = 1, kInComment = -1 };

/// One heap copy of a zero-terminated text with no spare room; null is the empty text. Copying copies the text.
class WString {
public:
    WString() = default;
    explicit WString(const wchar_t* text) { InitFromText(text); }
    WString(const wchar_t* text, int count) { InitFromTextN(text, count); }
    WString(const WString& other) { InitCopy(other); }
    WString(WString&& other) noexcept : text_(other.Detach()) {}
    WString& operator=(const WString& other);
    WString& operator=(WString&& other) noexcept;
    ~WString() { Free(); }

    /// A buffer of `count` units plus a terminator that Attach can take over; null on failure.
    static wchar_t* AllocateBuffer(int count);
    static void FreeBuffer(wchar_t* buffer);

    /// The text; null when empty.
    const wchar_t* Get() const { return text_; }
    /// The text, never null.
    const wchar_t* Text() const { return text_ ? text_ : L""; }
    int Length() const { return TextLength(text_); }
    bool IsEmpty() const { return !text_ || !*text_; }

    // ---- construct (the holder's old text, if any, is freed) ----
    void InitFromText(const wchar_t* text);
    void InitFromTextN(const wchar_t* text, int count);
    void InitCopy(const WString& other);
    void InitFromWString(const WString* other);
    void InitConcat(const wchar_t* first, const wchar_t* second);
    void InitConcat3(const wchar_t* first, const wchar_t* second, const wchar_t* third);
    /// A new holder with this text and then the other; this one is unchanged.
    WString Concat(const wchar_t* other) const;
    WString Concat(const WString& other) const { return Concat(other.Get()); }

    // ---- assign ----
    /// An empty text leaves null; assigning the holder's own buffer does nothing.
    void Assign(const wchar_t* text);
    /// At most `count` units (-1: all).
    void AssignN(const wchar_t* text, int count);
    void AssignConcat(const wchar_t* first, const wchar_t* second);
    void AssignConcat3(const wchar_t* first, const wchar_t* second, const wchar_t* third);
    /// `count` copies of one unit; 0 gives null.
    void Fill(wchar_t unit, int count);
    /// ANSI text of the thread's code page.
    void AssignAnsi(const char* text);
    /// Takes over a buffer from AllocateBuffer or Detach, freeing the old one unless it is the same.
    void Attach(wchar_t* buffer);
    /// Hands the buffer over (free it with FreeBuffer or Attach it) and leaves null.
    [[nodiscard]] wchar_t* Detach();
    void Free();

    // ---- string resources ----
    /// Id 65535 is the empty text. A missing string gives the fallback, or "String not defined." without one.
    void LoadResource(UINT id, const wchar_t* fallback = nullptr);
    /// The fallback is the number in decimal.
    void LoadResourceOrNumber(UINT id, int number);

    // ---- append and edit ----
    void Append(const wchar_t* text);
    void Append(const WString& text) { Append(text.Get()); }
    void AppendN(const wchar_t* text, int count);
    /// The index is clamped to the length.
    void Insert(const wchar_t* text, int index);
    /// -1 removes everything from the index on.
    void Delete(int index, int count);
    /// Keeps the first `count` units; 0 frees the text and -1 does nothing.
    void Truncate(int count);
    void DropLastChar();
    /// Blanks are spaces and tabs; an all-blank text becomes null.
    void TrimLeft();
    void TrimRight();
    void Trim();
    /// A NUL, or an index at or past the end, changes nothing.
    void SetCharAt(int index, wchar_t unit);
    /// Over the whole text. A NUL as `to` splits it into NUL-separated parts, as a file dialog's filter wants; the
    /// length is then that of the first part.
    void ReplaceChar(wchar_t from, wchar_t to);
    void ReplaceCharOutsideQuotes(wchar_t from, wchar_t to);
    /// Also leaves date literals between '#' characters alone.
    void ReplaceCharOutsideLiterals(wchar_t from, wchar_t to);
    /// Every occurrence, left to right; a replacement is not searched again.
    void Replace(const wchar_t* from, const wchar_t* to);
    void ReplaceOutsideQuotes(const wchar_t* from, const wchar_t* to);
    void ReplaceFirstInPlace(const wchar_t* from, const wchar_t* to);
    /// Case mapping in the thread locale.
    void ToUpper();
    void ToLower();
    /// The first character (a whole surrogate pair) upper case, the rest lower case.
    void Capitalize();
    /// Doubles every double quote and encloses the text in double quotes.
    void Quote();
    /// For a text starting with a double quote: its literal's contents; an empty literal gives null.
    void Unquote();
    /// Makes every line break CR LF.
    void NormalizeLineBreaks();
    /// Ends the text at its comment, or at its first line break that does not follow " _".
    void CutComment();
    /// The spacing of a declaration made regular: one line, single spaces, none inside parentheses before ',' or ')'.
    void CompactSpaces();
    /// Tabs among the first `count` units become spaces up to the next stop; a tab width of 0 changes nothing.
    void ExpandTabs(int tab, int count);
    /// Cuts the text at the index of a display column.
    void TruncateAtColumn(int tab, int column);

    // ---- substrings ----
    WString Left(int count) const;
    /// The whole text when it is shorter.
    WString Right(int count) const;
    /// -1 runs to the end.
    WString Mid(int index, int count = kNone) const;
    /// The units before a display column.
    WString LeftColumns(int tab, int column) const;
    /// The units between a display column and `columns` further on.
    WString MidColumns(int tab, int column, int columns) const;

    // ---- search; -1 when nothing is found ----
    int FindChar(wchar_t unit, int from = 0) const;
    int Find(const wchar_t* text, int from = 0) const;
    int FindAnyOf(const wchar_t* set, int from = 0) const;
    /// The first index whose character is not the given one, not in the set, or not a blank.
    int SkipChar(wchar_t unit, int from = 0) const;
    int SkipAnyOf(const wchar_t* set, int from = 0) const;
    int FindNonBlank(int from = 0) const;
    /// As FindNonBlank, but the length where that finds nothing.
    int FindNonBlankOrEnd(int from = 0) const;
    /// The last occurrence before an index; -1 searches the whole text.
    int FindLastChar(wchar_t unit, int before = kNone) const;
    int FindLastAnyOf(const wchar_t* set, int before = kNone) const;
    /// The same, ignoring double-quoted parts; the start must lie outside a literal.
    int FindCharOutsideQuotes(wchar_t unit, int from = 0) const;
    int FindOutsideQuotes(const wchar_t* text, int from = 0) const;
    int FindAnyOfOutsideQuotes(const wchar_t* set, int from = 0) const;
    int SkipAnyOfOutsideQuotes(const wchar_t* set, int from = 0) const;
    int FindLastCharOutsideQuotes(wchar_t unit, int before = kNone) const;
    int FindLastAnyOfOutsideQuotes(const wchar_t* set, int before = kNone) const;
    /// Outside quotes and outside parentheses opened after the start; -1 once a ')' closes one opened before it.
    int FindCharAtTopLevel(wchar_t unit, int from = 0) const;
    /// The ')' that balances the '(' at `from`.
    int FindMatchingParen(int from) const;
    /// The '(' before an index that is still open there.
    int FindOpenParen(int before) const;
    /// Just after the n-th occurrence of a text.
    int FindAfterNth(int n, const wchar_t* text, int from = 0) const;

    // ---- counting and state ----
    /// Occurrences of a unit in [from, to).
    int CountCharInRange(wchar_t unit, int from, int to) const;
    int CountCharOutsideQuotes(wchar_t unit) const;
    int CountOutsideQuotes(const wchar_t* text) const;
    /// '(' minus ')' among the first `count` units, outside literals.
    int ParenDepthAt(int count) const;
    QuoteState QuoteStateAt(int count) const;

    // ---- characters ----
    wchar_t FirstChar() const { return text_ ? *text_ : 0; }
    /// The index is clamped to the length, so past the end answers 0.
    wchar_t CharAt(int index) const;
    wchar_t LastChar() const { return ide::LastChar(text_); }
    bool IsDigitAt(int index) const;
    /// An identifier character.
    bool IsIdentPartAt(int index) const;
    /// A letter at index 0, an identifier character elsewhere.
    bool IsIdentCharAt(int index) const;
    bool IsBlankAt(int index) const;
    /// Steps over a surrogate pair as one character; -1 past either end.
    int NextCharIndex(int index) const;
    int PrevCharIndex(int index) const;

    // ---- identifiers and expressions ----
    /// The index after the identifier at `index` (a bracketed name counts whole); -1 when it runs to the end.
    int EndOfIdentifier(int index) const;
    /// Where the identifier that ends at `position` begins; `position` itself when none ends there.
    int StartOfIdentifier(int position) const;
    /// The identifier around a column; `before` receives how many of its units lie before the column.
    WString WordAt(int column, int* before) const;
    /// The expression whose last identifier stands at a column, and the distances back from the column to the
    /// start of that identifier and of the expression.
    WString ExpressionAt(int column, int* identifierOffset, int* expressionOffset) const;
    /// The path of names a lookup walks: a.b(1).c gives a.b*.c.
    WString MemberPath() const;

    // ---- display columns; a tab moves to the next multiple of `tab` ----
    int IndexOfColumn(int tab, int column) const;
    int ColumnOfIndex(int tab, int count) const;
    int DisplayWidth(int tab, int count) const;

    // ---- compare ----
    /// Code unit by code unit.
    bool Equals(const wchar_t* text) const;
    bool NotEquals(const wchar_t* text) const { return !Equals(text); }
    /// The whole text equals the first `count` units of the other.
    bool EqualsN(const wchar_t* text, int count) const;
    /// Case-insensitive comparison of the first `count` units of both; 0 when equal.
    int CompareHead(const wchar_t* text, int count) const;
    /// CompareHead over this text's length: 0 when the other text starts with this one, in any case.
    int ComparePrefixNoCase(const wchar_t* text) const;

    // ---- convert ----
    /// Decimal, stopping at the first non-digit; 0 for an empty text.
    int ToInt() const;
    TextBool ParseBool() const;
    /// The caller frees the results.
    BSTR AllocBSTR() const;
    BSTR ToAnsi() const;

    // ---- lengths ----
    /// Where the spaces and tabs that end the first `count` units begin.
    int EndWithoutTrailingBlanks(int count) const;
    /// Where a run of `unit` that ends the first `count` units begins.
    int StartOfTrailingRun(wchar_t unit, int count) const;

private:
    /// The index is inside the text; costs a look at the units up to it only.
    bool StartsBefore(int index) const;
    bool SpliceInPlace(int at, int removed, const wchar_t* inserted, int insertedLength);

    wchar_t* text_ = nullptr;
};

} // namespace kvb::ide
