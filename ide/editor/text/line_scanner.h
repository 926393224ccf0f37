// A word cursor over one or more source lines: literals, comments, continuations and bracketed names are words of
// their own, so callers read declarations and headers word by word.
#pragma once

#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// What the scanner skips between words.
enum class ScanMode : int {
    /// Also ',', '$', '(' and ')', which are then never words.
    kSkipPunctuation = 1,
    /// Spaces and tabs.
    kBlanks = 0,
    /// Spaces and tabs, and a comment cuts the text, so that it yields no words.
    kCutComments = -1,
};

/// What ReadProcedureHeader found.
enum class ProcedureKind : int {
    kNone = -1,
    kSub = 0,
    kFunction = 1,
    kPropertyGet = 2,
    kPropertyLet = 3,
    kPropertySet = 4,
    /// A .NET-style Property, whose accessors follow on lines of their own.
    kProperty = 5,
    kReadOnlyProperty = 6,
    kWriteOnlyProperty = 7,
};

class LineScanner {
public:
    LineScanner() = default;
    LineScanner(const wchar_t* text, int count, ScanMode mode) { Construct(text, count, mode); }
    LineScanner(const LineScanner&) = delete;
    LineScanner& operator=(const LineScanner&) = delete;
    ~LineScanner() { Destroy(); }

    /// Copies `count` units of a text (-1: all), starts at its beginning and reads the first word.
    void Construct(const wchar_t* text, int count, ScanMode mode);
    void Init(const wchar_t* text, int count, ScanMode mode) { Construct(text, count, mode); }
    /// Frees the copy and the word and starts over at nothing.
    void Clear() { Destroy(); }
    void Destroy();

    const WString& Word() const { return word_; }
    const WString& Text() const { return text_; }
    ScanMode Mode() const { return mode_; }
    /// The next unread unit.
    int Position() const { return position_; }
    /// Where the current word was read from, blanks before it included.
    int WordStart() const { return wordStart_; }
    int LineStart() const { return lineStart_; }

    /// The current word is not empty; it is empty at the end of a line and of the text.
    bool HasWord() const { return !word_.IsEmpty(); }
    void Advance();
    WString TakeWord();
    /// The current word as a decimal number.
    int TakeInt();
    /// On the keyword, in any case: advances and answers true.
    bool Accept(const wchar_t* keyword);
    /// On "(": advances past the ")" that closes it, or to a comment or the end.
    void SkipGroup();
    /// Advances past the word, skipping parenthesised groups; stops at a comment or the end.
    void SkipTo(const wchar_t* word);
    /// Advances until the word, skipping a group after each step, and stops on it.
    void SkipToWord(const wchar_t* word);
    /// One comma-separated argument from the word start, trailing blanks dropped. `isString` says whether it was
    /// nothing but string literals, which then come back unquoted.
    WString ReadArgument(bool* isString);
    /// Reads visibility, Declare or Default and the procedure word; answers the name (not consumed) with the suffix
    /// the procedure list shows (" [Declare]", " [PropertyGet]"...), or empty when no procedure follows.
    WString ReadProcedureHeader(bool netStyle, bool* isPublic, ProcedureKind* kind, bool* isDeclare);
    /// An apostrophe comment or Rem.
    bool AtComment() const;
    /// The comment's text without its apostrophe; for Rem, the rest of the text after it.
    WString GetComment();
    bool IsIdentifierWord() const;
    /// Moves past the next line break and reads the first word there; false at the end of the text.
    bool NextLine();
    bool SkipLines(int count);
    /// The rest of the current line from its start; then NextLine.
    WString TakeLine();
    WString RestFromWord() const;
    /// Puts a new text in place of the current word, which it becomes.
    void ReplaceWord(const wchar_t* text);

private:
    void SkipSeparators();
    void ReadWord();

    WString text_;
    ScanMode mode_ = ScanMode::kBlanks;
    int position_ = 0;
    int wordStart_ = 0;
    int lineStart_ = 0;
    WString word_;
};

} // namespace kvb::ide
