// A real shortage of memory. It marks the process until a new code unit finds memory again, so this is a program of
// its own.
#include "tests/support/host.h"
#include "tests/support/imports.h"

#include <doctest.h>

#include <algorithm>
#include <malloc.h>

namespace test {
namespace {

/// How much more the library may allocate. To use up the real address space would bring Wine down too.
int64_t g_budget = INT64_MAX / 2;

void* __cdecl RationedMalloc(size_t size)
{
    if (size > g_budget) return nullptr;
    g_budget -= size;
    return std::malloc(size);
}

void __cdecl RationedFree(void* block)
{
    if (block) g_budget += _msize(block);
    std::free(block);
}

TEST_CASE(
    "a macro that uses up all memory is stopped in spite of its handler and tells the host; its code unit can only "
    "be released, and a new one works")
{
    REQUIRE(ReplaceImport(L"msvcrt", "malloc", reinterpret_cast<void*>(RationedMalloc)));
    REQUIRE(ReplaceImport(L"msvcrt", "free", reinterpret_cast<void*>(RationedFree)));
    const auto application = kvb::MakeCom<ScriptedObject>();
    {
        Host host;
        application->Define(L"Squeeze", [&](ScriptedObject::Call&) { g_budget = 100'000; });
        CU_AddExtensionW(host, L"-App.", application.Get());
        host.modules["Link.cls"] = "VERSION 1.0 CLASS\nAttribute VB_Name = \"Link\"\nPublic Following As Link\n";
        host.Run(R"('#Uses "Link.cls"
            Sub Main
                Dim head As Link, item As Link
                App.Squeeze
                On Error Resume Next
                Do
                    Set item = New Link
                    Set item.Following = head
                    Set head = item
                Loop
            End Sub)");
        CHECK(std::ranges::count(host.notifications, KV_NOTIFY_PAUSE) == 1);
        // The handler does not hear of it, but the host does, with a description.
        REQUIRE(host.errors.size() == 1);
        CHECK(host.errors[0].number == 10001);
        CHECK(host.errors[0].description == "(10001) Out of memory.");
        VARIANT_BOOL idle;
        CHECK(host.unit->get_IsIdle(&idle) == E_OUTOFMEMORY);
    }
    CHECK(ReferenceCountOf(application.Get()) == 1);
    // With memory back, a new code unit sets the reserves aside again and runs as before.
    g_budget = INT64_MAX / 2;
    {
        Host host;
        CHECK(host.Run("Sub Main\n    Debug.Print 6 * 7\nEnd Sub\n") == " 42\n");
        VARIANT_BOOL idle;
        CHECK(host.unit->get_IsIdle(&idle) == S_OK);
    }
    CHECK(CU_FreeLibraryOkay());
}

} // namespace
} // namespace test
