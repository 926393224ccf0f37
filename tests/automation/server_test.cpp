// A host as an automation server for another process.
#include "tests/support/texts.h"

#include <korvane/automation.h>

#include <doctest.h>
#include <filesystem>

using namespace test;

TEST_CASE("a server registers itself and is then started and called by another process")
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring server = std::filesystem::path(self).replace_filename(L"calc server.exe");
    // Without an argument the server registers itself and leaves with 0, and _P_WAIT makes sure
    // that this is done before the registry is read.
    REQUIRE(_wspawnl(_P_WAIT, server.c_str(), L"calc", nullptr) == 0);

    wchar_t classId[64], command[2 * MAX_PATH];
    LONG size = sizeof classId;
    RegQueryValueW(HKEY_CLASSES_ROOT, L"KorvaneTest.Calc\\Clsid", classId, &size);
    // The size counts bytes and was overwritten with the length of the class id, so it must be set
    // again for the larger buffer.
    size = sizeof command;
    RegQueryValueW(HKEY_CLASSES_ROOT, (L"CLSID\\" + std::wstring(classId) + L"\\LocalServer32").c_str(), command,
                   &size);
    // The file name contains a blank, so the registered path has to stand in quotes.
    CHECK(Narrow(command) == '"' + Narrow(server) + "\" /Automation");

    const auto calc = Adopt(OA_CreateObjectA("KorvaneTest.Calc"));
    REQUIRE(calc.Get());
    OA_ArgBlock block;
    OA_ArgStart(2, &block);
    OA_ArgAddI4(&block, 40);
    OA_ArgAddI4(&block, 2);
    CHECK(OA_InvokeI4(calc.Get(), OA_GetDispatchIDW(calc.Get(), L"Add"), &block, nullptr) == 42);

    const auto running = Adopt(OA_ActiveObjectW(L"KorvaneTest.Calc"));
    const DISPID processId = OA_GetDispatchIDW(calc.Get(), L"ProcessId");
    // Equal process ids show that the running object belongs to the server started above and not
    // to a second one.
    CHECK(OA_InvokeI4(running.Get(), processId, nullptr, nullptr) ==
          OA_InvokeI4(calc.Get(), processId, nullptr, nullptr));
    CHECK(OA_InvokeI4(calc.Get(), processId, nullptr, nullptr) != GetCurrentProcessId());
    // Must be the last call: the server's timer ends its message loop about 100 ms later.
    CHECK(OA_InvokeBOOL(calc.Get(), OA_GetDispatchIDW(calc.Get(), L"Quit"), nullptr, nullptr));
}

TEST_CASE("an application with a faulty record or type does not start")
{
    // The record states a size four bytes short and is refused for that. The next one has the
    // right size but a definition that breaks off, and it must leave no program id behind in the
    // registry.
    OaAppInfo info{sizeof info - 4};
    CHECK_FALSE(OA_InitializeApplication(&info, L""));
    info = {sizeof info, L"Broken(", L"KorvaneTest.Broken"};
    CHECK_FALSE(OA_InitializeApplication(&info, L""));
    CLSID id;
    CHECK(FAILED(CLSIDFromProgID(info.progId, &id)));
}
