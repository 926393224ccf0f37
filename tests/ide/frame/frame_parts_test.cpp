// Parts of the editor window that need no display: the host program test and the application information.
#include <doctest.h>

#include "ide/frame/window/app_info.h"
#include "ide/frame/window/ide_process.h"

#include <string>

using namespace kvb::ide;

TEST_CASE("only the two standalone debugger programs end their message loop with the editor")
{
    const struct {
        const wchar_t* path;
        bool debugger;
    } cases[] = {
        {L"C:\\Tools\\KVDCON32.EXE", true},
        {L"C:\\Tools\\kvdwin.exe", true},
        {L"D:\\kvdwin32.exe", true},
        {L"C:\\Tools\\kvdcon.exe.bak", false},
        {L"C:\\Tools\\kvdcon.com", false},
        {L"C:\\kvdcon2.exe", false},
        {L"C:\\Tools\\xkvdcon.exe", false},
        {L"kvdcon.exe", false},
        {L"", false},
        {L".exe", false},
    };
    for (const auto& c : cases) {
        CAPTURE(c.debugger);
        CHECK(IsDebuggerProgramPath(c.path) == c.debugger);
    }
}

TEST_CASE("named calls of JM_SetLibInfo stack on a thread and unnamed ones close them")
{
    const HICON defaultIcon = GetAppLargeIcon();
    const HICON defaultSmallIcon = GetAppSmallIcon();
    const auto icon = [](int n) { return reinterpret_cast<HICON>(static_cast<INT_PTR>(0x1000 + n)); };

    // An unnamed call on a thread without a record changes nothing.
    SetLibInfo(nullptr, icon(9), icon(9), icon(9), nullptr);
    CHECK(GetAppLargeIcon() == defaultIcon);
    CHECK(GetAppObject().Get() == nullptr);

    SetLibInfo(L"First", icon(1), icon(1), icon(1), nullptr);
    SetLibInfo(L"Second", icon(2), icon(2), icon(2), nullptr);
    CHECK(std::wstring(GetAppName().Text()) == L"Second");
    CHECK(GetAppSmallIcon() == icon(2));

    // The unnamed call replaces the fields first: the record still counted keeps its icons and an empty name.
    SetLibInfo(nullptr, icon(3), nullptr, icon(3), nullptr);
    CHECK(std::wstring(GetAppName().Text()) == L"kb9ent");
    CHECK(GetAppLargeIcon() == icon(3));
    CHECK(GetAppSmallIcon() == defaultSmallIcon); // a null icon reads as the default

    SetLibInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    CHECK(GetAppLargeIcon() == defaultIcon);
}
