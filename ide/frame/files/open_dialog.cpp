// The Open dialog of a remote engine: the engine sends its folder and file list, the user picks a module or another
// folder, and the choice is opened or asked for in turn.
#include <windows.h>

#include "base/boundary.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/files/file_strings.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/resource_ids.h"

#include <korvane/automation.h>

#include <map>
#include <string>
#include <vector>

namespace kvb::ide {
namespace {

/// What the dialog shows and what it answers; lives for one run of the dialog.
struct OpenDialogState {
    std::wstring folderLine; ///< the folder and the extensions, as the engine sent them
    std::wstring fileList;   ///< lines of "caption|path" or bare paths
    std::wstring result;
    std::map<std::wstring, std::wstring> paths; ///< by caption
    HBITMAP upPicture = nullptr;
};

std::wstring WindowText(HWND window)
{
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

/// The file name of a path: after its last '\', a final '\' not counted.
std::wstring FileNameOf(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void FillList(HWND dialog, OpenDialogState& state)
{
    std::wstring_view list = state.fileList;
    while (!list.empty()) {
        size_t end = list.find(L"\r\n");
        std::wstring line(list.substr(0, end));
        list = end == std::wstring_view::npos ? std::wstring_view() : list.substr(end + 2);
        if (line.empty()) continue;
        size_t bar = line.find(L'|');
        std::wstring caption = bar == std::wstring::npos ? FileNameOf(line) : line.substr(0, bar);
        std::wstring path = bar == std::wstring::npos ? line : line.substr(bar + 1);
        state.paths[caption] = path;
        SendDlgItemMessageW(dialog, IDE_OPEN_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    }
}

void OnInit(HWND dialog, OpenDialogState& state)
{
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    wchar_t title[64] = {};
    OA_NlsLoadStringW(IDE_STR_OPEN_TITLE, title, 64);
    std::wstring caption;
    for (const wchar_t* c = title; *c; ++c)
        if (*c != L'&') caption += *c;
    if (caption.size() >= 3 && caption.compare(caption.size() - 3, 3, L"...") == 0) caption.resize(caption.size() - 3);
    SetWindowTextW(dialog, caption.c_str());
    SetDlgItemTextW(dialog, IDE_OPEN_FOLDER, state.folderLine.c_str());
    if (IsNewLook()) {
        state.upPicture = static_cast<HBITMAP>(
            LoadImageW(Ide().module, MAKEINTRESOURCEW(IDE_BITMAP_FOLDER_UP), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
        SendDlgItemMessageW(dialog, IDE_OPEN_UP, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(state.upPicture));
    }
    FillList(dialog, state);
    SetFocus(GetDlgItem(dialog, IDE_OPEN_NAME));
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
}

void TakeName(HWND dialog, OpenDialogState& state)
{
    state.result = WindowText(GetDlgItem(dialog, IDE_OPEN_NAME));
    EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, OpenDialogState& state, int id, int code)
{
    switch (id) {
    case IDE_OPEN_LIST:
        if (code == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageW(dialog, IDE_OPEN_LIST, LB_GETCURSEL, 0, 0);
            LRESULT length = at < 0 ? 0 : SendDlgItemMessageW(dialog, IDE_OPEN_LIST, LB_GETTEXTLEN, at, 0);
            std::vector<wchar_t> caption(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
            if (at >= 0)
                SendDlgItemMessageW(dialog, IDE_OPEN_LIST, LB_GETTEXT, at, reinterpret_cast<LPARAM>(caption.data()));
            auto found = state.paths.find(caption.data());
            SetDlgItemTextW(dialog, IDE_OPEN_NAME, found == state.paths.end() ? L"" : found->second.c_str());
        } else if (code == LBN_DBLCLK) {
            TakeName(dialog, state);
        }
        break;
    case IDE_OPEN_NAME:
        if (code == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(GetDlgItem(dialog, IDE_OPEN_NAME)) > 0);
        break;
    case IDE_OPEN_UP: {
        std::wstring folder = state.folderLine;
        size_t slash = folder.rfind(L'\\');
        state.result = (slash == std::wstring::npos ? folder : folder.substr(0, slash)) + L"\\";
        EndDialog(dialog, IDOK);
        break;
    }
    case IDOK: TakeName(dialog, state); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    default: break;
    }
}

/// The text between the first two double quotes of the arguments; all of them without a closing quote.
std::wstring QuotedPart(std::wstring_view arguments)
{
    size_t open = arguments.find(L'"');
    if (open == std::wstring_view::npos) return {};
    size_t close = arguments.find(L'"', open + 1);
    if (close == std::wstring_view::npos) return std::wstring(arguments);
    return std::wstring(arguments.substr(open + 1, close - open - 1));
}

} // namespace

namespace files {

void OnOpenDialogReply(EditorFrame& frame, const wchar_t* arguments, const wchar_t* data)
{
    OpenDialogState state;
    state.folderLine = QuotedPart(arguments ? arguments : L"");
    state.fileList = data ? data : L"";
    WString before = frame.debugger.remoteOpenFolder;
    std::wstring folder = state.folderLine.substr(0, state.folderLine.find(L'|'));
    frame.debugger.remoteOpenFolder = WString(folder.c_str(), static_cast<int>(folder.size()));

    frame.BeginModal();
    HWND owner = WindowRef(frame.Window()).GetActiveOwner();
    INT_PTR answer = OA_IgnoreDialogsGet() ? IDCANCEL
                                           : DialogBoxParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_OPEN),
                                                             owner, OpenFileDlgProc, reinterpret_cast<LPARAM>(&state));
    frame.EndModal();
    if (answer != IDOK) {
        frame.debugger.remoteOpenFolder = before;
        return;
    }
    if (!state.result.empty() && state.result.back() == L'\\') {
        std::wstring chosen = state.result;
        if (chosen.size() > 1) chosen.pop_back();
        frame.debugger.remoteOpenFolder = WString(chosen.c_str(), static_cast<int>(chosen.size()));
        OpenCommand(frame);
        return;
    }
    frame.OpenMacroSheet(state.result.c_str());
}

} // namespace files
} // namespace kvb::ide

extern "C" INT_PTR CALLBACK OpenFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    using kvb::ide::OpenDialogState;
    return kvb::Boundary(INT_PTR{FALSE}, [&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            kvb::ide::OnInit(dialog, *reinterpret_cast<OpenDialogState*>(lParam));
            return FALSE; // the focus is set
        }
        auto* state = reinterpret_cast<OpenDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!state) return FALSE;
        if (message == WM_COMMAND) {
            kvb::ide::OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        if (message == WM_DESTROY && state->upPicture) DeleteObject(state->upPicture);
        return FALSE;
    });
}
