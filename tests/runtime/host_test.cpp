// What only a host can see of waiting and of file channels.
#include "tests/support/host.h"

#include <doctest.h>

using namespace test;

TEST_CASE("the host's DoEvents runs during Wait, and can end it")
{
    Host host;
    int calls = 0;
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
        if (++calls == 3) CU_HaltAll(host);
    });
    const DWORD start = GetTickCount();
    CHECK(host.Run("Sub Main\nWait 20\nDebug.Print \"late\"\nEnd Sub") == "");
    CHECK(calls >= 3);
    CHECK(GetTickCount() - start < 10'000);
    CHECK(CU_IsIdle(host));
}

TEST_CASE("shared channels outlive a run and close with their code unit")
{
    const std::string name = "shared_" + std::to_string(GetCurrentProcessId());
    {
        Host host;
        host.Run("Sub Main\nOpen \"" + name + "\" For Output As #256\nEnd Sub");
        CHECK(host.Run("Sub Main\nDebug.Print FreeFile\nEnd Sub") == " 257\n");
        CHECK(!DeleteFileA(name.c_str()));
    }
    CHECK(DeleteFileA(name.c_str()));
}
