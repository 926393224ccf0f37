// Find and replace in the code pane through the system's Find and Replace dialogs. Each frame owns one find state,
// which remembers the texts, the options and what the last action was, so that Again repeats it without a dialog.
#pragma once

#include "base/platform.h"
#include "ide/editor/text/wstring.h"

#include <commdlg.h>

namespace kvb::ide {

class EditorFrame;

/// Whether `pattern` stands at `position`; without match case the pattern comes upper-cased.
bool TextMatchesAt(const wchar_t* pattern, const wchar_t* position, bool matchCase);
/// The first occurrence from `start` on; null when there is none.
const wchar_t* FindTextForward(const wchar_t* pattern, const wchar_t* start, bool matchCase);
/// The last of the non-overlapping occurrences, scanned from `textStart`, that end before `limit`.
const wchar_t* FindTextBackward(const wchar_t* limit, const wchar_t* textStart, const wchar_t* pattern, bool matchCase);

class FindState {
public:
    enum Result { kDoneClose = 0, kDoneStay = 1, kNotFound = 2 };
    static constexpr int kBufferSize = 80;

    static FindState* Create(EditorFrame* frame) noexcept;
    static void Destroy(FindState* state);

    /// Opens the dialog and runs its loop until it is gone or no longer active.
    void RunDialog(bool findDialog);
    /// Repeats the last action without a dialog, or opens the Find dialog when there is nothing to repeat.
    void Again();
    /// A button of the dialog.
    void OnFindReplace(FINDREPLACEW& request);
    void PositionDialog(HWND dialog, bool initial);

    Result FindNext(bool skip);
    Result ReplaceOne();
    Result ReplaceAll();
    void ReplaceSelection(const wchar_t* text);

    /// The texts and options, for a caller that sets them without a dialog.
    void SetTexts(const wchar_t* find, const wchar_t* replace);
    void SetOptions(bool matchCase, bool down);
    void SetRange(unsigned start, unsigned end);
    HWND Dialog() const { return dialog_; }

private:
    explicit FindState(EditorFrame* frame) : frame_(frame) {}
    bool HasRangeEnd() const { return rangeEnd_ != kToEnd; }

    static constexpr unsigned kToEnd = ~0u;

    EditorFrame* frame_;
    HWND dialog_ = nullptr;
    unsigned rangeStart_ = 0;
    unsigned rangeEnd_ = kToEnd;
    bool isFindDialog_ = true;
    bool findMode_ = true;
    bool matchCase_ = false;
    bool down_ = true;
    int lastResult_ = 0;
    wchar_t findBuffer_[kBufferSize] = {};
    wchar_t replaceBuffer_[kBufferSize] = {};
    FINDREPLACEW* dialogBlock_ = nullptr;
    WString findText_;
    WString replaceText_;
};

} // namespace kvb::ide

/// The hook of both dialogs: places the dialog beside the caret line when it opens.
extern "C" UINT_PTR __stdcall FindReplaceHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
