// Redirects what the library imports, so that a test can stand between it and the system.
#pragma once

#include "base/platform.h"

#include <algorithm>
#include <span>

namespace test {

/// Has the library call `replacement` instead of `name` from `module`, and answers what it called until now; null
/// when the library does not import that function.
inline void* ReplaceImport(const wchar_t* module, const char* name, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(L"kvb9_32w.dll"));
    const auto* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& table = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    const std::span slots(reinterpret_cast<void**>(base + table.VirtualAddress), table.Size / sizeof(void*));
    void* const original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name));
    const auto slot = std::ranges::find(slots, original);
    if (!original || slot == slots.end()) return nullptr;
    DWORD protection;
    if (!VirtualProtect(&*slot, sizeof(void*), PAGE_READWRITE, &protection)) return nullptr;
    *slot = replacement;
    return original;
}

} // namespace test
