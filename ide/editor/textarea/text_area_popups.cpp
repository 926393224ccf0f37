// The text area's side of its completion list: when typing probes for a list, how the list opens at the word, how
// it follows the keys and the caret, and how a chosen name goes into the text. The list itself is a popup object
// driven through its dispatch interface, so that it never takes the keyboard.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/completion/completion_search.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/popups/auto_fill.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>

#include <utility>

namespace kvb::ide {
namespace {

// These numbers select members of the popup object in every call made through its dispatch
// interface, so they have to match the object's own numbering. kSelected is used both ways:
// CompletionSelected reads it, while ShowCompletion and FollowTyping put text into it.
enum AutoFillMember : DISPID { kIndex = 1, kSelected = 2, kShow = 3, kHide = 4, kMove = 5, kCount = 6, kItem = 7 };

bool IsIdentUnit(wchar_t unit) { return unit == L'_' || IsCharAlphaNumericW(unit); }

} // namespace

void TextArea::HidePopups()
{
    HideCompletion();
    HideParamInfo();
}

void TextArea::HideCompletion()
{
    // The prefix goes before the guard, so it is cleared even when no list is open.
    completionPrefix_.Free();
    if (!completionWindow_ || !autoFill_) return;
    // The handle is cleared before the object is told to hide, so a call that comes back here
    // during kHide already finds the list closed and stops at its guard.
    completionWindow_ = nullptr;
    OA_Invoke(autoFill_.Get(), kHide, nullptr, nullptr);
}

void TextArea::MoveCompletion()
{
    if (!completionWindow_ || !autoFill_ || !view_) return;
    OA_ArgBlock args;
    OA_ArgStart(2, &args);
    // The list hangs at the column where the word starts, not at the caret, so it stays still
    // while the word grows.
    OA_ArgAddI4(&args, ColumnX(view_->CaretLine(), completionColumn_));
    OA_ArgAddI4(&args, LineY(view_->CaretLine()));
    OA_Invoke(autoFill_.Get(), kMove, &args, nullptr);
}

void TextArea::MovePopups()
{
    MoveCompletion();
    MoveParamInfo();
}

void TextArea::FollowCaretWithPopups()
{
    if (!view_) return;
    // A caret exactly at the start column keeps the list, since the word is then merely empty. One
    // column further left is outside the word and closes it.
    if (completionWindow_ && view_->CaretColumn() < completionColumn_) HideCompletion();
    if (paramWindow_) UpdateParamInfo(false);
}

void TextArea::AfterReplace()
{
    // Once the caret lies before the first argument it has left the call that the tip describes.
    if (paramWindow_ && view_ && view_->CaretOffset() < paramArgStart_) HideParamInfo();
}

WString TextArea::CompletionSelected()
{
    if (!completionWindow_ || !autoFill_) return {};
    BSTR selected = OA_InvokeBSTRW(autoFill_.Get(), kSelected, nullptr, nullptr);
    // A null answer becomes empty text. The returned string belongs to this method and is freed
    // once copied.
    WString text(selected ? selected : L"");
    SysFreeString(selected);
    while (!text.IsEmpty() && IsBlankChar(text.LastChar())) text.DropLastChar();
    return text;
}

long TextArea::CompletionCount()
{
    // Without a list the answer is 0 and the object is not called.
    return IsCompletionShown() ? OA_InvokeI4(autoFill_.Get(), kCount, nullptr, nullptr) : 0;
}

long TextArea::CompletionIndex()
{
    return IsCompletionShown() ? OA_InvokeI4(autoFill_.Get(), kIndex, nullptr, nullptr) : 0;
}

WString TextArea::CompletionItem(long index)
{
    if (!IsCompletionShown()) return {};
    OA_ArgBlock args;
    OA_ArgStart(1, &args);
    OA_ArgAddI4(&args, index);
    BSTR item = OA_InvokeBSTRW(autoFill_.Get(), kItem, &args, nullptr);
    WString text(item ? item : L"");
    SysFreeString(item);
    return text;
}

void TextArea::OnAutoFillEvent(bool chosen)
{
    // Accepting comes first, because AcceptCompletion does nothing once the window handle is
    // cleared. When nothing was chosen, only the handle is dropped.
    if (chosen) AcceptCompletion();
    completionWindow_ = nullptr;
    PostCaretUpdate(0);
}

// Kind 2 asks for the data tip, kind 1 for the parameter tip and kind 0 for the completion list.
// Other kinds do nothing beyond clearing the typing flag.
void TextArea::RequestPopup(int kind)
{
    if (kind == 2) {
        UpdateDataTip(true);
        return;
    }
    if (kind == 1) {
        CheckParamInfo(true);
        return;
    }
    // The flag left by OfferCompletionWhileTyping is taken and cleared at once, so that an early
    // return below cannot pass it on to a later request made by hand.
    const bool whileTyping = std::exchange(offeredWhileTyping_, false);
    if (kind != 0 || IsReadOnly()) return;
    // Asking again while an item is selected accepts that item instead of building the list anew.
    if (completionWindow_ && !CompletionSelected().IsEmpty()) {
        AcceptCompletion();
        return;
    }
    // The flag is raised again just for this call: ShowCompletion reads it to decide whether a
    // single name is inserted at once or shown as a list.
    offeredWhileTyping_ = whileTyping;
    ShowCompletion(true, true);
    offeredWhileTyping_ = false;
}

WString TextArea::CaretLogicalLine(int& caret)
{
    caret = 0;
    if (!view_) return {};
    const int line = view_->CaretLine();
    WString text = view_->LogicalLineText(line);
    // The caret becomes an index into the logical line, which may span several lines of the view:
    // offset 150 in a logical line that starts at 100 gives 50. An index outside the text is set
    // to its end.
    caret = view_->CaretOffset() - view_->LogicalLineStartOffset(line);
    if (caret < 0 || caret > text.Length()) caret = text.Length();
    return text;
}

// With show false this is a probe: it reports whether the search succeeds and leaves the list
// alone. With show true the result tells whether a list is now open, so it is false after a single
// name was inserted directly.
bool TextArea::ShowCompletion(bool show, bool withGlobals)
{
    if (!autoFill_ || !frame_ || !view_) return false;
    view_->MoveCaret(view_->CaretLine(), view_->CaretColumn(), false, false, 1);
    int caret = 0;
    const WString line = CaretLogicalLine(caret);
    ParamContext param;
    const ParamContext* open = nullptr;
    if (paramWindow_) {
        UpdateParamInfo(true);
        // The window is tested again because the update just above may have closed the tip. Only a
        // tip still open is handed to the search.
        if (paramWindow_) {
            param.index = ParamInfoIndex();
            param.count = paramCount_;
            param.types = paramTypes_.Text();
            param.resultType = paramResultType_.Text();
            param.name = paramName_.Text();
            param.assignment = paramAssignment_;
            // The document offset is turned into an index of the logical line, the same base as
            // caret: argument start 112 in a line starting at 100 gives 12.
            param.argStart = paramArgStart_ - view_->LogicalLineStartOffset(view_->CaretLine());
            open = &param;
        }
    }
    CompletionSearch search;
    if (!SearchCompletion(*frame_, line, caret, show, withGlobals, open, search)) return false;
    if (!show) return true;
    HideCompletion();
    if (search.closesParamInfo) HideParamInfo();
    const int lineStart = view_->CaretOffset() - caret; // the logical line's first character
    // A caret standing before the directive's start is first moved there, with nothing selected.
    if (search.directive && caret < search.directiveStart) {
        view_->SetSelectionOffsets(lineStart + search.directiveStart, lineStart + search.directiveStart, 1);
    }
    WString lines(search.list.Text());
    // Each entry ends with a line break, so text without one holds no entry and opens no list.
    const int firstBreak = lines.Find(L"\r\n");
    if (firstBreak < 0) return false;
    // The first break being also the end of the text means exactly one entry: a break at 8 in a
    // text of length 10. The inserted name leaves out the two characters before the break, here
    // keeping the first 6. An offer made while typing skips this branch, so text never goes in
    // unasked.
    if (firstBreak + 2 == lines.Length() && !offeredWhileTyping_) {
        // One name asked for: it goes in at once, replacing what was typed of it.
        WString name = lines.Left(firstBreak >= 2 ? firstBreak - 2 : 0);
        // With the word starting at 4 and the caret at 7, the 3 typed characters are selected
        // backwards and then replaced by the full name.
        const int typed = caret - search.wordStart;
        if (typed > 0 && !search.directive) view_->MoveCaretChars(-typed, true, false, 0);
        view_->ReplaceSelection(name.Text(), true, false, 1);
        return false;
    }
    // What all entries begin with is worked out now but kept only if nothing of the word is typed
    // yet. FollowTyping then puts it before the typed letters.
    const WString common = CommonCompletionPrefix(lines.Text());
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    UpdateCaret(0);
    WString typed = line.Mid(search.wordStart, search.caret - search.wordStart);
    directiveMode_ = search.directive;
    usesHasName_ = false;
    // Of a started Uses directive only its first 6 characters, up to and including the quote, are
    // used to select an entry. A module name after them would match none of the words offered
    // here.
    if (directiveMode_ && typed.Length() >= 6 && typed.Left(6).ComparePrefixNoCase(L"Uses \"") == 0) {
        typed.Truncate(6);
        WString trimmed = line;
        trimmed.Trim();
        usesHasName_ = trimmed.Length() > 10;
    }
    // The display column of the word's start on the caret's own line (a word that began on a line above counts
    // from the line's start).
    const int caretIndex = view_->CaretOffset() - view_->LineStartOffset(view_->CaretLine());
    // Suppose the logical line starts at offset 100, the caret's own line at 140 and the caret is
    // at 150. A word start of 45 lies 5 characters back, so startIndex is 10 - 5 = 5. A word start
    // of 30 gives -10, which becomes column 0.
    const int startIndex = caretIndex - (view_->CaretOffset() - lineStart - search.wordStart);
    completionColumn_ =
        startIndex > 0 ? view_->CaretLineText().Left(startIndex).DisplayWidth(view_->TabWidth(), kNone) : 0;
    BSTR data = lines.AllocBSTR();
    OA_ArgBlock args;
    OA_ArgStart(6, &args);
    // Window and font handles have just 32 significant bits, even in a 64-bit process, so they
    // pass through a long argument. The handle that comes back is widened again the same way.
    OA_ArgAddI4(&args, static_cast<long>(reinterpret_cast<LONG_PTR>(hwnd_)));
    OA_ArgAddI4(&args, static_cast<long>(reinterpret_cast<LONG_PTR>(frame_->look.uiFont)));
    OA_ArgAddI4(&args, ColumnX(view_->CaretLine(), completionColumn_));
    OA_ArgAddI4(&args, LineY(view_->CaretLine()));
    OA_ArgAddI4(&args, lineHeight_);
    OA_ArgAddBSTRRef(&args, &data);
    completionWindow_ =
        reinterpret_cast<HWND>(static_cast<LONG_PTR>(OA_InvokeI4(autoFill_.Get(), kShow, &args, nullptr)));
    // The list text was passed by reference and still belongs to this method after the call.
    SysFreeString(data);
    if (completionWindow_) {
        // What is already typed selects its entry at once.
        if (!typed.IsEmpty()) {
            OA_ArgBlock put;
            OA_ArgStart(1, &put);
            OA_ArgAddStringW(&put, typed.Text());
            OA_InvokePut(autoFill_.Get(), kSelected, &put, nullptr);
        } else if (!common.IsEmpty()) {
            completionPrefix_ = common;
        }
    }
    SetCursor(previous);
    return completionWindow_ != nullptr;
}

// The result tells the caller what to do with the key or character that accepted: 1 lets it take
// effect as well, 0 means it is used up. Without a list it is 1, so typing goes on as usual.
int TextArea::AcceptCompletion()
{
    if (!completionWindow_ || !view_) return 1;
    const int answer = directiveMode_ ? 0 : 1;
    // The selection has to be read before the list is hidden, since CompletionSelected returns
    // empty text without a window.
    WString chosen = CompletionSelected();
    if (directiveMode_ && EqualsNoCase(chosen.Text(), L"Uses \"")) {
        // The module to use is picked with the Open dialog, which writes the whole line.
        HideCompletion();
        RunCommand(CommandIdValue(CommandId::InsertUses));
        return 0;
    }
    if (directiveMode_ && !chosen.IsEmpty()) {
        const WString text = view_->CaretLineDisplayText();
        const int hash = text.FindChar(L'#');
        // The '#' and the line break are kept and everything between them is replaced. In a line
        // '#Uses "x"' with a two-character break, end goes from 11 to 9, and columns 1 to 9 are
        // selected.
        int end = text.Length();
        while (end > 0 && (text.CharAt(end - 1) == L'\r' || text.CharAt(end - 1) == L'\n')) --end;
        view_->MoveCaretToColumn(hash + 1, false);
        view_->MoveCaretToColumn(end, true);
        view_->ReplaceSelection(chosen.Text(), true, false, 1);
    } else if (!chosen.IsEmpty()) {
        const int of = chosen.Find(L"(Of ");
        // A generic name goes in only as far as its type argument: "List(Of T)" has the match at 4
        // and is cut to 7 characters, "List(Of", leaving the argument to be typed.
        if (of >= 0) chosen.Truncate(of + 3);
        // The identifier run around the caret is replaced, so that a typed prefix is not kept twice.
        const WString text = view_->CaretLineDisplayText();
        const int column = view_->CaretColumn();
        // In "x = foBar" with the caret at column 6, start moves back to 4 and end forward to 9,
        // so the whole of "foBar" is the run.
        int start = column, end = column;
        while (start > 0 && IsIdentUnit(text.CharAt(start - 1))) --start;
        while (end < text.Length() && IsIdentUnit(text.CharAt(end))) ++end;
        int after = end;
        while (after < text.Length() && IsBlankChar(text.CharAt(after))) ++after;
        if (text.CharAt(after) == L':' && text.CharAt(after + 1) == L'=') end = start;
        view_->MoveCaretToColumn(start, false);
        view_->MoveCaretToColumn(end, true);
        view_->ReplaceSelection(chosen.Text(), true, false, 1);
    }
    completionPrefix_.Free();
    HideCompletion();
    // A tip that belongs to an assignment has served its purpose once a value is accepted.
    if (paramAssignment_) HideParamInfo();
    return answer;
}

// Returns true when the key is used up and false when the text area should still act on it. It
// expects an open list, because the keys are sent on to its window.
bool TextArea::HandleCompletionKey(UINT key)
{
    const bool ctrl = KeyDown(VK_CONTROL);
    switch (key) {
    case VK_TAB: return true; // its character accepts
    case VK_RETURN:
        // The item is accepted with or without Ctrl. The key is then used up with Ctrl or inside a
        // directive; otherwise it goes on to the text area as Enter.
        if (!AcceptCompletion() || ctrl) return true;
        return false;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // Ctrl with Up or Down is not meant for the list: it closes, and the text area gets the
        // key.
        if ((key == VK_UP || key == VK_DOWN) && ctrl) {
            HideCompletion();
            return false;
        }
        // The list never has the keyboard, so its window is sent the key's messages directly,
        // wrapped in a Ctrl press and release if Ctrl is held. The value 0xC0000000 sets the two
        // top bits that a real key-up carries: key was down, key is being released.
        if (ctrl) SendMessageW(completionWindow_, WM_KEYDOWN, VK_CONTROL, 0);
        SendMessageW(completionWindow_, WM_KEYDOWN, key, 0);
        SendMessageW(completionWindow_, WM_KEYUP, key, static_cast<LPARAM>(0xC0000000));
        if (ctrl) SendMessageW(completionWindow_, WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000000));
        return true;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    // Keys that move the caret along the line close the list first and then do their usual work.
    case VK_RIGHT: HideCompletion(); return false;
    case VK_BACK:
        // Deleting a blank at the list's start column moves the list back with the word.
        if (!ctrl && !IsReadOnly() && view_ && view_->CaretColumn() == completionColumn_) {
            const WString text = view_->CaretLineDisplayText();
            int firstNonBlank = 0;
            while (firstNonBlank < text.Length() && IsBlankChar(text.CharAt(firstNonBlank))) ++firstNonBlank;
            // This applies only with other text before the blanks: in "x =  " with the list at
            // column 5, the first non-blank is at 0 and column 4 is blank, so the list moves to 4.
            // Within the line's indentation it stays. The column changes before the deletion, or
            // the caret would end up left of it and FollowCaretWithPopups would close the list.
            if (firstNonBlank < completionColumn_ && completionColumn_ > 0 &&
                IsBlankChar(text.CharAt(completionColumn_ - 1))) {
                --completionColumn_;
                MoveCompletion();
            }
        }
        return false;
    case VK_ESCAPE: return true; // its key-up closes the list, and only the list

    default: return false;
    }
}

void TextArea::FollowTyping()
{
    if (!completionWindow_ || !view_ || !autoFill_) return;
    if (view_->CaretColumn() < completionColumn_) {
        HideCompletion();
        return;
    }
    const WString text = view_->CaretLineDisplayText();
    int start = view_->CaretColumn();
    while (start > completionColumn_ && IsIdentUnit(text.CharAt(start - 1))) --start;
    WString word = text.Mid(start, view_->CaretColumn() - start);
    // The user sees the shared beginning as given, so it is put before the typed letters: with
    // prefix "Sheet" and typed "A" the list looks for "SheetA". An empty word gets no prefix.
    if (!completionPrefix_.IsEmpty() && !word.IsEmpty()) word = completionPrefix_.Concat(word);
    if (word.FirstChar() == L'.') word.Delete(0, 1);
    OA_ArgBlock put;
    OA_ArgStart(1, &put);
    OA_ArgAddStringW(&put, word.Text());
    OA_InvokePut(autoFill_.Get(), kSelected, &put, nullptr);
}

// Returns true when the character has been dealt with here, false when the caller still has to
// type it.
bool TextArea::AcceptCompletionFor(wchar_t character)
{
    if (!completionWindow_) return false;
    // Letters, digits and '_' extend the word and so cannot accept an item.
    if (IsIdentUnit(character)) return false;
    const bool blank = character == L' ' || character == L'\t';
    const WString selected = CompletionSelected();
    if (blank && selected.IsEmpty()) return false;
    if (directiveMode_ && character != L'\t' && EqualsNoCase(selected.Text(), L"Uses \"")) {
        // A '#Uses line typed on by hand names its module itself: only a chosen item opens the dialog for it.
        HideCompletion();
        return false;
    }
    // Accepting comes before typing, so the character lands behind the full name: '.' after "fo"
    // with "foo" selected gives "foo.", and the last call then looks for the members to offer. A
    // tab only accepts and is not typed.
    const int typeOn = AcceptCompletion();
    if (character == L'\t') return true;
    if (!typeOn) return true;
    TypeChar(character);
    OfferCompletionAfter(character);
    return true;
}

// Runs after the character is in the text, so the caret already stands behind it.
void TextArea::OfferCompletionAfter(wchar_t character)
{
    if (completionWindow_) {
        const bool blank = character == L' ' || character == L'\t';
        if (blank && CompletionSelected().IsEmpty()) {
            // A blank typed right at the list's start pushes the word to the right: with the list
            // at 4 and the caret now at 5, the list moves to 5 and stays open. A blank anywhere
            // else ends the word and closes the list.
            if (view_ && completionColumn_ == view_->CaretColumn() - 1) {
                ++completionColumn_;
                MoveCompletion();
            } else {
                HideCompletion();
            }
        } else {
            FollowTyping();
        }
        return;
    }
    if (paramWindow_ && paramAssignment_ && character != L' ') HideParamInfo();
    if (character == L')') {
        // The ')' that closes the statement's call ends it: looking again would find that call and show its tip
        // again. Inside an outer call, looking again shows the outer call's tip; a '(' that belongs to the first
        // argument of a call without parentheses ends no call.
        bool closesCall = false;
        if (view_) {
            int caret = 0;
            const WString line = CaretLogicalLine(caret);
            // The search starts at the ')' just typed. In "f(a)" with the caret at 4 the '(' is at
            // 1, before the argument start 2, and the depth is 0, so the call is closed. In
            // "g(f(a)" the depth is still 1, so the outer call is looked up. In "f (a)" the '(' is
            // the argument start itself, so no call ends.
            const int open = caret > 0 ? line.FindOpenParen(caret - 1) : -1;
            closesCall = open >= 0 && line.ParenDepthAt(caret) == 0 &&
                         (!paramWindow_ || open < paramArgStart_ - view_->LogicalLineStartOffset(view_->CaretLine()));
        }
        HideParamInfo();
        if (closesCall) return;
    }
    if (!wcschr(L". \t(,=#)", character)) return;
    // A parameter tip takes precedence over a list after every one of these characters but the
    // dot, which asks for members.
    if (character != L'.' && CheckParamInfo(false)) {
        PostCommand(CommandIdValue(CommandId::ParameterInfo));
        return;
    }
    if (character == L')') return;
    // This is just a probe, without the global names; the list itself is built when the posted
    // command is handled.
    if (ShowCompletion(false, false)) OfferCompletionWhileTyping();
}

void TextArea::OfferCompletionWhileTyping()
{
    // The flag is set before posting, so it is in place when the command leads to RequestPopup,
    // which takes it.
    offeredWhileTyping_ = true;
    PostCommand(CommandIdValue(CommandId::CompleteWord));
}

} // namespace kvb::ide
