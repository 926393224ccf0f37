// The window text of the frame, and the EDIT messages with which a child frame passes for an EDIT control whose text
// is the current sheet's. A top-level frame, and a child frame with a title, treat the window text as the title.
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"
#include <korvane/automation.h>

#include <cstring>

namespace kvb::ide {
namespace {

// The 16-bit EDIT message numbers that Windows 9x also sends.
constexpr UINT k16BitGetModify = WM_USER + 8;
constexpr UINT k16BitSetModify = WM_USER + 9;
constexpr UINT k16BitCanUndo = WM_USER + 0x16;
constexpr UINT k16BitUndo = WM_USER + 0x17;
constexpr UINT k16BitSetReadOnly = WM_USER + 0x1F;

// The message as Windows NT numbers it, when it is one of the EDIT messages the frame answers itself.
UINT NormalizeEditMessage(UINT message)
{
    if (!IsWin9x()) return message;
    switch (message) {
    case k16BitGetModify: return EM_GETMODIFY;
    case k16BitSetModify: return EM_SETMODIFY;
    case k16BitCanUndo: return EM_CANUNDO;
    case k16BitUndo: return EM_UNDO;
    case k16BitSetReadOnly: return EM_SETREADONLY;
    default: return message;
    }
}

} // namespace

LRESULT EditorFrame::OnTextMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    const HWND frame = windows.window;
    const bool titleMode = !IsChildFrame() || HasStyle(FrameStyle::TitleText);
    Sheet* const current = sheets.current;
    switch (NormalizeEditMessage(message)) {
    case WM_GETTEXT: {
        if (titleMode) return DefWindowProcW(frame, message, wParam, lParam);
        const int size = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (size <= 0 || !buffer || !current) return 0;
        const WString text = current->GetText();
        return CopyWStringToBuffer(text, size, buffer);
    }
    case WM_GETTEXTLENGTH:
        if (titleMode) return DefWindowProcW(frame, message, wParam, lParam);
        return current ? current->GetTextLength() : 0;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        if (titleMode) {
            SetTitle(text ? text : L"");
            return 1;
        }
        if (!current || !QuerySaveSheet(true, false, current)) return 0;
        current->SetText(text);
        return 0;
    }
    case EM_GETMODIFY: {
        Sheet* target = GetTargetSheet(true);
        return target && target->IsModified();
    }
    case EM_SETMODIFY:
        if (Sheet* target = GetTargetSheet(true)) target->SetModified(wParam != 0);
        return 0;
    case EM_CANUNDO: return current && current->CanUndo(UndoChain::kUndo);
    case EM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        if (HWND child = GetFocusedChild()) return SendMessageW(child, NormalizeEditMessage(message), wParam, lParam);
        return 0;
    case EM_SETREADONLY: SetReadOnly(wParam != 0); return 0;
    case EM_SETHANDLE: {
        // A handle that is no local block is not taken: the frame would free it later.
        const auto block = reinterpret_cast<HLOCAL>(wParam);
        const auto* text = block ? static_cast<const wchar_t*>(LocalLock(block)) : nullptr;
        if (!text) return 0;
        if (block != windows.textHandle.Get()) windows.textHandle.Reset(block);
        SendMessageW(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        LocalUnlock(block);
        return 0;
    }
    case EM_GETHANDLE: return reinterpret_cast<LRESULT>(MakeTextHandle());
    default: handled = false; return 0;
    }
}

// A moveable block with the current sheet's text, in the frame window's character set; the frame owns it until the
// next one is made.
HLOCAL EditorFrame::MakeTextHandle()
{
    windows.textHandle.Reset();
    const WString text = sheets.current ? sheets.current->GetText() : WString();
    HLOCAL block = nullptr;
    if (settings.isUnicode) {
        const size_t bytes = (text.Length() + 1) * sizeof(wchar_t);
        block = LocalAlloc(LMEM_MOVEABLE, bytes);
        if (void* memory = block ? LocalLock(block) : nullptr) {
            std::memcpy(memory, text.Text(), bytes);
            LocalUnlock(block);
        }
    } else {
        BSTR ansi = OA_AsciiFromStringW(text.Text());
        const size_t bytes = ansi ? std::strlen(reinterpret_cast<const char*>(ansi)) + 1 : 1;
        block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
        if (void* memory = block ? LocalLock(block) : nullptr) {
            if (ansi) std::memcpy(memory, ansi, bytes);
            LocalUnlock(block);
        }
        OA_SysFreeString(&ansi);
    }
    windows.textHandle.Reset(block);
    return block;
}

} // namespace kvb::ide
