// The tokenizer: one private copy of a source text, a scan position, and one current token.
#pragma once

#include "base/platform.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/core/dialect.h"
#include "engine/core/operators.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvb {

class DumpWriter;
class KeywordTable;
class CodeUnit;
class KV_Project;
class Parsing;

/// Errors are raised by number and scanning goes on, so no operation here fails.
class KV_ParseBase : Pinned {
public:
    /// The tags that SetText is given for a module's text and for no text.
    static constexpr int kModuleText = 1;
    static constexpr int kNoText = -1;

    /// Everything that changes while scanning. A copy lets a parser come back to where it was.
    struct Position {
        size_t scan = 0; ///< After the current token and the blanks that follow it.
        size_t scanLineStart = 0;
        size_t tokenLineStart = 0;
        size_t tokenStart = 0;
        size_t tokenEnd = 0;
        int line = 1; ///< Of the current token.
        int scanLine = 1;
        std::wstring text;
        Token token = Token::no;
        VARTYPE varType = VT_EMPTY;
        wchar_t previousFollowingChar = 0;
        wchar_t followingChar = 0;
    };

    KV_ParseBase(CodeUnit& code, Dialect dialect);

    // What is being parsed

    /// Copies `text` and reads its first token. `parsing` is null outside a module's compile.
    void SetText(Parsing* parsing, std::wstring_view text, int user);
    void Rewind();
    void SetLanguage(Dialect dialect);

    CodeUnit& Code() const { return code_; }
    Parsing* GetParsing() const { return parsing_; }
    /// The compile state's project, else the one that is selected on the thread.
    KV_Project* GetProject() const;
    Dialect Language() const { return language_; }
    bool IsNet() const { return language_ == Dialect::Net; }
    int User() const { return user_; }
    const std::wstring& Text() const { return text_; }

    // The current token

    Token CurrentToken() const { return at_.token; }
    bool At(Token token) const { return at_.token == token; }
    /// Whether the current token may name something.
    bool AtName() const { return IsNameToken(at_.token); }
    /// A string literal keeps its opening quote; a number has lost its type characters; a date its "#" signs.
    const std::wstring& TokenText() const { return at_.text; }
    /// The characters of the current Token::litString.
    std::wstring_view StringLiteral() const { return std::wstring_view(at_.text).substr(1); }
    /// The type that a number literal asks for, or VT_EMPTY.
    VARTYPE TokenVarType() const { return at_.varType; }
    int LineNumber() const { return at_.line; }
    int GetTokenColumn() const { return static_cast<int>(at_.tokenStart - at_.tokenLineStart); }
    /// Where the current token begins in Text().
    size_t TokenOffset() const { return at_.tokenStart; }
    /// The characters that touch the end of the current token and of the one before it.
    wchar_t FollowingChar() const { return at_.followingChar; }
    wchar_t PreviousFollowingChar() const { return at_.previousFollowingChar; }
    /// The kind of "=" or of a compound assignment operator; nothing for any other token.
    std::optional<AssignKind> GetAssignOpKind() const;

    // Moving on

    void NextToken();
    const Position& GetPosition() const { return at_; }
    void SetPosition(const Position& position) { at_ = position; }

    /// These consume the token when it matches. IsOneOf answers it, or Token::no.
    bool IsToken(Token token);
    Token IsOneOf(std::span<const Token> tokens);
    Token IsOneOf(std::initializer_list<Token> tokens) { return IsOneOf(std::span(tokens)); }
    /// The same, and a miss is reported.
    bool Expect(Token token);
    Token ExpectOneOf(std::span<const Token> tokens);
    Token ExpectOneOf(std::initializer_list<Token> tokens) { return ExpectOneOf(std::span(tokens)); }

    /// Consumes a "." that touches the previous token.
    bool IsAdjacentDot();
    /// Turns the current "#" into a Token::litDate when a date literal begins with it.
    bool ScanDate();
    /// At "'#": makes the directive's word the current token.
    bool EnterDirectiveComment();
    /// Skips to the ")" that closes an already consumed "(", or to the end of the statement line.
    void SkipParenthesized();
    /// Steps over one operand without compiling it.
    void SkipOperand();

    // Looking ahead. The scan position lies after the blanks that follow the current token.

    wchar_t PeekChar() const { return text_[at_.scan]; }
    bool AtEndOfStatement() const;
    /// A name that neither "(" nor "." follows.
    bool IsSimpleName() const;
    bool IsTextAhead(std::wstring_view text) const;
    bool IsAsOrNewAhead() const;
    /// Whether "." or "(Of " follows the current token.
    bool IsQualifierAhead() const;
    bool IsAtEndOfText() const;

    // Lines

    /// Reports what is left of the line and reads the first token of the next. False at the end of the text.
    bool NextLine();
    void ExpectEndOfLine();
    void SkipToEndOfLine();
    /// Skips the rest of the statement line, with its continuations. A "'" comment becomes the current token;
    /// otherwise, also for a Rem comment, nothing of the line is left to read.
    void SkipToComment();
    /// Skips forwards to the first token of a line.
    void SkipToLine(int line);
    /// Passes over blank lines and lines of "'" comment.
    void SkipEmptyLines();

    /// The source line on which the current token lies.
    std::wstring_view GetLineText() const;
    /// The same with "<here>" before the current token.
    std::wstring GetLineTextMarked() const;
    /// The source from the current token to the end of its line.
    std::wstring_view RestOfLine() const;

    /// Whether a syntax error has been reported for the current line.
    bool IsLineBad() const { return lineIsBad_; }
    void SetLineBad(bool bad) { lineIsBad_ = bad; }

    void Dump(DumpWriter& writer) const;

protected:
    ~KV_ParseBase() = default;

private:
    /// The most characters that a name, a number or a date keeps.
    static constexpr size_t kMaxTokenLength = 1023;

    wchar_t Peek(size_t ahead = 0) const { return text_[at_.scan + ahead]; }
    bool SkipChar(wchar_t c);
    bool SkipLetter(wchar_t upperCaseLetter);
    bool TakeChar(wchar_t c);
    void TakeWhile(bool (*wanted)(wchar_t));
    size_t LineEndFrom(size_t offset) const;
    void StepOverLineBreak();
    bool SkipContinuation();
    void SkipBlanks();
    void BeginLine();
    void FinishToken();
    std::wstring_view TextAhead() const;
    Token LookupWord() const;

    void ScanWord();
    void ScanBracketedName();
    void ScanString();
    Token ScanOperator();
    void ScanNumber();
    void ScanNumberType(bool isUnsigned);
    void ScanRadixNumber();

    CodeUnit& code_;
    Parsing* parsing_ = nullptr;
    const KeywordTable* keywords_;
    Dialect language_;
    int user_ = kNoText;
    /// The number of the text's first line.
    int firstLine_ = 1;
    std::wstring text_ = L" ";
    Position at_;
    bool lineIsBad_ = false;
};

} // namespace kvb
