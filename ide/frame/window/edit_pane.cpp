// The pane operations that the frame's window needs: which messages a pane speaks, its read-only state, the
// selection's presence, lines, and the popups and tooltip of a text area.
#include "ide/frame/window/edit_pane.h"

#include "ide/editor/model/view_messages.h"

#include <atomic>

namespace kvb::ide {
namespace {

// The EDIT class's own procedures, one per character set, remembered by the first subclassing of that set.
std::atomic<WNDPROC> savedEditProcedures[2];

constexpr int kLineBuffer = 4000;

} // namespace

WNDPROC EditPane::SavedEditProcedure(bool unicode) { return savedEditProcedures[unicode ? 1 : 0].load(); }

bool EditPane::UsesPrivateMessages() const
{
    if (!window_) return false;
    const bool unicode = IsWindowUnicode(window_);
    const auto procedure = reinterpret_cast<WNDPROC>(unicode ? GetWindowLongW(window_, GWL_WNDPROC)
                                                             : GetWindowLongA(window_, GWL_WNDPROC));
    const WNDPROC edit = SavedEditProcedure(unicode);
    if (edit) return procedure != edit;
    // Before any EDIT pane was subclassed, an EDIT control is known by its class.
    wchar_t name[8] = {};
    GetClassNameW(window_, name, 8);
    return lstrcmpiW(name, L"EDIT") != 0;
}

void EditPane::Subclass(WNDPROC procedure) const
{
    if (!window_) return;
    const bool unicode = IsWindowUnicode(window_);
    const auto previous =
        reinterpret_cast<WNDPROC>(unicode ? SetWindowLongW(window_, GWL_WNDPROC, reinterpret_cast<LONG>(procedure))
                                          : SetWindowLongA(window_, GWL_WNDPROC, reinterpret_cast<LONG>(procedure)));
    WNDPROC none = nullptr;
    savedEditProcedures[unicode ? 1 : 0].compare_exchange_strong(none, previous);
}

bool EditPane::IsReadOnly() const { return window_ && (GetWindowLongW(window_, GWL_STYLE) & ES_READONLY); }

void EditPane::SetReadOnly(bool readOnly) const
{
    if (window_ && IsReadOnly() != readOnly) SendMessageW(window_, EM_SETREADONLY, readOnly, 0);
}

bool EditPane::HasSelection() const
{
    if (!window_) return false;
    if (UsesPrivateMessages()) return SendMessageW(window_, view_message::kHasSelection, 0, 0) != 0;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

int EditPane::GetCaretLine() const
{
    return window_
               ? static_cast<int>(SendMessageW(window_, view_message::kEditLineFromChar, static_cast<WPARAM>(-1), 0)) +
                     1
               : 0;
}

int EditPane::GetFirstVisibleLine() const
{
    return window_ ? static_cast<int>(SendMessageW(window_, EM_GETFIRSTVISIBLELINE, 0, 0)) + 1 : 0;
}

int EditPane::GetLineCount() const
{
    if (!window_) return 0;
    return static_cast<int>(
        SendMessageW(window_, UsesPrivateMessages() ? view_message::kGetLineCount : EM_GETLINECOUNT, 0, 0));
}

WString EditPane::GetLine(int line) const
{
    if (!window_) return WString();
    wchar_t buffer[kLineBuffer] = {};
    *reinterpret_cast<WORD*>(buffer) = kLineBuffer - 1;
    const LRESULT copied = UsesPrivateMessages()
                               ? SendMessageW(window_, view_message::kGetLine, line, reinterpret_cast<LPARAM>(buffer))
                               : SendMessageW(window_, EM_GETLINE, line - 1, reinterpret_cast<LPARAM>(buffer));
    return WString(buffer, static_cast<int>(copied > 0 && copied < kLineBuffer ? copied : 0));
}

void EditPane::SetTooltipWindow(HWND tooltip) const
{
    if (window_) SendMessageW(window_, view_message::kSetTooltip, reinterpret_cast<WPARAM>(tooltip), 0);
}

void EditPane::MovePopups(bool follow) const
{
    if (window_) SendMessageW(window_, view_message::kMovePopups, follow, 0);
}

} // namespace kvb::ide
