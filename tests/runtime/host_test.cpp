// What only a host can see of waiting, of file channels and of checking a module.
#include "tests/support/host.h"

#include <doctest.h>

using namespace test;

// Covers what a macro's own output cannot show: callbacks into the host during a wait, and the
// lifetime of an open file. The last case checks how a fault in a module is reported.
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
    // Wait asks for 20 seconds, so an end within 10 shows that the halt cut it short.
    CHECK(GetTickCount() - start < 10'000);
    CHECK(CU_IsIdle(host));
}

TEST_CASE("shared channels close with their code unit")
{
    const std::string name = "shared_" + std::to_string(GetCurrentProcessId());
    {
        Host host;
        // Stop suspends the macro with the file still open, so deleting it fails until the host is
        // destroyed.
        host.Run("Sub Main\nOpen \"" + name + "\" For Output As #256\nStop\nEnd Sub");
        CHECK(!DeleteFileA(name.c_str()));
    }
    CHECK(DeleteFileA(name.c_str()));
}

TEST_CASE("MacroCheckThis names the faulty line, and the macro goes on")
{
    const std::string report = Host().Run(R"basic(Sub Main
        Set fault = MacroCheckThis("Sub Main" & vbCrLf & "x = Left(y)" & vbCrLf & "End Sub")
        Debug.Print fault.Number; fault.Description
    End Sub)basic");
    CHECK(report.starts_with(" 10019Wrong number of parameters.\n["));
    CHECK(report.ends_with("*#2] x = Left(y)\n"));
}
