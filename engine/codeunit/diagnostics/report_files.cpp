// The numbered report files in the user's data folder.
#include "engine/codeunit/diagnostics/report_files.h"

#include "base/lock.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/core/system_helpers.h"

#include <shlobj.h>

namespace kvb {

namespace {

// Manages a numbered series of report files in one data folder. GetDataFolder finds the folder
// once, DumpFileName builds every path from it, and the newest report has number 0.
// RotateDumpFiles must run before a new report, since ReportAppend adds to whatever number 0
// holds.
CriticalSection g_dataFolderLock;
// Empty until a folder has been found; guarded by the lock above.
OwnedWString g_dataFolder;

bool EnsureDirectory(const OwnedWString& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that exists counts only if it is a folder, not a plain file.
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes & FILE_ATTRIBUTE_DIRECTORY;
    return CreateDirectoryW(path.c_str(), nullptr);
}

OwnedWString FindDataFolder()
{
    wchar_t applicationData[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, applicationData))) {
        const OwnedWString company = Concat(applicationData, L"\\Brenmoor");
        const OwnedWString product = company + L"\\Korvane Basic (x86)";
        // The order matters, because CreateDirectoryW does not create missing parents.
        if (EnsureDirectory(company) && EnsureDirectory(product)) return product;
    }
    const OwnedWString library = GetModuleFilePath(ThisModule());
    // The backslash is kept, which is why DumpFileName checks for one. Without any backslash, npos
    // + 1 is 0 and the result is empty.
    return library.substr(0, library.rfind(L'\\') + 1);
}

/// Nothing when there is no such file.
std::optional<bool> IsFromLastDay(const OwnedWString& path)
{
    // File times count in units of 100 nanoseconds, ten million to the second.
    constexpr int64_t kDay = 24 * 60 * 60 * 10'000'000LL;
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file)) return std::nullopt;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME time) { return int64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime; };
    return ticks(now) - ticks(file.ftLastWriteTime) <= kDay;
}

} // namespace

OwnedWString GetDataFolder()
{
    const Lock lock(g_dataFolderLock);
    // An empty result is not remembered as final: the next call searches again.
    if (g_dataFolder.empty()) g_dataFolder = FindDataFolder();
    return g_dataFolder;
}

OwnedWString DumpFileName(int number, const wchar_t* extension)
{
    const OwnedWString folder = GetDataFolder();
    if (folder.empty()) return {};
    TextBuffer name;
    name.Append(folder).Append(folder.ends_with(L'\\') ? L"" : L"\\");
    return name.Append(L"KVB9-").AppendNumber(number, 10, -3).Append(L".").Append(extension).ToOwnedWString();
}

OwnedWString GetNewestReportPath() { return DumpFileName(0, kReportExtension); }

void RotateDumpFiles()
{
    constexpr int kOldest = 9;
    for (const wchar_t* extension : {kMiniDumpExtension, kReportExtension}) {
        // Goes from old to new so that each target is free, because MoveFileW does not overwrite.
        // With files 0 and 1, 1 becomes 2 and then 0 becomes 1. Number 9 has nowhere to go and is
        // deleted.
        for (int number = kOldest; number >= 0; --number) {
            const OwnedWString path = DumpFileName(number, extension);
            const std::optional<bool> recent = IsFromLastDay(path);
            if (!recent) continue;
            if (*recent && number < kOldest) {
                MoveFileW(path.c_str(), DumpFileName(number + 1, extension).c_str());
            } else {
                DeleteFileW(path.c_str());
            }
        }
    }
}

void ReportAppend(std::wstring_view text)
{
    // Opens the file for each piece of text and closes it again, creating it if needed. Other
    // handles may read and write meanwhile.
    const KernelHandle file(
        ValidOrNull(CreateFileW(GetNewestReportPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, 0, nullptr)));
    DWORD written;
    if (file) WriteFile(file.Get(), text.data(), text.size() * sizeof(wchar_t), &written, nullptr);
}

} // namespace kvb
