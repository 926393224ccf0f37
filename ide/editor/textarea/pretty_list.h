// Pretty-listing: a committed line gets the declared spelling of every name and keyword it uses.
#pragma once

#include "base/function_ref.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

/// A word found in one of the tables a text area colours and re-cases by.
struct KeywordHit {
    int table = -1;                 // 0-6 the frame's keyword tables, later numbers the sheet's own tables
    const wchar_t* spelling = nullptr; // the table's spelling, as long as the word
    bool isRem = false;             // the word is the comment keyword Rem
};

/// Looks a word (with its leading '.', if any) up in the tables, in their order.
using WordLookup = FunctionRef<bool(const wchar_t* word, int length, KeywordHit& hit)>;

/// The line with its words re-cased. With `commit` also "endif" becomes "End If", leading tabs become spaces when
/// the view keeps tabs as spaces, and trailing blanks go. Literals and comments are left alone.
WString PrettyListText(const WString& line, bool commit, bool tabAsSpaces, int tabWidth, WordLookup lookup);

} // namespace kvb::ide
