// What starting the engine costs a process: the system libraries that only dialogs, the tray icon and the editor use
// wait for their first call, and the library's file is mapped rather than read.
#include "tests/support/host.h"

#include <doctest.h>

namespace {

// With what each brings along: the printer spooler and the common controls come with the common dialogs.
constexpr const wchar_t* kBoundAtFirstUse[] = {L"comdlg32.dll", L"winspool.drv", L"shell32.dll"};

} // namespace

TEST_CASE("a macro's run loads none of the libraries that are bound at their first use")
{
    for (const wchar_t* library : kBoundAtFirstUse) REQUIRE(!GetModuleHandleW(library));
    test::Host host;
    CHECK(
        host.Run(
            "Sub Main\nDim s As String, i As Long\nFor i = 1 To 100\ns = s & CStr(i)\nNext\n"
            "Debug.Print Len(s)\nDebug.Print Format(2.5, \"0.00\")\nDebug.Print Dir(\"*.nothing\") = \"\"\nEnd Sub") ==
        " 192\n2.50\nTrue\n");
    for (const wchar_t* library : kBoundAtFirstUse) {
        CAPTURE(static_cast<const void*>(library));
        CHECK(!GetModuleHandleW(library));
    }
}

TEST_CASE("the library's sections begin at pages of its file, so that loading it reads only what is used")
{
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(L"kvb9_32w.dll"));
    REQUIRE(base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    CHECK(headers->OptionalHeader.FileAlignment % system.dwPageSize == 0);
}
