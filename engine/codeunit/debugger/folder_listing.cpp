// The files of a folder, for the file chooser of a debugger on another machine.
#include "engine/codeunit/debugger/folder_listing.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/replies.h"

#include <algorithm>

namespace kvb {

namespace {

// Writes a folder as text lines for a remote file chooser. WriteFolderListing splits the request,
// tries the requested folder, then the current one, and ends with the drives. WriteEntries writes
// nothing when it fails, which is what allows the second try.
OwnedWString CurrentFolder()
{
    OwnedWString folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    // The first call counts the terminating null, the second does not. The minimum covers a folder
    // that has grown longer in between, when the second call answers the size needed.
    folder.resize(std::min<size_t>(GetCurrentDirectoryW(folder.size(), folder.data()), folder.size()));
    return folder;
}

bool PassesFilter(std::wstring_view name, std::wstring_view extensions)
{
    if (extensions.empty()) return true;
    const size_t dot = name.rfind(L'.');
    // With "bas|cls", "bas" is compared first and four characters are dropped, then "cls". A name
    // without a dot passes only an empty filter.
    while (dot != name.npos && !extensions.empty()) {
        const std::wstring_view extension = extensions.substr(0, extensions.find(L'|'));
        if (EqualsNoCase(extension, name.substr(dot + 1))) return true;
        extensions.remove_prefix(std::min(extension.size() + 1, extensions.size()));
    }
    return false;
}

/// False, and writes nothing, when the folder cannot be listed.
bool WriteEntries(KV_CodeImp& code, TextBuffer& out, OwnedWString folder, std::wstring_view extensions)
{
    // An empty name would otherwise become "\" and list the root of the current drive.
    if (folder.empty()) return false;
    if (!folder.ends_with(L'\\')) folder += L'\\';
    WIN32_FIND_DATAW entry;
    const FindHandle search(ValidOrNull(FindFirstFileW((folder + L"*.*").c_str(), &entry)));
    if (!search) return false;

    out.Append(L"\"").Append(folder).Append(L"\"").Append(kLineEnd);
    do {
        // In a do loop, continue still evaluates the condition, so the search moves on.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
        const OwnedWString path = folder + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Leaves out "." and "..", and with them any folder whose name starts with a dot.
            if (entry.cFileName[0] != L'.') out.Append(path).Append(L"\\").Append(kLineEnd);
        } else if (PassesFilter(entry.cFileName, extensions)) {
            out.Append(path).Append(L"|").Append(code.GetMacroCaption(path)).Append(kLineEnd);
        }
    } while (FindNextFileW(search.Get(), &entry));
    return true;
}

} // namespace

void WriteFolderListing(KV_CodeImp& code, TextBuffer& out, std::wstring_view request)
{
    const std::wstring_view folder = request.substr(0, request.find(L'|'));
    // `C:\a|bas|cls` gives the folder `C:\a` and the extensions `bas|cls`. Without a "|" the
    // minimum keeps the start within the text, and the filter is empty.
    const std::wstring_view extensions = request.substr(std::min(folder.size() + 1, request.size()));
    if (!WriteEntries(code, out, OwnedWString(folder), extensions) &&
        !WriteEntries(code, out, CurrentFolder(), extensions))
        out.Append(L"\"\" ").Append(kLineEnd);

    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        // Bit 0 stands for A, so a mask of 4 writes only `C:\`.
        if (drives & 1u << (letter - L'A')) out.AppendChar(letter).Append(L":\\").Append(kLineEnd);
    }
}

} // namespace kvb
