// Module files that the reference tests write for the editor to open.
#pragma once

#include <windows.h>

#include <string>

namespace test_refs {

/// Writes the text as a file of 8-bit characters (the tests' texts are ASCII).
inline void WriteModuleFile(const std::wstring& path, const std::wstring& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string bytes(text.begin(), text.end());
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace test_refs
