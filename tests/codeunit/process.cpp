// What the code units of a process share: threads, defaults and the library's life.
#include "driving.h"
#include "tests/support/memory.h"

#include <list>

using namespace test;

TEST_CASE("the library may be freed after the last object, and works again afterwards")
{
    // Static, so that the lambda can count without a capture and still convert to a plain function
    // pointer.
    static int ownerCalls;
    for (int round = 1; round <= 2; ++round) {
        KV_RegisterOwner([]() __stdcall { ++ownerCalls; });
        {
            Host host;
            CHECK(CU_FreeLibraryOkay() == 0);
            CHECK(host.Run("Sub Main\nDebug.Print \"run\"\nStop\nEnd Sub") == "run\n");
        }
        CHECK(CU_FreeLibraryOkay() == 1);
        CHECK(ownerCalls == round);
    }
    // An unlock at zero stays at zero: had it gone to -1, the lock that follows would give 0 and
    // not 1.
    CHECK(KV_CodeClassLock(-1, 0) == 0);
    CHECK(KV_CodeClassLock(1, 0) == 1);
    CHECK(KV_CodeClassLock(-1, 0) == 0);
    CHECK(ownerCalls == 2);
}

TEST_CASE("a code unit refuses other threads, but any of them may release it")
{
    ComPtr<_CodeUnit> unit;
    Worker([&] {
        unit = Adopt(CU_CreateCodeUnitW(L""));
        CU_RunThisW(unit.Get(), L"Stop");
    });
    CHECK(unit->put_Caption(nullptr) == RPC_E_WRONG_THREAD);
    CHECK(CU_DoEvents(unit.Get()) == VARIANT_TRUE);
    unit.Reset();
    CHECK(CU_FreeLibraryOkay() == 1);
}

TEST_CASE("eight threads run a code unit each")
{
    std::string outputs[8];
    {
        // The list ends before the outputs are read, so the threads must be done by the end of
        // this block.
        std::list<Worker> workers;
        for (std::string& output : outputs) {
            workers.emplace_back([&output] {
                for (int round = 0; round < 3; ++round) {
                    // Each thread appends to its own string and needs no lock. F(15) is the
                    // Fibonacci number 610.
                    output +=
                        Host().Run("Function F(n)\nIf n < 2 Then F = n Else F = F(n - 1) + F(n - 2)\nEnd Function\n"
                                   "Sub Main\nDebug.Print UCase(\"f\") & F(15)\nEnd Sub");
                }
            });
        }
    }
    for (const std::string& output : outputs) CHECK(output == "F610\nF610\nF610\n");
}

TEST_CASE("the host program's KVC file gives the defaults of the features")
{
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring path = std::wstring(program, wcsrchr(program, L'.')) + L".KVC";
    WritePrivateProfileStringW(L"Korvane Basic", L"StoreANSI", L"No", path.c_str());
    WritePrivateProfileStringW(L"Korvane Basic", L"BrowseModules", L"maybe", path.c_str());
    Host host;
    // The file can go before the queries, since its settings have been read by the time the host
    // exists.
    DeleteFileW(path.c_str());
    // The file names the opposite feature: StoreANSI set to No reads as StoreUTF-8 being on.
    CHECK(QueryValue(host, L"Features", L"StoreUTF-8") == "True");
    CHECK(QueryValue(host, L"Features", L"BrowseModules") == "True");
}

TEST_CASE("a code unit that is released in the middle of things leaves no memory behind")
{
    const auto session = [] {
        Host host;
        host.modules["lib"] = "Public Function F(s)\nF = s & s\nEnd Function";
        CU_LoadW(host, L"lib");
        CU_ToggleBreakW(host, L"never loaded", 3);
        CU_ProjectCreateW(host, L"p");
        host.Run("Sub Main\nDim a(9) As String\na(1) = F(\"x\")\nError 5\nEnd Sub");
        Ask(host, "?get F(a(1)) + nope");
        CU_SetCallBack(host, kvb::MakeCom<ScriptedObject>().Get());
        // Declared after the host, so this reference goes first, with the run still paused at
        // Error 5.
        const ComPtr<_CodeUnit> paused = std::move(host.unit);
    };
    // One session runs before the measurement, so that memory allocated once and kept does not
    // count as a leak.
    session();
    const size_t before = HeapBytesInUse();
    for (int round = 0; round < 20; ++round) session();
    // Over 20 sessions, 50 bytes lost in each would make 1000 and fail.
    CHECK(HeapBytesInUse() < before + 1000);
}
