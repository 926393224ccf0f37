// Finds macro files and tells their encoding.
#include "macro_files.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace sample {
namespace {

std::optional<std::string> ReadBytes(const std::wstring& path)
{
    const std::unique_ptr<FILE, decltype(&fclose)> file(_wfopen(path.c_str(), L"rb"), fclose);
    if (!file) return {};
    std::string bytes;
    char block[4096];
    while (const size_t count = fread(block, 1, sizeof block, file.get())) bytes.append(block, count);
    return ferror(file.get()) ? std::nullopt : std::optional(bytes);
}

/// Empty when the bytes are not valid under `flags`.
std::wstring FromCodePage(std::string_view bytes, UINT codePage, DWORD flags = 0)
{
    std::wstring text(bytes.size(), 0);
    text.resize(MultiByteToWideChar(codePage, flags, bytes.data(), bytes.size(), text.data(), text.size()));
    return text;
}

std::wstring Decode(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) return FromCodePage(bytes.substr(3), CP_UTF8);
    const bool isBigEndian = bytes.starts_with("\xFE\xFF");
    if (isBigEndian || bytes.starts_with("\xFF\xFE")) {
        std::wstring text;
        for (size_t at = 2; at + 1 < bytes.size(); at += 2)
            text += MAKEWORD(bytes[at + isBigEndian], bytes[at + !isBigEndian]);
        return text;
    }
    // ANSI text beyond ASCII is hardly ever valid UTF-8.
    const std::wstring text = FromCodePage(bytes, CP_UTF8, MB_ERR_INVALID_CHARS);
    return text.empty() ? FromCodePage(bytes, CP_ACP) : text;
}

bool IsRelative(std::wstring_view path)
{
    return !path.starts_with(L'/') && !path.starts_with(L'\\') && path.find(L':') != 1;
}

/// Under Wine, "/home/x" is a Unix path, whichever drive is the current one.
std::wstring FromUnixPath(std::wstring_view path)
{
    const auto convert = reinterpret_cast<wchar_t*(__cdecl*)(const char*)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
    wchar_t* converted = convert && path.starts_with(L'/') ? convert(ToUtf8(path).c_str()) : nullptr;
    const std::wstring result(converted ? converted : path);
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

} // namespace

std::optional<std::wstring> ReadMacroFile(const std::wstring& path)
{
    const auto bytes = ReadBytes(path);
    if (!bytes) return {};
    std::wstring text;
    for (const wchar_t c : Decode(*bytes)) {
        if (c == L'\n' && !text.ends_with(L'\r')) text += L'\r';
        text += c;
    }
    // The engine takes an empty text for a missing module.
    return text.ends_with(L'\n') ? text : text + L"\r\n";
}

std::wstring ResolvePath(std::wstring_view path, std::wstring_view base)
{
    const std::wstring_view folder = IsRelative(path) ? base.substr(0, base.find_last_of(L"\\/") + 1) : L"";
    const std::wstring joined = FromUnixPath(std::wstring(folder).append(path));
    std::wstring full(GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr), 0);
    full.resize(GetFullPathNameW(joined.c_str(), full.size(), full.data(), nullptr));
    return full.empty() ? joined : full;
}

std::string ToUtf8(std::wstring_view text)
{
    std::string bytes(3 * text.size(), 0);
    bytes.resize(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), text.size(), bytes.data(), bytes.size(), nullptr, nullptr));
    return bytes;
}

} // namespace sample
