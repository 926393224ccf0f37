// The text area's side of its two popups, the completion list and the parameter information. The popup objects
// themselves, and the searches that fill them, come with the completion work; until then neither object exists, and
// everything here behaves as a text area whose popups are missing: nothing opens, nothing is offered.
#include "ide/editor/textarea/text_area.h"

#include "ide/editor/textarea/text_area_messages.h"
#include "ide/editor/textarea/text_area_view.h"

#include <utility>

namespace kvb::ide {

void TextArea::HidePopups()
{
    HideCompletion();
    HideParamInfo();
}

void TextArea::HideCompletion()
{
    if (!completionWindow_) return;
    // TODO(#19): call the list's Hide through its dispatch interface and free the completion prefix.
    completionWindow_ = nullptr;
}

void TextArea::HideParamInfo()
{
    if (!paramWindow_) return;
    // TODO(#19): call the parameter information's Hide through its dispatch interface.
    paramWindow_ = nullptr;
}

void TextArea::MovePopups()
{
    if (!completionWindow_ && !paramWindow_) return;
    // TODO(#19): move the open popups to the caret's row.
}

void TextArea::FollowCaretWithPopups()
{
    if (!view_) return;
    if (completionWindow_ && view_->CaretColumn() < completionColumn_) HideCompletion();
    // TODO(#19): an open parameter information follows the caret to the argument it stands in.
}

void TextArea::AfterReplace()
{
    if (paramWindow_ && view_ && view_->CaretOffset() < paramArgStart_) HideParamInfo();
}

void TextArea::OnAutoFillEvent(bool chosen)
{
    (void)chosen; // TODO(#19): a chosen item goes into the text
    completionWindow_ = nullptr;
    PostCaretUpdate(0);
}

void TextArea::RequestPopup(int kind)
{
    if (kind == 2) {
        UpdateDataTip(true);
        return;
    }
    // TODO(#19): 0 completes the word at the caret, 1 shows parameter information. Without the popup objects a
    // text area offers neither, and says so through message 0x491; the debugger output says why.
    static bool told = false;
    if (!std::exchange(told, true)) OutputDebugStringW(L"TODO(#19): completion lists and parameter information\n");
    MessageBeep(MB_ICONHAND);
}

bool TextArea::HandleCompletionKey(UINT key)
{
    (void)key; // TODO(#19): Tab, Enter, Page Up and Down, Up and Down belong to an open list
    return false;
}

void TextArea::FollowTyping()
{
    // TODO(#19): the open list selects the word typed so far
}

bool TextArea::AcceptCompletionFor(wchar_t character)
{
    (void)character; // TODO(#19): a typed character may accept the list's selection first
    return false;
}

void TextArea::OfferCompletionAfter(wchar_t character)
{
    (void)character; // TODO(#19): '.', blanks, '(', ',', '=', '#' and ')' probe for a list or parameter information
}

} // namespace kvb::ide
