// Searching and replacing in the code pane's text, and the Find and Replace dialogs that drive it.
#include <windows.h>

#include "ide/frame/search/find_state.h"

#include "base/boundary.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <algorithm>
#include <new>
#include <string>

namespace kvb::ide {
namespace {

constexpr int kFindWhat = 1152;    // the dialogs' find-what edit box
constexpr int kReplaceWith = 1153; // the Replace dialog's replace-with edit box
constexpr int kCenterFound = 4;    // scroll mode: centre the found line when it is out of view
// FR_ENABLEHOOK makes the dialogs call FindReplaceHook. The whole-word box is hidden because the
// matching below has no test for word boundaries.
constexpr DWORD kFindFlags = FR_ENABLEHOOK | FR_HIDEWHOLEWORD;

// LCMAP_UPPERCASE maps unit for unit, so the length stays the same and the text can be converted
// in place; TextMatchesAt relies on that when it compares whole strings. Empty text is left out
// because LCMapStringW fails on a length of zero.
std::wstring Upper(std::wstring_view text)
{
    std::wstring upper(text);
    if (!upper.empty())
        LCMapStringW(GetThreadLocale(), LCMAP_UPPERCASE, upper.data(), static_cast<int>(upper.size()), upper.data(),
                     static_cast<int>(upper.size()));
    return upper;
}

std::wstring WindowText(HWND window)
{
    // The extra unit is for the terminator: a text of 5 characters gets a buffer of 6 and is then
    // cut to the 5 that were copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

// ---- Matching ----

bool TextMatchesAt(const wchar_t* pattern, const wchar_t* position, bool matchCase)
{
    // An empty pattern matches everywhere, even at a null position. FindNext and ReplaceAll
    // therefore test the length of the find text before they search.
    if (!pattern || !*pattern) return true;
    if (!position) return false;
    const size_t length = wcslen(pattern);
    if (matchCase) {
        for (size_t i = 0; i < length; ++i)
            if (position[i] != pattern[i]) return false; // the text's terminator differs from any pattern unit
        return true;
    }
    // Most places differ in their first character: only those that do not are copied whole.
    if (!*position || Upper(std::wstring_view(position, 1))[0] != pattern[0]) return false;
    // Counts up to the terminator first, so that the comparison does not read past the end of the
    // text: for "END" against a remaining "en" it stops at 2, below 3, and there is no match.
    size_t available = 0;
    while (available < length && position[available]) ++available;
    if (available < length) return false;
    return Upper(std::wstring_view(position, length)) == pattern;
}

const wchar_t* FindTextForward(const wchar_t* pattern, const wchar_t* start, bool matchCase)
{
    if (!start) return nullptr;
    // The pattern is upper-cased once for the whole search, which is the form TextMatchesAt
    // expects without match case.
    const std::wstring sought = matchCase ? std::wstring(pattern ? pattern : L"") : Upper(pattern ? pattern : L"");
    for (const wchar_t* at = start;; ++at) {
        // Tested before the terminator, so an empty pattern is found at once, at the start.
        if (TextMatchesAt(sought.c_str(), at, matchCase)) return at;
        if (!*at) return nullptr;
    }
}

const wchar_t* FindTextBackward(const wchar_t* limit, const wchar_t* textStart, const wchar_t* pattern, bool matchCase)
{
    if (!limit || !textStart || !pattern || !*pattern) return nullptr;
    const std::ptrdiff_t room = limit - textStart;
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(wcslen(pattern));
    if (room < length) return nullptr;
    // Non-overlapping occurrences from the left; the last one that ends before the limit wins.
    const wchar_t* last = nullptr;
    for (const wchar_t* at = textStart;;) {
        const wchar_t* found = FindTextForward(pattern, at, matchCase);
        // An occurrence that ends exactly at the limit is refused. For "ab" in "abab" with the
        // limit at 4, the hit at 0 is kept and the one at 2 stops the loop, since 2 >= 4 - 2. When
        // the limit is the end of a selected occurrence, the search thus moves on to an earlier
        // one.
        if (!found || found - textStart >= room - length) break;
        last = found;
        at = found + length;
    }
    return last;
}

// ---- The state ----

FindState* FindState::Create(EditorFrame* frame) noexcept
{
    // The nothrow new gives null when memory runs out, so the caller must test the pointer.
    // Destroy is the counterpart.
    return Boundary(static_cast<FindState*>(nullptr), [&] { return new (std::nothrow) FindState(frame); });
}

void FindState::Destroy(FindState* state) { delete state; }

// Both texts are kept twice: whole in the strings that the search uses, and cut to 79 characters
// plus terminator in the buffers that the dialogs work with. Again looks at the buffer to see
// whether there is something to repeat.
void FindState::SetTexts(const wchar_t* find, const wchar_t* replace)
{
    findText_.Assign(find);
    replaceText_.Assign(replace);
    lstrcpynW(findBuffer_, find ? find : L"", kBufferSize);
    lstrcpynW(replaceBuffer_, replace ? replace : L"", kBufferSize);
}

void FindState::SetOptions(bool matchCase, bool down)
{
    matchCase_ = matchCase;
    down_ = down;
}

// Offsets into the pane's text. An end of kToEnd means no upper bound, and ReplaceSelection then
// leaves it alone.
void FindState::SetRange(unsigned start, unsigned end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
}

// Selects the next occurrence in the current direction, starting from the selection, and refuses
// one outside the range. It does not wrap around at the end of the text.
FindState::Result FindState::FindNext(bool skip)
{
    EditPane code = frame_->CodePane();
    const WString whole = code.GetText();
    if (whole.IsEmpty()) return kNotFound;
    const wchar_t* text = whole.Text();
    const int size = whole.Length();
    int anchor = 0, caret = 0;
    code.GetSel(anchor, caret);
    // The anchor may lie behind the caret, so the two are put in order, and clamped because they
    // serve as offsets into the copied text.
    int s = std::clamp(std::min(anchor, caret), 0, size), e = std::clamp(std::max(anchor, caret), 0, size);
    const int length = findText_.Length();
    if (length == 0) return kNotFound;

    const wchar_t* found = nullptr;
    if (down_) {
        // The search starts at the beginning of the selection, so a selected occurrence is found
        // again unless it is skipped. With "ab ab" and the first "ab" selected, skip false gives
        // 0; skip true resumes at 2 and gives 3.
        found = FindTextForward(findText_.Text(), text + s, matchCase_);
        // The selection that is (or begins with) the occurrence is passed over.
        if (skip && found == text + s && s + length <= e)
            found = FindTextForward(findText_.Text(), text + s + length, matchCase_);
    } else {
        found = FindTextBackward(text + e, text, findText_.Text(), matchCase_);
    }
    if (!found) return kNotFound;
    const unsigned at = static_cast<unsigned>(found - text);
    // The occurrence has to end before the range does: with an end of 20 and a length of 3, a hit
    // at 16 is taken and one at 17 is not.
    if (at < rangeStart_ || (HasRangeEnd() && at + static_cast<unsigned>(length) >= rangeEnd_)) return kNotFound;
    code.SetSel(static_cast<int>(at), static_cast<int>(at) + length, kCenterFound);
    // The Find dialog closes after a hit, while the Replace dialog stays open for the next step.
    return isFindDialog_ ? kDoneClose : kDoneStay;
}

void FindState::ReplaceSelection(const wchar_t* text)
{
    EditPane code = frame_->CodePane();
    // Read before the replacement, which changes the selection.
    const int replaced = code.GetSelLength();
    code.ReplaceSel(text, true);
    // The range end moves with the text behind it: 3 characters replaced by 5 turn an end of 20
    // into 22. A shorter text gives a negative difference, which wraps as unsigned and still adds
    // up correctly. kToEnd is not shifted, or it would lose its meaning.
    if (HasRangeEnd()) rangeEnd_ += static_cast<unsigned>(lstrlenW(text ? text : L"") - replaced);
}

FindState::Result FindState::ReplaceOne()
{
    const WString selected = frame_->CodePane().GetSelText();
    const std::wstring pattern = matchCase_ ? std::wstring(findText_.Text()) : Upper(findText_.Text());
    // The selection is replaced when the find text matches at its start. Otherwise this call just
    // moves on to the next occurrence, so that a first press selects and a second one replaces.
    if (!selected.IsEmpty() && TextMatchesAt(pattern.c_str(), selected.Text(), matchCase_))
        ReplaceSelection(replaceText_.Text());
    // FindNext may answer kDoneClose; it is turned into kDoneStay here so that the dialog remains
    // open.
    return FindNext(false) == kNotFound ? kNotFound : kDoneStay;
}

// Works from the start of the selection, or the start of the range if that lies later, to the end
// of the range. Text before that point is not touched.
FindState::Result FindState::ReplaceAll()
{
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EditPane code = frame_->CodePane();
    const WString whole = code.GetText();
    const int size = whole.Length();
    int start = std::clamp(code.GetSelStart(), 0, size);
    if (static_cast<unsigned>(start) < rangeStart_) start = static_cast<int>(std::min<unsigned>(rangeStart_, size));
    const int end = HasRangeEnd() ? static_cast<int>(std::min<unsigned>(rangeEnd_, size)) : size;
    // The lower bound of zero matters when the start lies behind the end: the negative length
    // would otherwise become a huge size_t.
    const std::wstring working(whole.Text() + start, static_cast<size_t>(std::max(end - start, 0)));
    const size_t findLength = static_cast<size_t>(findText_.Length());
    Result result = kNotFound;
    // An empty find text would match at the same place again and again, and the loop would not
    // end.
    if (findLength > 0) {
        // Built in one pass: each occurrence is replaced and the search resumes after the replacement.
        std::wstring replaced;
        size_t from = 0, lastEnd = 0;
        int count = 0;
        // With "a-b-c", "-" and "+", the hits at 1 and 3 build "a+b+" and leave lastEnd at 4, so
        // the tail "c" is neither copied nor replaced. Replacements are not searched again, so
        // turning "a" into "aa" comes to an end.
        for (const wchar_t* found; (found = FindTextForward(findText_.Text(), working.c_str() + from, matchCase_));) {
            const size_t at = static_cast<size_t>(found - working.c_str());
            replaced.append(working, from, at - from);
            replaced += replaceText_.Text();
            from = lastEnd = at + findLength;
            ++count;
        }
        if (count > 0) {
            // One replacement in the pane, from the start to the end of the last occurrence: one undo step.
            code.SetSel(start, start + static_cast<int>(lastEnd), kCenterFound);
            ReplaceSelection(replaced.c_str());
            result = kDoneClose;
        }
    }
    SetCursor(previous);
    return result;
}

void FindState::Again()
{
    // After a failed search, or with no find text, there is nothing to repeat and the Find dialog
    // opens instead.
    if (lastResult_ != kNotFound && findBuffer_[0]) {
        // The range left from the dialog is dropped: a repeat covers the whole text from the
        // selection on.
        rangeStart_ = 0;
        rangeEnd_ = kToEnd;
        // A read-only pane cannot take a replacement, so the repeat becomes a plain search.
        if (frame_->CodePane().IsReadOnly()) findMode_ = true;
        const Result result = findMode_ ? FindNext(true) : ReplaceOne();
        if (result == kNotFound) {
            lastResult_ = kNotFound;
            frame_->ShowMessageBoxResource(IDE_STR_NOT_FOUND, MB_OK, nullptr);
        }
        return;
    }
    RunDialog(true);
}

void FindState::OnFindReplace(FINDREPLACEW& request)
{
    // The dialog is going away. Clearing the handle is what ends the message loop in RunDialog.
    if (request.Flags & FR_DIALOGTERM) {
        dialog_ = nullptr;
        return;
    }
    findMode_ = isFindDialog_ || (request.Flags & FR_FINDNEXT);
    matchCase_ = (request.Flags & FR_MATCHCASE) != 0;
    // The Replace dialog offers no direction, so it searches downward.
    down_ = isFindDialog_ ? (request.Flags & FR_DOWN) != 0 : true;
    findText_.Assign(findBuffer_);
    replaceText_.Assign(replaceBuffer_);
    if (dialog_) {
        // The edit boxes are read directly because the buffers hold no more than 79 characters of
        // a longer text.
        if (HWND box = GetDlgItem(dialog_, kFindWhat)) findText_.Assign(WindowText(box).c_str());
        if (HWND box = GetDlgItem(dialog_, kReplaceWith)) replaceText_.Assign(WindowText(box).c_str());
    }
    // In the Replace dialog, Find Next passes over the selected occurrence. In the Find dialog it
    // does so just when the selection equals the find text.
    bool skip = !isFindDialog_;
    const WString selected = frame_->CodePane().GetSelText();
    if (!findText_.IsEmpty() && lstrcmpiW(findText_.Text(), selected.Text()) == 0) {
        // The selection is the occurrence found last: the search goes on over the whole text.
        skip = true;
        rangeStart_ = 0;
        rangeEnd_ = kToEnd;
    } else if (rangeStart_ == rangeEnd_) {
        if (down_)
            rangeEnd_ = kToEnd;
        else
            rangeStart_ = 0;
    }
    Result result;
    if (findMode_)
        result = FindNext(skip);
    else if (request.Flags & FR_REPLACEALL)
        result = ReplaceAll();
    else
        result = ReplaceOne();
    lastResult_ = result;
    if (result == kDoneStay) {
        // Moves the dialog off the line just found, if it covers it.
        if (dialog_) PositionDialog(dialog_, false);
        lastResult_ = 0;
        return;
    }
    // Posted rather than sent, so this handler returns before the dialog closes. Closing ends the
    // loop in RunDialog, which opens the dialog again after kNotFound.
    if (dialog_) PostMessageW(dialog_, WM_CLOSE, 0, 0);
}

void FindState::PositionDialog(HWND dialog, bool initial)
{
    RECT line{};
    if (!frame_->CodePane().GetSelectionRowsRect(line)) {
        WindowRef(dialog).CenterOnDesktop();
        return;
    }
    RECT box{};
    GetWindowRect(dialog, &box);
    RECT overlap;
    // Once open, the dialog keeps its place unless it covers the selected lines.
    if (!initial && !IntersectRect(&overlap, &box, &line)) return;
    RECT work{};
    OA_GetDesktopRect(&work, dialog);
    const int width = box.right - box.left, height = box.bottom - box.top;
    int left = line.left;
    // The right edge is corrected before the left, so a dialog wider than the work area keeps its
    // left side visible.
    if (left + width > work.right) left = work.right - width;
    if (left < work.left) left = work.left;
    // Above the line if there is room, else below it: with a height of 200, a line at 300 to 320
    // puts the top at 100, and one at 150 to 170 puts it at 170.
    int top = height <= line.top ? line.top - height : line.bottom;
    if (top + height > work.bottom) top = work.bottom - height;
    MoveWindow(dialog, left, top, width, height, TRUE);
}

void FindState::RunDialog(bool findDialog)
{
    if (dialog_ && BringWindowToTop(dialog_)) return;
    EditPane code = frame_->CodePane();
    // A selection over several lines is no text to search for: the previous find text stays. (The word at the
    // caret cuts a selection at its first line break, so the selection itself is asked.)
    if (code.GetSelText().Find(L"\r\n") < 0) {
        const WString word = code.GetWordAtCaret(1);
        if (!word.IsEmpty() && word.Find(L"\r\n") < 0) {
            lstrcpynW(findBuffer_, word.Text(), kBufferSize);
            findText_ = word;
        }
    }
    // Goes round again after an unsuccessful search, so that the user can change the text; any
    // other outcome returns.
    for (;;) {
        // The dialog is modeless and keeps using this block after the call that creates it, so it
        // must be gone before the block leaves scope. The inner message loop and the closing below
        // see to that.
        FINDREPLACEW block{};
        block.lStructSize = sizeof(block);
        block.hwndOwner = frame_->Window();
        block.Flags = kFindFlags | (matchCase_ ? FR_MATCHCASE : 0) | (down_ ? FR_DOWN : 0);
        block.lpstrFindWhat = findBuffer_;
        block.lpstrReplaceWith = replaceBuffer_;
        block.wFindWhatLen = kBufferSize;
        block.wReplaceWithLen = kBufferSize;
        // The way back to this object for the hook and for EditorFrame::OnFindReplace.
        block.lCustData = reinterpret_cast<LPARAM>(this);
        block.lpfnHook = FindReplaceHook;

        isFindDialog_ = findDialog;
        int anchor = 0, caret = 0;
        code.GetSel(anchor, caret);
        // The selection at opening becomes the range; OnFindReplace widens it when it is empty or
        // is the find text itself.
        rangeStart_ = static_cast<unsigned>(std::min(anchor, caret));
        rangeEnd_ = static_cast<unsigned>(std::max(anchor, caret));
        findMode_ = true;
        lastResult_ = 0;
        dialogBlock_ = &block;
        dialog_ = findDialog ? FindTextW(&block) : ReplaceTextW(&block);
        if (dialog_) {
            for (int id : {kFindWhat, kReplaceWith})
                if (HWND box = GetDlgItem(dialog_, id)) {
                    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(frame_->look.font), 0);
                    // A find text longer than the buffer is shown whole, and selected, so that typing replaces it.
                    SetWindowTextW(box, (id == kFindWhat ? findText_ : replaceText_).Text());
                    SendMessageW(box, EM_SETSEL, 0, -1);
                }
            ShowWindow(dialog_, SW_SHOW);
            UpdateWindow(dialog_);
            code.SetFocusLook(true);
            // The loop ends when the dialog is gone or no longer the active window.
            MSG message;
            while (dialog_ && IsWindow(dialog_)) {
                const BOOL got = GetMessageW(&message, nullptr, 0, 0);
                if (got == 0 || got == -1) {
                    // WM_QUIT was meant for the outer message loop as well, so it is posted again.
                    if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                if (!dialog_ || !IsDialogMessageW(dialog_, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                // Dispatching a message may have cleared the handle, so it is tested anew.
                if (!dialog_ || GetActiveWindow() != dialog_) break;
            }
            // Reached with the dialog still open when another window became active. SendMessageW
            // closes it before the call returns.
            if (dialog_ && IsWindow(dialog_)) SendMessageW(dialog_, WM_CLOSE, 0, 0);
            dialog_ = nullptr;
            // The focus may be back in the code pane already: its selection must keep being painted then.
            code.SetFocusLook(GetFocus() == code.Window());
        }
        dialogBlock_ = nullptr;
        if (lastResult_ != kNotFound) return;
        frame_->ShowMessageBoxResource(IDE_STR_NOT_FOUND, MB_OK, nullptr);
    }
}

// ---- The frame's side ----

void EditorFrame::OnFindReplace(FINDREPLACEW& request)
{
    if (FindState* state = reinterpret_cast<FindState*>(request.lCustData)) state->OnFindReplace(request);
}

} // namespace kvb::ide

extern "C" UINT_PTR __stdcall FindReplaceHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG && lParam)
        if (auto* state = reinterpret_cast<kvb::ide::FindState*>(reinterpret_cast<FINDREPLACEW*>(lParam)->lCustData))
            kvb::Boundary([&] { state->PositionDialog(dialog, true); });
    // For WM_INITDIALOG, zero leaves the showing of the dialog to the application; RunDialog does
    // it with ShowWindow and UpdateWindow.
    return 0;
}
