// Encoding and replacing module files.
#include <windows.h>

#include "ide/frame/files/module_file.h"

#include "base/handles.h"

#include <vector>

namespace kvb::ide {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

/// UTF-8 after its mark; false when the text holds a lone surrogate, which UTF-8 cannot carry.
bool TryUtf8Of(std::wstring_view text, std::string& bytes)
{
    // The mark goes in first, so empty text gives a file of just the three mark bytes. The early
    // return is needed because WideCharToMultiByte fails on a length of zero, which would look
    // like text that cannot be encoded.
    bytes.assign(kUtf8Mark);
    if (text.empty()) return true;
    const int length = static_cast<int>(text.size());
    // WC_ERR_INVALID_CHARS makes the call fail on a lone surrogate. Without it the unit would
    // silently turn into U+FFFD and the saved module would differ from the text.
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    bytes.resize(3 + size);
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, bytes.data() + 3, size, nullptr,
                               nullptr) == size;
}

// Copies the units as they lie in memory, with no check, so this form cannot fail. The length 2 is
// given explicitly for the mark, and the body needs no conversion because Windows holds wide text
// in little-endian order.
std::string Utf16Of(std::wstring_view text)
{
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

/// The text in the code page, or false when a character has no exact form there.
bool TryAnsiOf(std::wstring_view text, UINT codePage, std::string& bytes)
{
    bytes.clear();
    if (text.empty()) return true;
    BOOL lossy = FALSE;
    // The UTF code pages take no default character; ANSI saving never uses them.
    int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, &lossy);
    // WC_NO_BEST_FIT_CHARS stops look-alike replacements, and the flag reports each character that
    // took the default one. Either a failure or one lost character rejects the whole text, so the
    // caller can choose another encoding.
    if (size <= 0 || lossy) return false;
    bytes.resize(size);
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, &lossy);
    if (lossy) return false;
    // A code page without a best-fit table may still map a character to another: check the way back.
    std::wstring back(text.size(), L'\0');
    // The buffer has room for exactly as many units as the text. If the way back needs more, the
    // call returns 0 and the length test rejects the code page.
    int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, back.data(), static_cast<int>(back.size()));
    return length == static_cast<int>(text.size()) && std::wstring_view(back) == text;
}

// The folder part of a path. A root keeps its backslash: "C:\a.bas" gives "C:\", because "C:"
// alone would mean the current folder of that drive. A bare name gives ".".
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Writes in pieces of at most 1 MiB and goes on from wherever WriteFile stopped. A write of zero
// bytes counts as failure, or the loop would never end. The final flush makes disk errors show up
// here, before the old file is replaced.
bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(file) != FALSE;
}

} // namespace

std::string EncodeModuleText(std::wstring_view text, ModuleEncoding encoding, UINT codePage,
                             ModuleEncoding* encodingUsed)
{
    ModuleEncoding used = encoding == ModuleEncoding::Utf16 ? encoding : ModuleEncoding::Ansi;
    std::string bytes;
    // A request for UTF-8 skips the code page through the short circuit. A request for ANSI moves
    // on when a character does not fit: Cyrillic text under code page 1252 becomes UTF-8, and with
    // a lone surrogate in it UTF-16.
    if (encoding == ModuleEncoding::Utf8 || (used == ModuleEncoding::Ansi && !TryAnsiOf(text, codePage, bytes)))
        used = ModuleEncoding::Utf8;
    // Only UTF-16 carries every unit of the text, a lone surrogate included.
    if (used == ModuleEncoding::Utf8 && !TryUtf8Of(text, bytes)) used = ModuleEncoding::Utf16;
    if (used == ModuleEncoding::Utf16) bytes = Utf16Of(text);
    if (encodingUsed) *encodingUsed = used;
    return bytes;
}

WriteFailure ReplaceFileContents(const std::wstring& path, std::string_view bytes)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that does not exist yet is fine and simply gets a new file. The checks come before
    // anything is created, so these refusals leave nothing to clean up.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WriteFailure::IsFolder;
        if (attributes & FILE_ATTRIBUTE_READONLY) return WriteFailure::ReadOnly;
    }
    std::wstring folder = FolderOf(path);
    DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return WriteFailure::NoFolder;

    // The new file is made in the same folder, so that putting it in place is a rename on one volume.
    std::vector<wchar_t> temporary(folder.size() + MAX_PATH + 16, L'\0');
    // With 0 as the number, GetTempFileNameW picks a free name and creates an empty file under it.
    // From here on each failing path therefore has to delete that file.
    if (!GetTempFileNameW(folder.c_str(), L"kvb", 0, temporary.data())) return WriteFailure::CannotCreate;
    KernelHandle file(ValidOrNull(
        CreateFileW(temporary.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) {
        DeleteFileW(temporary.data());
        return WriteFailure::CannotCreate;
    }
    bool written = WriteAll(file.Get(), bytes);
    // The handle was opened without sharing, so it must be closed before the file can be deleted
    // or moved.
    file.Reset();
    if (!written) {
        DeleteFileW(temporary.data());
        return WriteFailure::CannotWrite;
    }
    if (!MoveFileExW(temporary.data(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.data());
        return WriteFailure::CannotReplace;
    }
    return WriteFailure::None;
}

std::wstring GetFullPath(std::wstring_view name)
{
    if (name.empty()) return {};
    std::wstring input(name);
    std::vector<wchar_t> buffer(4096, L'\0');
    DWORD length = GetFullPathNameW(input.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // When the buffer is too small the API returns the size it needs, which is not a valid length
    // of the result; both that and 0 give an empty name.
    if (length == 0 || length >= buffer.size()) return {};
    return std::wstring(buffer.data(), length);
}

bool IsHostModuleName(std::wstring_view name)
{
    return (!name.empty() && name[0] == L'*') || name.find(L'>') != std::wstring_view::npos;
}

bool IsFileMacroName(std::wstring_view name)
{
    return !name.empty() && !IsUntitledName(name) && !IsHostModuleName(name);
}

bool IsHiddenModuleName(std::wstring_view name)
{
    // The length test keeps a single "*" from counting as both the first and the last star.
    return name.size() >= 2 && name.front() == L'*' && name.back() == L'*';
}

int UntitledKind(std::wstring_view name)
{
    if (name.size() < 2 || name[0] != L'?') return 0;
    wchar_t letter = name[1];
    // "?C4" gives 2. A letter outside A-D gives 0, which a caller cannot tell from a macro.
    return letter >= L'A' && letter <= L'D' ? letter - L'A' : 0;
}

} // namespace kvb::ide
