// Finding and showing help files.
#include <windows.h>

#include "ide/frame/commands/help_file.h"

#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/files/module_file.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <vector>

namespace kvb::ide {

HelpFileChoice FindHelpFile(std::wstring_view text, unsigned languageId, std::wstring_view programFolder,
                            FunctionRef<bool(const std::wstring&)> exists)
{
    HelpFileChoice choice;
    size_t window = text.find(L'>');
    if (window != std::wstring_view::npos) {
        choice.window = text.substr(window);
        text = text.substr(0, window);
    }
    std::wstring file(text);
    if (!exists(file)) {
        size_t slash = file.rfind(L'\\');
        if (slash != std::wstring::npos) {
            std::wstring name = file.substr(slash + 1);
            std::wstring localized = file.substr(0, slash + 1) + std::to_wstring(languageId) + L"\\" + name;
            file = exists(localized) ? localized : name;
        } else {
            std::wstring folder(programFolder);
            if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
            file = folder + file;
        }
    }
    choice.file = file;
    choice.found = exists(file);
    return choice;
}

LRESULT ShowHelpFile(EditorFrame& frame, HWND owner, const wchar_t* text, UINT command, ULONG_PTR data)
{
    if (!text || !*text) return 0;
    std::vector<wchar_t> program(MAX_PATH, L'\0');
    GetModuleFileNameW(nullptr, program.data(), MAX_PATH);
    std::wstring folder(program.data());
    folder.resize(folder.rfind(L'\\') == std::wstring::npos ? 0 : folder.rfind(L'\\'));
    auto exists = [](const std::wstring& path) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    HelpFileChoice choice = FindHelpFile(text, OA_NlsGetLangID(), folder, exists);
    if (!choice.found) {
        WString message = frame.LoadString(IDE_STR_HELP_NOT_FOUND, L"Help file '<FILE>' not found.");
        message.Replace(L"<FILE>", choice.file.c_str());
        frame.BeginModal();
        WindowRef(owner).MessageBox(message.Text(), frame.GetTitleCaption().Text(), MB_OK);
        frame.EndModal();
        return 0;
    }
    std::wstring path = GetFullPath(choice.file) + choice.window;
    return WindowRef(owner ? owner : frame.Window()).ShowHelp(path.c_str(), command, data);
}

} // namespace kvb::ide
