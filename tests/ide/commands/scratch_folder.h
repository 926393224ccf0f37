// A fresh folder under the temporary folder for a test's files, removed with what it holds.
#pragma once

#include <windows.h>

#include <string>

// Creates a folder named after the given name and the process id, so that test processes running
// side by side do not share one, and deletes it when the object goes out of scope. The destructor
// and FileCount both go through ForEach, which visits the folder's direct entries with their full
// paths.
class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* name)
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + name + L"_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder()
    {
        ForEach([](const std::wstring& file, bool folder) {
            // DeleteFileW refuses a read-only file, so the attributes are cleared first.
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            folder ? RemoveDirectoryW(file.c_str()) : DeleteFileW(file.c_str());
        });
        // This comes last, as a folder must be empty before it can be removed.
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring operator/(const wchar_t* name) const { return path_ + L"\\" + name; }
    int FileCount() const
    {
        int count = 0;
        ForEach([&](const std::wstring&, bool folder) { count += !folder; });
        return count;
    }

private:
    template <class Visit>
    void ForEach(Visit visit) const
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                visit(path_ + L"\\" + name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    std::wstring path_;
};

inline std::string ReadBytes(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened gives this text, so a comparison with the expected bytes fails
    // with a readable reason.
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
