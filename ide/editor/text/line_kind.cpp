// The line classifier: an optional attribute block, one prefix word, an optional Default and one keyword decide the
// kind; the rest of the line is only looked at for " As " and, after If, for Then.
#include "ide/editor/text/line_kind.h"

#include "ide/editor/text/wstring.h"

#include <cwchar>
#include <initializer_list>
#include <utility>

namespace kvb::ide {

namespace {

using namespace line_kind;

/// Which prefix words a keyword accepts.
enum class Prefixes {
    kNone,         // the bare keyword only
    kAll,          // End, Public, Private or Friend
    kAllButEnd,    // Public, Private or Friend
    kNoVisibility, // End only
};

/// Which visibility makes a declaration public.
enum class Visibility { kNever, kPublicOrFriend, kUnlessPrivate };

/// What a keyword needs beyond its table entry.
enum class Special {
    kNone,
    kHeldForTypeScan, // procedure headers: the " As " scan still runs
    kIf,              // block If unless a statement follows Then
    kGet,             // only with nothing but a comment after it
    kSet,             // only with '(' after it
    kNeedsProperty,   // ReadOnly and WriteOnly
};

struct Keyword {
    const wchar_t* upper;
    const wchar_t* lower;
    Prefixes prefixes;
    LineKind kind;
    LineKind kindAfterEnd;
    Visibility visibility;
    Special special;
};

constexpr LineKind kNoEndForm = 0;

// clang-format off
constexpr Keyword kKeywords[] = {
    {L"ATTRIBUTE", L"attribute", Prefixes::kNone, kAttribute, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"CASE", L"case", Prefixes::kNone, kClause | kCase, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"CATCH", L"catch", Prefixes::kNone, kTyped | kDeclaring | kClause | kCatch, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"CLASS", L"class", Prefixes::kAll, kOpensBlock | kClass, kClosesBlock | kClass, Visibility::kPublicOrFriend, Special::kNone},
    {L"CONST", L"const", Prefixes::kAllButEnd, kVariableDeclaration, kNoEndForm, Visibility::kPublicOrFriend, Special::kNone},
    {L"DECLARE", L"declare", Prefixes::kAllButEnd, kOpensBlock | kClosesBlock | kDeclare, kNoEndForm, Visibility::kUnlessPrivate, Special::kNone},
    {L"DELEGATE", L"delegate", Prefixes::kAllButEnd, kOpensBlock | kClosesBlock | kDelegate, kNoEndForm, Visibility::kUnlessPrivate, Special::kNone},
    {L"DO", L"do", Prefixes::kNone, kOpensBlock | kDoLoop, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"ELSE", L"else", Prefixes::kNone, kClause | kElse, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"ELSEIF", L"elseif", Prefixes::kNone, kClause | kElseIf, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"ENUM", L"enum", Prefixes::kAll, kOpensBlock | kEnum, kClosesBlock | kEnum, Visibility::kPublicOrFriend, Special::kNone},
    {L"EVENT", L"event", Prefixes::kAllButEnd, kOpensBlock | kClosesBlock | kEvent, kNoEndForm, Visibility::kPublicOrFriend, Special::kNone},
    {L"FINALLY", L"finally", Prefixes::kNone, kClause | kFinally, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"FOR", L"for", Prefixes::kNoVisibility, kVariableDeclaration | kOpensBlock | kForNext, kVariableDeclaration | kOpensBlock | kForNext, Visibility::kNever, Special::kNone},
    {L"FUNCTION", L"function", Prefixes::kAll, kVariableDeclaration | kOpensBlock | kFunction, kClosesBlock | kFunction, Visibility::kUnlessPrivate, Special::kHeldForTypeScan},
    {L"GET", L"get", Prefixes::kNoVisibility, kOpensBlock | kGetAccessor, kClosesBlock | kGetAccessor, Visibility::kNever, Special::kGet},
    {L"IF", L"if", Prefixes::kNoVisibility, kOpensBlock | kIf, kClosesBlock | kIf, Visibility::kNever, Special::kIf},
    {L"IMPORTS", L"imports", Prefixes::kNone, kImports, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"INTERFACE", L"interface", Prefixes::kAll, kOpensBlock | kInterface, kClosesBlock | kInterface, Visibility::kPublicOrFriend, Special::kNone},
    {L"LOOP", L"loop", Prefixes::kNone, kClosesBlock | kDoLoop, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"MODULE", L"module", Prefixes::kAll, kOpensBlock | kModule, kClosesBlock | kModule, Visibility::kPublicOrFriend, Special::kNone},
    {L"NEXT", L"next", Prefixes::kNone, kClosesBlock | kForNext, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"PROPERTY", L"property", Prefixes::kAll, kVariableDeclaration | kOpensBlock | kProperty, kClosesBlock | kProperty, Visibility::kUnlessPrivate, Special::kHeldForTypeScan},
    {L"READONLY", L"readonly", Prefixes::kAll, kVariableDeclaration | kOpensBlock | kReadOnlyProperty, kVariableDeclaration | kOpensBlock | kReadOnlyProperty, Visibility::kUnlessPrivate, Special::kNeedsProperty},
    {L"SELECT", L"select", Prefixes::kNoVisibility, kOpensBlock | kSelect, kClosesBlock | kSelect, Visibility::kNever, Special::kNone},
    {L"SET", L"set", Prefixes::kNoVisibility, kOpensBlock | kSetAccessor, kClosesBlock | kSetAccessor, Visibility::kNever, Special::kSet},
    {L"STRUCTURE", L"structure", Prefixes::kAll, kOpensBlock | kStructure, kClosesBlock | kStructure, Visibility::kPublicOrFriend, Special::kNone},
    {L"SUB", L"sub", Prefixes::kAll, kVariableDeclaration | kOpensBlock | kSub, kClosesBlock | kSub, Visibility::kUnlessPrivate, Special::kHeldForTypeScan},
    {L"TRY", L"try", Prefixes::kNoVisibility, kOpensBlock | kTry, kClosesBlock | kTry, Visibility::kNever, Special::kNone},
    {L"TYPE", L"type", Prefixes::kAll, kOpensBlock | kType, kClosesBlock | kType, Visibility::kPublicOrFriend, Special::kNone},
    {L"USING", L"using", Prefixes::kNoVisibility, kVariableDeclaration | kOpensBlock | kUsing, kClosesBlock | kUsing, Visibility::kNever, Special::kNone},
    {L"WEND", L"wend", Prefixes::kNone, kClosesBlock | kWhile, kNoEndForm, Visibility::kNever, Special::kNone},
    {L"WHILE", L"while", Prefixes::kNoVisibility, kOpensBlock | kWhile, kClosesBlock | kWhile, Visibility::kNever, Special::kNone},
    {L"WITH", L"with", Prefixes::kNoVisibility, kOpensBlock | kWith, kClosesBlock | kWith, Visibility::kNever, Special::kNone},
    {L"WRITEONLY", L"writeonly", Prefixes::kAll, kVariableDeclaration | kOpensBlock | kWriteOnlyProperty, kVariableDeclaration | kOpensBlock | kWriteOnlyProperty, Visibility::kUnlessPrivate, Special::kNeedsProperty},
};
// clang-format on

/// The prefix word of a line; positive visibilities make declarations public.
enum class Prefix { kNone, kEnd, kFriend, kPublic, kPrivate };

bool IsVisibility(Prefix prefix)
{
    return prefix == Prefix::kFriend || prefix == Prefix::kPublic || prefix == Prefix::kPrivate;
}

bool Accepts(Prefixes rule, Prefix prefix)
{
    switch (rule) {
    case Prefixes::kNone: return prefix == Prefix::kNone;
    case Prefixes::kAll: return true;
    case Prefixes::kAllButEnd: return prefix != Prefix::kEnd;
    case Prefixes::kNoVisibility: return !IsVisibility(prefix);
    }
    return false;
}

/// Matches a whole word at the cursor and moves past it.
bool TakeWord(const wchar_t*& cursor, const wchar_t* upper, const wchar_t* lower)
{
    if (!MatchKeywordTail(cursor, upper, lower)) return false;
    cursor += std::wcslen(upper);
    return true;
}

/// 0x44 for '#HelpFile, '#Language and '#Uses, 0x43 for '#Reference, 0 for any other comment.
LineKind ClassifyComment(const wchar_t* cursor)
{
    if (cursor[1] != L'#') return 0;
    cursor += 2;
    SkipBlanks(cursor);
    if (TakeWord(cursor, L"HELPFILE", L"helpfile") || TakeWord(cursor, L"LANGUAGE", L"language") ||
        TakeWord(cursor, L"USES", L"uses"))
        return kHeaderDirective;
    return TakeWord(cursor, L"REFERENCE", L"reference") ? kReferenceDirective : 0;
}

bool IsLineBreak(wchar_t unit) { return unit == 0 || unit == L'\r' || unit == L'\n'; }

/// After If: a block If unless Then is followed by a statement. Literals and bracketed names are not searched.
LineKind ClassifyIf(const wchar_t* cursor)
{
    SkipBlanks(cursor);
    while (!IsLineBreak(*cursor)) {
        if (*cursor == L'"') {
            for (++cursor; !IsLineBreak(*cursor) && *cursor != L'"'; ++cursor) {
            }
        } else if (*cursor == L'[') {
            for (++cursor; !IsLineBreak(*cursor) && *cursor != L']'; ++cursor) {
            }
        } else if ((*cursor == L'T' || *cursor == L't') && MatchKeywordTail(cursor + 1, L"HEN", L"hen")) {
            return IsBlankOrCommentLine(cursor + 4) ? kOpensBlock | kIf : 0;
        }
        if (*cursor) ++cursor;
        SkipBlanks(cursor);
    }
    return kOpensBlock | kIf;
}

/// Whether " As " stands in the line from two units after `cursor`. Quotes and comments are not respected; a line
/// that ends within those two units has none, whatever the next line holds.
bool HasTypedName(const wchar_t* cursor)
{
    if (IsLineBreak(cursor[0]) || IsLineBreak(cursor[1])) return false;
    for (const wchar_t* at = cursor + 2;; at += 2) {
        while (!IsLineBreak(*at) && *at != L's' && *at != L'S') ++at;
        if (IsLineBreak(*at)) return false;
        if ((at[-1] == L'A' || at[-1] == L'a') && IsBlankChar(at[-2]) && IsBlankChar(at[1])) return true;
        if (!at[1]) return false;
    }
}

} // namespace

LineKind ClassifyLine(const wchar_t* text)
{
    if (!text) return 0;
    const wchar_t* cursor = text;
    SkipBlanks(cursor);
    SkipAttributeBrackets(cursor);
    if (!*cursor) return 0;

    if (*cursor == L'\'') return ClassifyComment(cursor);
    for (const auto& [upper, lower] :
         {std::pair{L"DIM", L"dim"}, {L"GLOBAL", L"global"}, {L"REDIM", L"redim"}, {L"STATIC", L"static"}})
        if (MatchKeywordTail(cursor, upper, lower)) return kVariableDeclaration;

    Prefix prefix = Prefix::kNone;
    if (TakeWord(cursor, L"END", L"end"))
        prefix = Prefix::kEnd;
    else if (TakeWord(cursor, L"FRIEND", L"friend"))
        prefix = Prefix::kFriend;
    else if (TakeWord(cursor, L"PUBLIC", L"public"))
        prefix = Prefix::kPublic;
    else if (TakeWord(cursor, L"PRIVATE", L"private"))
        prefix = Prefix::kPrivate;
    SkipBlanks(cursor);
    if (TakeWord(cursor, L"DEFAULT", L"default")) SkipBlanks(cursor);

    const bool isEnd = prefix == Prefix::kEnd;
    const bool madePublic = prefix == Prefix::kPublic || prefix == Prefix::kFriend;
    LineKind kind = 0;
    const wchar_t* typeScan = cursor;
    for (const Keyword& keyword : kKeywords) {
        const wchar_t* after = cursor;
        if (!TakeWord(after, keyword.upper, keyword.lower)) continue;
        if (!Accepts(keyword.prefixes, prefix)) break;

        LineKind found = isEnd ? keyword.kindAfterEnd : keyword.kind;
        if (!isEnd && (keyword.visibility == Visibility::kUnlessPrivate
                           ? prefix != Prefix::kPrivate
                           : keyword.visibility == Visibility::kPublicOrFriend && madePublic))
            found |= kPublic;

        switch (keyword.special) {
        case Special::kNone: return found;
        case Special::kIf: return isEnd ? found : ClassifyIf(after);
        case Special::kGet:
            if (isEnd || IsBlankOrCommentLine(after)) return found;
            break;
        case Special::kSet:
            if (isEnd) return found;
            SkipBlanks(after);
            if (*after == L'(') return found;
            typeScan = after;
            break;
        case Special::kNeedsProperty:
            SkipBlanks(after);
            typeScan = after;
            if (MatchKeywordTail(after, L"PROPERTY", L"property")) {
                if (isEnd) return found;
                kind = found;
            }
            break;
        case Special::kHeldForTypeScan:
            if (isEnd) return found;
            kind = found;
            break;
        }
        break;
    }

    if (HasTypedName(typeScan)) kind |= kTyped;
    if (madePublic && kind == 0) return kPublicDeclaration;
    // "Private x" and "Private z$" declare as "Private x As Long" does.
    if (prefix == Prefix::kPrivate && kind == 0 && !IsBlankOrCommentLine(cursor)) return kTyped;
    return kind;
}

LineKind KindForDialect(LineKind kind, Dialect dialect)
{
    switch (StatementOf(kind)) {
    case kTry:
    case kUsing:
    case kGetAccessor:
    case kSetAccessor:
    case kReadOnlyProperty:
    case kWriteOnlyProperty:
    case kStructure:
    case kClass:
    case kInterface:
    case kModule: return dialect == Dialect::kNet ? kind : 0;
    case kType: return dialect == Dialect::kNet ? 0 : kind;
    default: return kind;
    }
}

} // namespace kvb::ide
