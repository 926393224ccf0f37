// The text area's parameter information: finding the call around the caret, making the prototype the tip shows,
// and keeping the tip's current argument in step with the caret.
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/completion/completion_search.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/line_kind.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>

namespace kvb::ide {
namespace {

// These numbers go to the tip object as dispatch ids, so each must match the member it answers to.
// kIndex is both read and put, kData is read as a string, and the other three are called as
// methods.
enum AutoParmMember : DISPID { kIndex = 1, kShow = 3, kHide = 4, kMove = 5, kData = 6 };

// Bounds the walk along a dotted chain in CheckParamInfo: a, .b, .c and so on take one step per
// name.
constexpr int kChainLimit = 256;

// IsCharAlphaNumericW does not count the underscore, so it is tested separately. The scanning
// loops stop at the first unit that fails here, and so rely on CharAt giving such a unit past the
// end of the text.
bool IsIdentUnit(wchar_t unit) { return unit == L'_' || IsCharAlphaNumericW(unit); }

int SkipBlanks(const WString& text, int at)
{
    while (IsBlankChar(text.CharAt(at))) ++at;
    return at;
}

/// The start of the statement that holds `position`: after the last ':' outside quotes, or Then or Else.
int StatementStart(const WString& line, int position)
{
    // For "x = 1: Foo a" with the caret at the end, the colon at index 5 makes the statement start
    // at 6. Blanks after it are left for the caller to skip.
    int start = 0;
    bool quoted = false;
    for (int i = 0; i < position; ++i) {
        const wchar_t unit = line.CharAt(i);
        // A doubled quote inside a string flips the state twice and so leaves it as it was.
        if (unit == L'"') quoted = !quoted;
        if (quoted) continue;
        // The ":=" of a named argument separates no statements, hence the look at the next unit.
        if (unit == L':' && line.CharAt(i + 1) != L'=') start = i + 1;
        const bool wordStart = i == 0 || !IsIdentUnit(line.CharAt(i - 1));
        for (const wchar_t* word : {L"Then", L"Else"}) {
            const int length = TextLength(word);
            // ComparePrefixNoCase compares only as far as the string it is called on, so a cut-off
            // "Th" at the line's end would match Then without the length test. The last test keeps
            // out longer names such as Thenceforth.
            if (wordStart && line.Mid(i, length).ComparePrefixNoCase(word) == 0 &&
                line.Mid(i, length).Length() == length && !IsIdentUnit(line.CharAt(i + length)))
                start = i + length;
        }
    }
    return start;
}

bool BeginsWithNoCase(const WString& text, const wchar_t* head)
{
    // The head is the receiver because the comparison runs over the receiver's length. Swapping
    // the two would accept a text shorter than the head.
    return WString(head).ComparePrefixNoCase(text.Text()) == 0;
}

/// The identifier that starts at `index`, blanks skipped.
WString IdentifierAfter(const WString& line, int index)
{
    const int start = SkipBlanks(line, index);
    int end = start;
    while (IsIdentUnit(line.CharAt(end))) ++end;
    return line.Mid(start, end - start);
}

/// A Rem statement starts before `position` (outside quotes): the rest of the line is a comment.
bool RemBefore(const WString& line, int position)
{
    bool quoted = false;
    // The whole word must end at or before the position, so a caret still inside Rem does not
    // count as being in a comment.
    for (int i = 0; i + 3 <= position; ++i) {
        const wchar_t unit = line.CharAt(i);
        if (unit == L'"') quoted = !quoted;
        // A letter before the word rules out names that merely contain it, such as Harem; the test
        // after the word does the same for Remove.
        if (quoted || (i > 0 && IsIdentUnit(line.CharAt(i - 1)))) continue;
        if (line.Mid(i, 3).ComparePrefixNoCase(L"Rem") == 0 && !IsIdentUnit(line.CharAt(i + 3))) return true;
    }
    return false;
}

/// Makes the prototype the tip shows: brackets for optional parameters, qualifiers dropped, one line of types per
/// parameter.
void ShapePrototype(WString& prototype, bool net, WString& types, WString& resultType, int& count)
{
    // The outputs are cleared first, so a prototype with an empty list leaves no types of an
    // earlier call behind.
    types.Free();
    resultType.Free();
    count = 0;
    // A Sub's parameters follow its name after a blank, without parentheses; everyone else's are in them.
    const int nameLength = MemberNameLength(prototype.Text());
    // In "Foo ByVal a As Long" the name is followed by a blank and a parameter, so the list is
    // bare. "Count As Long" is ruled out by " As ", and a prototype with '=' outside quotes is not
    // taken as a bare list either.
    const bool bareList = prototype.CharAt(nameLength) == L' ' && !prototype.Mid(nameLength, 4).Equals(L" As ") &&
                          prototype.FindCharOutsideQuotes(L'=') < 0 &&
                          prototype.FindCharOutsideQuotes(L'(') != nameLength;
    // For a bare list the blank after the name plays the part of the parenthesis, so open + 1 is
    // where the first parameter is looked for in both forms.
    const int open = bareList ? nameLength : prototype.FindCharOutsideQuotes(L'(');
    int listEnd = -1;
    int lastStart = -1;
    // An empty "()" skips the loop: count stays 0 and listEnd stays -1.
    if (open >= 0 && prototype.CharAt(SkipBlanks(prototype, open + 1)) != L')') {
        const int close = bareList ? prototype.Length() : prototype.FindMatchingParen(open);
        int at = SkipBlanks(prototype, open + 1);
        WStringBuilder shaped, typeLines;
        shaped.AddText(prototype.Text(), at);
        // Without a matching parenthesis the list is read to the end of the text.
        const int end = close > 0 ? close : prototype.Length();
        while (at < end && count < 1000) {
            int stop = at;
            int depth = 0;
            bool quoted = false;
            // Only a comma outside quotes and nested parentheses ends a parameter, so a default
            // value of "," or an array's bounds stay in one piece.
            for (; stop < end; ++stop) {
                const wchar_t unit = prototype.CharAt(stop);
                if (unit == L'"') quoted = !quoted;
                if (quoted) continue;
                if (unit == L'(')
                    ++depth;
                else if (unit == L')')
                    --depth;
                else if (unit == L',' && depth <= 0)
                    break;
            }
            WString parameter = prototype.Mid(at, stop - at);
            lastStart = shaped.Length();
            const int as = parameter.Find(L" As ");
            if (as >= 0) {
                WString type = parameter.Mid(as + 4);
                // From "n As Long = 5" the text after " As " is "Long = 5"; cutting at the blank
                // leaves "Long".
                const int typeEnd = type.FindAnyOf(L" ,)");
                if (typeEnd >= 0) type.Truncate(typeEnd);
                typeLines.Add(type.Text());
                // The type line above keeps the qualifier, and just the text the user reads loses
                // it: "x As Lib.Item" is shown as "x As Item".
                if (!net) {
                    const int dot = type.FindChar(L'.');
                    if (dot >= 0) parameter.Replace(type.Text(), type.Mid(dot + 1).Text());
                }
            }
            // The break is added even when the parameter names no type. Line n of the types would
            // otherwise no longer belong to parameter n.
            typeLines.Add(L"\r\n");
            // Nine is the length of "Optional " with its blank: "Optional n As Long = 5" becomes
            // "[n As Long = 5]".
            if (parameter.Left(9).Equals(L"Optional ")) {
                parameter.Delete(0, 9);
                parameter.Insert(L"[", 0);
                parameter.Append(L"]");
            }
            shaped.Add(parameter.Text());
            ++count;
            // Leaving here keeps a trailing ", " from being added after the last parameter.
            if (stop >= end) break;
            shaped.Add(L", ");
            at = SkipBlanks(prototype, stop + 1);
        }
        // This is the list's end in the shaped text, whose indexes differ from the old ones as
        // soon as a parameter changes length. The rest of the old prototype must be appended
        // before prototype is overwritten.
        listEnd = shaped.Length();
        shaped.Add(prototype.Text() + end);
        prototype = shaped.TakeString();
        types = typeLines.TakeString();
    }
    // The closing parenthesis is searched again because shaping moved it. `open` still holds,
    // since the text up to the first parameter was copied unchanged.
    const int close = bareList || open < 0 ? -1 : prototype.FindMatchingParen(open);
    const int after = close >= 0 ? close : listEnd;
    // The search starts behind the list, or a parameter's type would pass for the result. With no
    // list it starts at 0, so "Count As Long" gives Long.
    const int as = prototype.Find(L" As ", after < 0 ? 0 : after);
    if (as >= 0 && (after >= 0 || open < 0)) {
        resultType = prototype.Mid(as + 4);
        // A value or accessor mark after the type is no part of it.
        const int eq = resultType.FindChar(L'=');
        if (eq >= 0) resultType.Truncate(eq);
        resultType.Trim();
        if (!net) {
            const int dot = resultType.FindChar(L'.');
            if (dot >= 0) prototype.Replace(resultType.Text(), resultType.Mid(dot + 1).Text());
        }
    }
    (void)lastStart;
    // The default type of an optional parameter is left out of the tip: "[n As Variant]" becomes
    // "[n]". The collected types still contain it, and a parameter with a default value is not
    // touched, because there the bracket does not follow the type directly.
    prototype.Replace(net ? L" As Object]" : L" As Variant]", L"]");
    // A property's accessor marks are no part of what the user reads.
    const int eq = prototype.FindCharOutsideQuotes(L'=');
    // A '=' followed by '<' or '>' is cut off with all that follows; a constant's "= 5" stays.
    if (eq >= 0 && (prototype.CharAt(eq + 1) == L'<' || prototype.CharAt(eq + 1) == L'>')) prototype.Truncate(eq);
    prototype.CompactSpaces();
}

} // namespace

long TextArea::ParamInfoIndex()
{
    if (!paramWindow_ || !autoParm_) return -1;
    // The current index is kept by the tip object alone, so it is asked each time; -1 stands for
    // no tip or no current parameter.
    return OA_InvokeI4(autoParm_.Get(), kIndex, nullptr, nullptr);
}

WString TextArea::ParamInfoData()
{
    if (!IsParamInfoShown()) return {};
    BSTR data = OA_InvokeBSTRW(autoParm_.Get(), kData, nullptr, nullptr);
    WString text(data ? data : L"");
    // SysFreeString accepts null, so a call that gave no string needs no branch of its own.
    SysFreeString(data);
    return text;
}

void TextArea::SetParamInfoIndex(long index)
{
    // Without a current parameter there is no value to complete, so the list closes too. This
    // comes before the tip is tested and therefore happens even when no tip is open.
    if (index < 0) HideCompletion();
    if (!paramWindow_ || !autoParm_) return;
    OA_ArgBlock put;
    OA_ArgStart(1, &put);
    OA_ArgAddI4(&put, index);
    OA_InvokePut(autoParm_.Get(), kIndex, &put, nullptr);
}

void TextArea::HideParamInfo()
{
    if (!paramWindow_ || !autoParm_) return;
    // The handle is cleared before the call, so code that runs during Hide already finds the tip
    // closed.
    paramWindow_ = nullptr;
    OA_Invoke(autoParm_.Get(), kHide, nullptr, nullptr);
}

bool TextArea::ShowParamInfo()
{
    if (!autoParm_ || !view_ || !frame_) return false;
    HideParamInfo();
    // UpdateParamInfo compares this with the caret's line to notice that the caret went to another
    // physical line, and then calls this method again.
    paramLine_ = view_->CaretLine();
    BSTR data = paramPrototype_.AllocBSTR();
    OA_ArgBlock args;
    OA_ArgStart(6, &args);
    // Window and GDI handles have 32 significant bits even on 64-bit Windows, so they fit a long.
    // The handle that comes back is widened through LONG_PTR, which extends the sign.
    OA_ArgAddI4(&args, static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd_)));
    OA_ArgAddI4(&args, static_cast<long>(reinterpret_cast<LONG_PTR>(frame_->look.uiFont)));
    OA_ArgAddI4(&args, ColumnX(paramLine_, paramColumn_));
    OA_ArgAddI4(&args, LineY(paramLine_));
    OA_ArgAddI4(&args, lineHeight_);
    // The string goes by reference, so the call may put another in its place; what `data` holds
    // afterwards is what gets freed.
    OA_ArgAddBSTRRef(&args, &data);
    paramWindow_ = reinterpret_cast<HWND>(static_cast<LONG_PTR>(OA_InvokeI4(autoParm_.Get(), kShow, &args, nullptr)));
    SysFreeString(data);
    return paramWindow_ != nullptr;
}

void TextArea::MoveParamInfo()
{
    if (!paramWindow_ || !autoParm_ || !view_) return;
    int y = LineY(view_->CaretLine());
    if (completionWindow_) {
        RECT list{}, tip{};
        GetWindowRect(completionWindow_, &list);
        GetWindowRect(paramWindow_, &tip);
        // When the list's top is level with or below the tip's, the tip is lifted by its own
        // height and one line. With a tip of 20 and a line of 16, a y of 100 becomes 64.
        if (list.top >= tip.top) y -= (tip.bottom - tip.top) + lineHeight_;
    }
    OA_ArgBlock args;
    OA_ArgStart(2, &args);
    OA_ArgAddI4(&args, ColumnX(view_->CaretLine(), paramColumn_));
    OA_ArgAddI4(&args, y);
    OA_Invoke(autoParm_.Get(), kMove, &args, nullptr);
}

bool TextArea::CheckParamInfo(bool show)
{
    if (!autoParm_ || !view_ || !frame_) return false;
    view_->MoveCaret(view_->CaretLine(), view_->CaretColumn(), false, false, 1);
    int p = 0;
    const WString line = CaretLogicalLine(p);
    // The parentheses in a procedure's header enclose declarations, not arguments. Both bits are
    // needed: a block inside a procedure also opens, and the procedure's end line is on procedure
    // level too.
    if ((ClassifyLine(line.Text()) & (line_kind::kOpensBlock | line_kind::kProcedureLevel)) ==
        (line_kind::kOpensBlock | line_kind::kProcedureLevel))
        return false;
    // A caret between ':' and '=' is taken as standing after ":=", so that the named argument
    // counts as begun.
    if (line.CharAt(p) == L'=' && p > 0 && line.CharAt(p - 1) == L':') ++p;
    const bool afterClose = p > 0 && line.CharAt(p - 1) == L')';
    int end = -1;
    // Outside parentheses the statement's own leading name is the candidate; inside them it is
    // whatever stands before the innermost open one.
    if (line.ParenDepthAt(p) == 0) {
        if (line.QuoteStateAt(p) == QuoteState::kInComment || RemBefore(line, p)) {
            HideParamInfo();
            return false;
        }
        int start = SkipBlanks(line, StatementStart(line, p));
        // A member of a With block begins with a dot, which is stepped over so that the walk
        // starts on a name.
        if (line.CharAt(start) == L'.') ++start;
        // paramArgStart_ is an offset into the whole text, so the logical line's start is
        // subtracted before comparing. A tip whose arguments begin before this statement belongs
        // to an earlier one and closes.
        if (paramWindow_ && paramArgStart_ - view_->LogicalLineStartOffset(view_->CaretLine()) < start) HideParamInfo();
        int at = start;
        int identifierStart = -1;
        // Walks the names, with their argument lists, to the last one of the chain. For "a.b(1).c
        // x" identifierStart ends at 7 and end at 8, just behind the c.
        for (int step = 0; step < kChainLimit; ++step) {
            if (!IsIdentUnit(line.CharAt(at))) break;
            identifierStart = at;
            while (IsIdentUnit(line.CharAt(at))) ++at;
            end = at;
            while (line.CharAt(at) == L'(') {
                const int close = line.FindMatchingParen(at);
                // With an unclosed parenthesis `at` stays on it, so the chain ends there and `end`
                // remains just behind the name.
                if (close < 0) break;
                at = close + 1;
                end = at;
            }
            if (line.CharAt(at) != L'.') break;
            ++at;
        }
        // StatementStart can answer with a place after the caret: with the caret inside the Then
        // of "If a Then Foo", the name found is Foo at 10. That is not the caret's call.
        if (identifierStart < 0 || identifierStart > p) return false;
        const int next = SkipBlanks(line, end);
        // Putting `end` on the '=' is how BuildParamInfo is told that this is an assignment.
        if (line.CharAt(next) == L'=') end = next;
    } else {
        end = line.FindOpenParen(p);
        if (end < 0) return false;
    }
    if (!BuildParamInfo(line, end, show)) return false;
    (void)afterClose;
    // Just behind a ')' the tip may open, but no value list is offered with it.
    if (show && paramWindow_ && !afterClose) ShowCompletion(true, false);
    return true;
}

bool TextArea::BuildParamInfo(const WString& line, int end, bool show)
{
    bool assignment = false;
    bool returnValue = false;
    WString name;
    int identifierOffset = 0, expressionOffset = 0;
    // `end` stands on a '=', on an opening parenthesis or just behind a name; the first of these
    // marks an assignment, after which `end` moves back to the end of the target's name.
    if (line.CharAt(end) == L'=') {
        assignment = true;
        while (end > 0 && IsBlankChar(line.CharAt(end - 1))) --end;
    } else if (frame_->GetCurrentLanguage() != 0) {
        // Return gives the value of the procedure being edited, as an assignment to its name would.
        int wordEnd = end;
        while (wordEnd > 0 && IsBlankChar(line.CharAt(wordEnd - 1))) --wordEnd;
        const int wordStart = line.StartOfIdentifier(wordEnd);
        if (frame_->IsKeywordWord(line.Mid(wordStart, wordEnd - wordStart).Text(), L"Return")) {
            // With an object chosen the procedure's name is made of both parts, as in
            // Object_Event; without one the procedure's name stands alone.
            const WString object = frame_->GetObjectComboText(-1);
            name = object.IsEmpty() ? frame_->GetProcedureComboText(-1)
                                    : object.Concat(L"_").Concat(frame_->GetProcedureComboText(-1));
            if (name.IsEmpty()) return false;
            assignment = returnValue = true;
            // Chosen so that nameStart below falls on the word Return, where the tip is then
            // placed.
            identifierOffset = end - wordStart;
        }
    }
    if (name.IsEmpty()) name = line.ExpressionAt(end, &identifierOffset, &expressionOffset).MemberPath();
    if (name.IsEmpty()) return false;
    // ExpressionAt gives its offsets as distances back from `end`.
    const int nameStart = end - identifierOffset;
    // In KVB.NET the tip also shows a constructor's parameters after New, and a generic type's after "(Of".
    bool isNew = false, isOf = false;
    if (!assignment && frame_->GetCurrentLanguage() == 2) {
        isNew = EqualsNoCase(WordBefore(line, end - expressionOffset).Text(), L"New");
        isOf = line.CharAt(end) == L'(' && EqualsNoCase(IdentifierAfter(line, end + 1).Text(), L"Of");
        // The star makes the lookup below ask for the generic type rather than one that just
        // shares its name.
        if (isOf) name.Append(L"*");
    }
    WString prototype;
    if (isNew || isOf) {
        frame_->RefreshSourceContext();
        const BrowseItem type = frame_->LookupSymbol(BrowseItem(frame_), name.Text(), nullptr);
        if (type.IsEmpty()) return false;
        if (isOf) {
            prototype = type.GetName();
            const int open = prototype.FindChar(L'(');
            // The last dot is searched from the '(' backwards, so dots among the type parameters
            // do not count: "A.B.List(Of T)" becomes "List(Of T)".
            const int dot = prototype.FindLastChar(L'.', open < 0 ? prototype.Length() : open);
            if (dot >= 0) prototype.Delete(0, dot + 1);
        } else {
            BrowseItem constructed(frame_);
            type.FindMember(nullptr, constructed, &prototype, false, 0);
        }
        if (prototype.IsEmpty()) return false;
    } else {
        // The sheet's own events are tried first; the source context is refreshed and the name
        // resolved when they give nothing.
        if (Sheet* sheet = frame_->CurrentSheet()) prototype = sheet->FindEventText(name.Text());
        if (prototype.IsEmpty()) {
            frame_->RefreshSourceContext();
            BrowseItem owner(frame_), value(frame_);
            if (!frame_->ResolveDottedName(owner, prototype, value, name.Text()) || prototype.IsEmpty()) return false;
        }
    }
    // A probe ends here, before any of the tip's fields change, so a tip that is already open
    // keeps its data.
    if (!show) return true;
    const bool net = frame_->GetCurrentLanguage() == 2;
    const int crlf = prototype.Find(L"\r\n");
    // The tip gets the first line of a prototype that has several.
    if (crlf >= 0) prototype.Truncate(crlf);
    ShapePrototype(prototype, net, paramTypes_, paramResultType_, paramCount_);
    UpdateCaret(0);
    paramName_ = name;
    paramPrototype_ = prototype;
    paramAssignment_ = assignment;
    const int lineStart = view_->LogicalLineStartOffset(view_->CaretLine());
    // UpdateParamInfo closes the tip once the caret stands before this offset. For an assignment
    // that is the caret's present place; for a call it is the start of the name, so going back
    // into the name keeps the tip.
    paramNameOffset_ = assignment ? view_->CaretOffset() : lineStart + (nameStart > 0 ? nameStart : 0);
    paramColumn_ = view_->ColumnOfOffset(lineStart + (nameStart > 0 ? nameStart : 0));
    int argStart = SkipBlanks(line, nameStart + identifierOffset);
    if (returnValue)
        argStart = SkipBlanks(line, end);
    else if (assignment)
        argStart = SkipBlanks(line, line.FindChar(L'=', end) + 1);
    else if (line.CharAt(argStart) == L'(') {
        // In "Foo (a), b" the parentheses belong to the first argument, as the comma after them
        // shows, so the arguments start at the '(' at 4. Without that comma they enclose the list,
        // and the start moves inside to 5.
        const int close = line.FindMatchingParen(argStart);
        if (close < 0 || line.CharAt(SkipBlanks(line, close + 1)) != L',') ++argStart;
    }
    paramArgStart_ = lineStart + argStart;
    return ShowParamInfo();
}

namespace {

/// The 0-based number of the prototype's parameter of that name, or -1. The list starts at the prototype's first
/// blank or '(', whichever comes first: a Sub's prototype has no parentheses around it.
long ParameterNumberOf(const WString& prototype, const WString& argument)
{
    const int start = prototype.FindAnyOf(L" (");
    if (start < 0) return -1;
    const int length = prototype.Length();
    long number = 0;
    // A parenthesis is stepped over, while the blank of a bare list is trimmed off with the first
    // parameter. In "Foo(ByVal a As Long, [b])" the argument b is found as number 1.
    for (int q = prototype.CharAt(start) == L'(' ? start + 1 : start; q < length; ++number) {
        // A parameter runs to the next comma outside quotes and nested parentheses, or to the list's ')'.
        int stop = q, depth = 0;
        bool quoted = false;
        for (; stop < length; ++stop) {
            const wchar_t unit = prototype.CharAt(stop);
            if (unit == L'"') quoted = !quoted;
            if (quoted) continue;
            if (unit == L'(') {
                ++depth;
            } else if (unit == L')') {
                // At depth 0 this is the parenthesis that closes the list itself.
                if (depth == 0) break;
                --depth;
            } else if (unit == L',' && depth == 0) {
                break;
            }
        }
        WString parameter = prototype.Mid(q, stop - q);
        // ShapePrototype put brackets around optional parameters; they must go before the names
        // are compared.
        parameter.Replace(L"[", L"");
        parameter.Replace(L"]", L"");
        parameter.Trim();
        for (bool passing = true; passing;) {
            passing = BeginsWithNoCase(parameter, L"ByVal ") || BeginsWithNoCase(parameter, L"ByRef ");
            if (passing) parameter.Delete(0, 6);
        }
        // A ParamArray cannot be given by name and is the last parameter, so the search is over.
        if (BeginsWithNoCase(parameter, L"ParamArray ")) return -1;
        // Cuts the type and an array's parentheses: "a() As Long" leaves "a".
        const int nameEnd = parameter.FindAnyOf(L" (");
        if (nameEnd >= 0) parameter.Truncate(nameEnd);
        if (EqualsNoCase(parameter.Text(), argument.Text())) return number;
        // A parameter that ended at ')' or at the end of the text was the last one.
        if (prototype.CharAt(stop) != L',') return -1;
        q = stop + 1;
    }
    return -1;
}

} // namespace

void TextArea::UpdateParamInfo(bool offerList)
{
    if (!paramWindow_ || !view_) return;
    const int caret = view_->CaretOffset();
    if (caret < paramNameOffset_) {
        HideParamInfo();
        return;
    }
    if (view_->CaretLine() != paramLine_) {
        int nameIndex = 0;
        const int nameLine = view_->LineFromOffset(paramNameOffset_, &nameIndex);
        // The tip survives a change of line only when every line from the name's to the one above
        // the caret ends in a continuation. It is then shown again at the new line, which also
        // renews paramLine_.
        for (int line = nameLine; line < view_->CaretLine(); ++line) {
            const WString text = view_->GetLinesText(line, line);
            if (text.Find(L" _\r\n") < 0) {
                HideParamInfo();
                return;
            }
        }
        ShowParamInfo();
    }
    int p = 0;
    const WString line = CaretLogicalLine(p);
    // The logical line's start is taken anew, because the offset is kept for the whole text while
    // p counts within the line.
    const int argStart = paramArgStart_ - view_->LogicalLineStartOffset(view_->CaretLine());
    // Between the name and the arguments the tip stays open with no current parameter.
    if (p < argStart) {
        SetParamInfoIndex(-1);
        return;
    }
    long index = 0;
    if (paramAssignment_) {
        // An assignment fills no parameter, so the index is one past the last: 2 for a prototype
        // with two parameters.
        index = paramCount_;
    } else {
        int depth = 0;
        bool quoted = false, named = false;
        // Counts the commas at depth 0 up to the caret. In "Foo 1, Bar(2, 3), 4" the comma inside
        // Bar is passed over, so the 4 belongs to index 2.
        for (int at = argStart; at < p; ++at) {
            const wchar_t unit = line.CharAt(at);
            if (unit == L'"') quoted = !quoted;
            if (quoted) continue;
            if (unit == L'\'') break;
            const bool elseWord = unit == L'E' && (at == 0 || !IsIdentUnit(line.CharAt(at - 1))) &&
                                  line.Mid(at, 4).Equals(L"Else") && !IsIdentUnit(line.CharAt(at + 4));
            if ((unit == L':' && line.CharAt(at + 1) != L'=') || elseWord) {
                HideParamInfo(); // the statement, and with it the call, has ended
                return;
            }
            if (unit == L'(')
                ++depth;
            else if (unit == L')' && --depth < 0) {
                // One more ')' than '(' since the arguments began means that the call has been
                // closed before the caret.
                HideParamInfo();
                return;
            } else if (unit == L',' && depth == 0)
                index = named ? -1 : index + 1;
            else if (unit == L':' && line.CharAt(at + 1) == L'=' && depth == 0) {
                // A named argument: its parameter by name.
                int start = at;
                while (start > argStart && IsIdentUnit(line.CharAt(start - 1))) --start;
                const WString argument = line.Mid(start, at - start);
                // After a named argument, position says nothing about the parameter, so the next
                // comma sets -1 until another name is read.
                named = true;
                index = ParameterNumberOf(paramPrototype_, argument);
                // Skips the '=' of the ":=".
                ++at;
            }
        }
    }
    const long previous = ParamInfoIndex();
    // The tip is told of a change only. The value list is offered when the caret came from another
    // parameter, not when none was current, and ShowCompletion runs here as a probe before the
    // list is really offered.
    if (index != previous) {
        SetParamInfoIndex(index);
        if (previous != -1 && offerList && ShowCompletion(false, false)) OfferCompletionWhileTyping();
    }
}

} // namespace kvb::ide
