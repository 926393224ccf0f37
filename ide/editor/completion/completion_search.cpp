// What the completion list offers at a place in a line: the members after a dot, the type names after As and New,
// the targets of Exit, and the global names elsewhere.
#include "ide/editor/completion/completion_search.h"

#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/line_kind.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"

namespace kvb::ide {
namespace {

// Compared only after masking with kStatementMask, so other bits in the line's classification do
// not affect the match.
constexpr LineKind kImportsLine = 69;

// The guard is for the backward scans, which step down to index -1. There is no upper check, and a
// caret at the end of the line passes the length as index.
bool IsIdent(const WString& line, int index) { return index >= 0 && line.IsIdentCharAt(index); }

// Sets handled when the word is one of the keywords here, even if nothing was listed, as when
// there is no root type. The caller then offers neither parameter values nor global names in its
// place.
void AddKeywordLines(EditorFrame& frame, WStringBuilder& list, const WString& word, const WString& line, bool& handled)
{
    handled = true;
    if (frame.IsKeywordWord(word.Text(), L"RaiseEvent")) {
        if (BrowseType* root = frame.CurrentSourceRootType()) root->Context().AppendEventLines(list);
    } else if (frame.IsKeywordWord(word.Text(), L"AddressOf")) {
        if (BrowseType* root = frame.CurrentSourceRootType()) root->AppendMemberList(list, kMethodsOnly);
    } else if (frame.IsKeywordWord(word.Text(), L"Is")) {
        WString upper = line;
        upper.ToUpper();
        // Is takes a type only in a TypeOf test; a plain reference comparison lists nothing yet
        // still counts as handled. The search uses an upper-case copy, so the keyword matches in
        // any case, with a blank required on both sides.
        const int at = upper.FindOutsideQuotes(L" TYPEOF ");
        if (at >= 0) frame.AppendTypeNames(list, 1);
    } else if (frame.IsKeywordWord(word.Text(), L"Imports")) {
        frame.AddNetNames(list, JM_FLAG_NAMESPACES, nullptr, false, nullptr);
    } else if (frame.IsKeywordWord(word.Text(), L"Exit")) {
        frame.AppendExitTargets(list);
    } else if (frame.IsKeywordWord(word.Text(), L"Of")) {
        frame.AppendTypeNames(list, 1);
    } else {
        handled = false;
    }
}

// Lists what can follow the dot after path. A library of that name is tried first, then a resolved
// symbol, and the bridge's names serve as the fallback. The word before the path narrows the
// choice: in "Dim x As Lib." path is "Lib" and before is "As".
void AddMemberLines(EditorFrame& frame, WStringBuilder& list, const WString& path, const WString& before)
{
    const bool net = frame.GetCurrentLanguage() == 2;
    // Does nothing unless the language is 2, so the branches below can call it unconditionally.
    const auto netNames = [&] {
        if (!net) return;
        if (EqualsNoCase(before.Text(), L"New"))
            frame.AddNetNames(list, JM_FLAG_TYPES | JM_FLAG_CREATEABLE, path.Text(), false, nullptr);
        else if (EqualsNoCase(before.Text(), L"As"))
            frame.AddNetNames(list, JM_FLAG_TYPES, path.Text(), false, nullptr);
        else {
            frame.AddNetNames(list, JM_FLAG_TYPES, path.Text(), false, nullptr);
            frame.AddNetNames(list, JM_FLAG_MEMBERS | JM_FLAG_STATIC, path.Text(), false, nullptr);
        }
    };
    // A library match ends the search here, so a symbol with the same name is not looked up.
    if (BrowseLibrary* library = frame.FindLibraryByName(nullptr, path.Text(), nullptr)) {
        if (EqualsNoCase(before.Text(), L"As"))
            library->AppendTypeLines(list, 0, false);
        else if (EqualsNoCase(before.Text(), L"New"))
            library->AppendTypeLines(list, 1, false);
        else
            library->AppendScopeNames(list, 0);
        netNames();
        return;
    }
    BrowseItem owner(&frame), value(&frame);
    WString prototype;
    // Debug gets its fixed list only when the name did not resolve, so a symbol that does resolve
    // under that name takes precedence.
    if (!frame.ResolveDottedName(owner, prototype, value, path.Text())) {
        if (frame.IsKeywordWord(path.Text(), L"Debug"))
            list.Add(L"Clear A\r\nPrint A\r\n");
        else
            netNames();
        return;
    }
    // The path resolved without a value. Members are then listed for a non-object type with no
    // prototype, and otherwise only when the language is 2.
    if (value.IsEmpty()) {
        if (owner.IsEmpty())
            netNames();
        else if (owner.IsNonObjectType() && prototype.IsEmpty())
            owner.AppendMembers(list, 0);
        else if (net)
            owner.AppendMembers(list, 2);
        return;
    }
    if (!value.IsNonObjectType()) {
        const bool events = EqualsNoCase(before.Text(), L"AddHandler") || EqualsNoCase(before.Text(), L"RemoveHandler");
        value.AppendMembers(list, events ? 1 : 0);
        return;
    }
    netNames();
}

/// The n-th line of a text of CR LF separated lines, or empty.
WString NthLine(const wchar_t* text, int n)
{
    const WString all(text);
    int at = 0;
    // Running out of separators gives an empty result, while a last line without CR LF still
    // counts. For "A", CR LF, "B", n = 1 starts at 3 and returns "B"; n = 2 finds no second
    // separator and returns empty.
    for (int i = 0; i < n; ++i) {
        const int end = all.Find(L"\r\n", at);
        if (end < 0) return {};
        at = end + 2;
    }
    const int end = all.Find(L"\r\n", at);
    return all.Mid(at, end < 0 ? kNone : end - at);
}

/// The universal object type, as the dialect names it or as the bridge qualifies it.
bool IsObjectTypeName(const WString& name)
{
    return EqualsNoCase(name.Text(), L"Object") || EqualsNoCase(name.Text(), L"System.Object");
}

/// Whether the word before `t` is the keyword Return, whose value is the procedure's own.
bool EndsWithReturn(EditorFrame& frame, const WString& line, int t)
{
    return frame.IsKeywordWord(WordBefore(line, t).Text(), L"Return");
}

/// The values the current parameter takes: False and True for a Boolean, the members of an enumeration. False
/// when nothing is to be offered for the parameter at all.
bool AddValueLines(EditorFrame& frame, WStringBuilder& list, const WString& line, int t, wchar_t c,
                   const ParamContext& param)
{
    // Indexes 0 to count - 1 pick a line of param.types. An index equal to count stands for the
    // result: with two parameters, index 2 uses resultType, but only at an equals sign, or after
    // Return when the language is not 0.
    const long i = param.index;
    if (i < 0) return false;
    WString type;
    if (i < param.count)
        type = NthLine(param.types, i);
    else if (i == param.count && (c == L'=' || (frame.GetCurrentLanguage() != 0 && EndsWithReturn(frame, line, t))))
        type.Assign(param.resultType);
    else
        return false;
    // The default must go before the comparison below: "Boolean = True" becomes "Boolean " and,
    // once trimmed, matches.
    const int defaultValue = type.Find(L" = ");
    if (defaultValue >= 0) type.Truncate(defaultValue);
    type.Trim();
    if (type.Equals(L"Boolean")) {
        list.Add(L"False E\r\nTrue E\r\n");
        return true;
    }
    // True with an empty list differs from false. In the caller's branch for parentheses, commas
    // and equals signs, false ends the whole search, while true lets the global names stand in if
    // they are allowed.
    if (type.IsEmpty()) return true;
    const BrowseItem item = frame.LookupSymbol(BrowseItem(&frame), type.Text(), nullptr);
    if (item.IsEmpty()) return true;
    if (IsObjectTypeName(item.GetName())) {
        // The operators that take a type as an argument offer the type names there.
        const wchar_t* name = param.name ? param.name : L"";
        // Parameter indexes start at zero, so the type argument of CType, DirectCast and TryCast
        // is index 1, and that of GetType is index 0.
        if (i == 0 && frame.IsKeywordWord(name, L"GetType"))
            frame.AppendTypeNames(list, 0);
        else if (i == 1 && frame.IsKeywordWord(name, L"CType"))
            frame.AppendTypeNames(list, 0);
        else if (i == 1 && (frame.IsKeywordWord(name, L"DirectCast") || frame.IsKeywordWord(name, L"TryCast")))
            frame.AppendTypeNames(list, 1);
        return true;
    }
    if (!item.IsNonObjectType()) return true;
    WString argument = t > param.argStart ? line.Mid(param.argStart, t - param.argStart) : WString();
    argument.Trim();
    // After a blank or an equals sign, enumeration members are offered only where another operand
    // can start. "vbA Or " ends in Or and gets the list again; "vbA " ends in a finished operand
    // and gets nothing. Right after a parenthesis or comma the check is skipped.
    if (!argument.IsEmpty() && c != L'(' && c != L',') {
        const wchar_t last = argument.LastChar();
        if (last != L'+' && last != L'-') {
            const int start = argument.StartOfIdentifier(argument.Length());
            const WString word = argument.Mid(start);
            if (!EqualsNoCase(word.Text(), L"Or") && !EqualsNoCase(word.Text(), L"Not")) return true;
        }
    }
    item.AppendMembers(list, kContextualBit | 2); // the static members, named as the context would
    return true;
}

/// The first non-blank character's index, or the length.
int FirstNonBlank(const WString& line)
{
    int at = 0;
    while (at < line.Length() && IsBlankChar(line.CharAt(at))) ++at;
    return at;
}

/// The directives a comment line of the declarations can take, in the order they are matched.
constexpr const wchar_t* kDirectives[] = {L"#HelpFile ", L"#Uses ", L"#Language "};

/// The directive list for a '# typed in a comment line: HelpFile and Uses, and the languages the engine offers.
void AddDirectiveLines(EditorFrame& frame, WStringBuilder& list, const WString& line, int hash, int end, bool show)
{
    if (hash < 1 || !frame.GetProcedureComboText(-1).IsEmpty()) return;
    int before = hash - 1;
    while (before >= 0 && IsBlankChar(line.CharAt(before))) --before;
    if (before < 0 || line.CharAt(before) != L'\'') return;
    // The typed text runs from the # through the word and takes in at most one blank, because each
    // entry of kDirectives ends in a blank.
    int wordEnd = hash + 1;
    while (wordEnd < end && line.IsIdentCharAt(wordEnd)) ++wordEnd;
    if (wordEnd < end && IsBlankChar(line.CharAt(wordEnd))) ++wordEnd;
    const WString typed = line.Mid(hash, wordEnd - hash);
    const wchar_t* matched = nullptr;
    // The typed text need only be a prefix, so a lone # matches the first entry. The match does
    // not filter the list; its length only decides below when typing stops asking. In "'#Uses"
    // four characters follow the #, fewer than five, so the list shows; the blank after it makes
    // five and ends it.
    for (const wchar_t* directive : kDirectives) {
        if (typed.Length() > TextLength(directive)) continue;
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, typed.Text(), typed.Length(), directive,
                           typed.Length()) == CSTR_EQUAL) {
            matched = directive;
            break;
        }
    }
    if (!matched) return;
    // Typing asks only at the end of the line, while the directive's word is still being typed.
    if (!show &&
        (end < line.Length() - (line.Right(2).Equals(L"\r\n") ? 2 : 0) || end - hash - 1 >= TextLength(matched) - 1))
        return;
    list.Add(L"HelpFile \"");
    list.Add(JM_SPECIAL);
    list.Add(L"\r\nUses \"");
    list.Add(JM_SPECIAL);
    list.Add(L"\r\n");
    // The Language lines need a nonzero kSpecialAppLanguage, and the KVB.NET one also needs
    // kSpecialNetAvailable.
    if (frame.CodeUnitSpecial(kSpecialAppLanguage, 0) == 0) return;
    if (frame.IsKeyword(L"KVB-COM")) {
        list.Add(L"Language \"KVB-COM\"");
        list.Add(JM_SPECIAL);
        list.Add(L"\r\n");
    }
    if (frame.IsKeyword(L"KVB.NET") && frame.CodeUnitSpecial(kSpecialNetAvailable, 0) != 0) {
        list.Add(L"Language \"KVB.NET\"");
        list.Add(JM_SPECIAL);
        list.Add(L"\r\n");
    }
}

} // namespace

// Skips blanks to the left of index, then takes the identifier ending there. For "Dim x As " with
// index 8 the result is "As"; for "x = " it is empty, since an equals sign is no identifier
// character.
WString WordBefore(const WString& line, int index)
{
    int end = index;
    while (end > 0 && IsBlankChar(line.CharAt(end - 1))) --end;
    int start = end;
    while (start > 0 && IsIdent(line, start - 1)) --start;
    return line.Mid(start, end - start);
}

// Works in three steps: find the trigger character c at t, collect lines according to it, then
// report the word to replace. With show set the user asked explicitly, so t is searched for to the
// left of the word; otherwise it is the character just before the caret. True does not guarantee
// lines: see the As and New case.
bool SearchCompletion(EditorFrame& frame, const WString& line, int caret, bool show, bool withGlobals,
                      const ParamContext* param, CompletionSearch& result)
{
    result = CompletionSearch();
    const int length = line.Length();
    if (caret < 0 || caret > length) return false;
    const LineKind kind = ClassifyLine(line.Text());
    if (line.QuoteStateAt(caret) != QuoteState::kCode || line.CharAt(FirstNonBlank(line)) == L'\'') {
        // Inside a string or a comment only a comment line's '# directive completes.
        const int first = FirstNonBlank(line);
        // The second character is read only if the first is an apostrophe, which keeps its index
        // within the length.
        if (line.CharAt(first) != L'\'' || line.CharAt(first + 1) != L'#') return false;
        const int hash = first + 1;
        int end = length;
        if (line.Right(2).Equals(L"\r\n")) end -= 2;
        AddDirectiveLines(frame, result.list, line, hash, end, show);
        if (!result.list.Length()) return false;
        result.directive = true;
        result.directiveStart = hash + 1;
        result.wordStart = hash + 1;
        // The directive's word reaches to the end of the line without its CR LF, wherever the
        // caret stood.
        result.caret = end;
        return true;
    }
    int t = caret - 1;
    int p = caret;
    if (show) {
        // A caret in front of an identifier character moves one place into that word, so a caret
        // at the start of a word completes that word.
        if (IsIdent(line, p)) ++t, ++p;
        while (t >= 0 && IsIdent(line, t)) --t;
        if (t >= 0 && line.CharAt(t) != L'.') {
            // Blanks between the word and a real trigger are skipped. In "x = fo" with the caret
            // at 6, t first stops at the blank at 3, then moves to the equals sign at 2. Without
            // this the blank would count as the trigger.
            int back = t;
            while (back >= 0 && IsBlankChar(line.CharAt(back))) --back;
            if (back >= 0 && wcschr(L"(,.=", line.CharAt(back))) t = back;
        }
    }
    wchar_t c = t >= 0 ? line.CharAt(t) : 0;
    bool e = show;
    // A comma inside parentheses is treated as its opening parenthesis, so the path below names
    // the called procedure. In "f(a, " the comma at 3 becomes the parenthesis at 1; which argument
    // is meant still comes from param.
    if (c == L',' && line.ParenDepthAt(t) != 0) {
        const int open = line.FindOpenParen(t);
        if (open >= 0) t = open, c = L'(';
    } else if (c == L'.') {
        e = false;
    } else if (c != L'\t' && c != L' ' && c != L'#' && c != L'(' && c != L'=') {
        if (!show) return false;
    }
    int identifierOffset = 0, expressionOffset = 0;
    WString path = line.ExpressionAt(t, &identifierOffset, &expressionOffset).MemberPath();
    // A dot with nothing before it is passed on as ".", so it is not mistaken for an empty path.
    if (c == L'.' && path.IsEmpty()) path.Assign(L".");
    // Without an explicit request and without an expression before the trigger, only a known
    // parameter can supply lines.
    if (!e && path.IsEmpty() && c != L'.') {
        const bool valueTrigger = c == L' ' || c == L'\t' || c == L'=' || c == L'(' || c == L',';
        if (!param || !valueTrigger) return false;
    }
    WStringBuilder& list = result.list;
    // Placed after the early exits, so a keystroke that cannot complete anything does not reach
    // it.
    frame.RefreshSourceContext();
    bool globals = false;
    // An Imports line of a KVB.NET module names namespaces, wherever its caret stands.
    const bool importsLine = (kind & line_kind::kStatementMask) == kImportsLine;
    // Kept apart from importsLine: an Imports line in another language gets no namespaces from
    // here, but still suppresses the global names.
    const bool netImports = importsLine && frame.GetCurrentLanguage() == 2;
    const auto addNamespaces = [&](const WString& under) {
        if (!netImports) return;
        frame.AddNetNames(list, JM_FLAG_NAMESPACES, under.IsEmpty() ? nullptr : under.Text(), false, nullptr);
    };
    if (c == L'.') {
        // Walks back to the start of the dotted expression to find the word in front of it. In "x
        // = New System." start ends at 8, and the word before it is "New".
        int start = t;
        while (start > 0 && !IsBlankChar(line.CharAt(start - 1)) && line.CharAt(start - 1) != L'(' &&
               line.CharAt(start - 1) != L',' && line.CharAt(start - 1) != L'=')
            --start;
        const WString before = WordBefore(line, start);
        if (netImports)
            addNamespaces(path);
        else
            AddMemberLines(frame, list, path, before);
    } else if (c == L'=' && importsLine) {
        addNamespaces(WString()); // the namespace an alias stands for
    } else if ((c == L'(' || c == L',' || (c == L'=' && (withGlobals || (param && param->assignment)))) && param) {
        if (!AddValueLines(frame, list, line, t, c, *param)) return false;
        globals = !list.Length() && withGlobals;
    } else {
        // The word before the blank, or the globals for an explicit request elsewhere.
        const WString word = c == L' ' || c == L'\t' ? WordBefore(line, t) : WString();
        bool keywordDone = false;
        if (EqualsNoCase(word.Text(), L"As") || EqualsNoCase(word.Text(), L"New")) {
            // Typing the blank after As or New reports success with an empty list and the
            // positions at their defaults; only an explicit request fills the list.
            if (!show) return true;
            const bool as = EqualsNoCase(word.Text(), L"As");
            if (as) list.Add(L"New G\r\n");
            frame.AppendTypeNames(list, as ? 0 : 2);
            keywordDone = true;
        } else {
            if (!word.IsEmpty()) AddKeywordLines(frame, list, word, line, keywordDone);
            // Whatever word an Imports line holds, no global name completes it.
            keywordDone = keywordDone || importsLine;
            // The result is ignored here, unlike in the branch above, so a parameter without
            // values still leaves the global names possible on an explicit request.
            if (!keywordDone && param && param->index >= 0) AddValueLines(frame, list, line, t, c, *param);
            if (!keywordDone && !list.Length()) globals = e && withGlobals;
        }
        if (keywordDone && netImports) {
            if (param)
                AddValueLines(frame, list, line, t, c, *param);
            else
                addNamespaces(WString());
        }
    }
    if (globals) {
        list.Add(L"Debug H\r\nFalse E\r\nTrue E\r\nvbNullChar E\r\nvbUTF16BOM E\r\n");
        frame.AppendGlobalNames(list);
        result.closesParamInfo = true; // the global names are no values of the current argument
    }
    if (!list.Length()) return false;
    // Measured from p, not from the caret argument, because p may have moved into the word.
    result.wordStart = line.StartOfIdentifier(p);
    result.caret = p;
    return true;
}

// Starts with the first name up to its last dot and shortens that against each later line.
// "System.IO A" and "System.Text A" give "System."; a first name without a dot gives an empty
// result at once.
WString CommonCompletionPrefix(const wchar_t* lines)
{
    const WString text(lines);
    const int firstEnd = text.Find(L"\r\n");
    if (firstEnd < 0) return {};
    WString first = text.Left(firstEnd);
    // Removes the blank and the kind letter that end a list line, so "Print A" becomes "Print".
    first.Truncate(first.Length() >= 2 ? first.Length() - 2 : 0);
    const int dot = first.FindLastChar(L'.');
    WString common = dot < 0 ? WString() : first.Left(dot + 1);
    // A closing CR LF leaves at equal to the length and ends the loop, so no empty last line wipes
    // out the prefix.
    for (int at = firstEnd + 2; !common.IsEmpty() && at < text.Length();) {
        const int end = text.Find(L"\r\n", at);
        const WString line = text.Mid(at, end < 0 ? kNone : end - at);
        int n = 0;
        while (n < common.Length() && n < line.Length() && common.CharAt(n) == line.CharAt(n)) ++n;
        common.Truncate(n);
        if (end < 0) break;
        at = end + 2;
    }
    return common;
}

} // namespace kvb::ide
