// The parts that are written against the processor: the fault guard and the native call.
#include "automation/native_call.h"
#include "base/fault_guard.h"

#include <doctest.h>

#include <commdlg.h>
#include <shlobj.h>

using namespace kvb;

namespace {

int* volatile nowhere = nullptr;

int64_t __stdcall Join(int high, unsigned low) { return int64_t{high} << 32 | low; }
int __cdecl Subtract(int a, int b) { return a - b; }
double __stdcall Third(double x) { return x / 3; }

} // namespace

TEST_CASE("a guard sees a fault and passes it on to the one that swallows it")
{
    for (int round = 0; round < 3; ++round) {
        DWORD seen = 0;
        CHECK_FALSE(RunSwallowingFaults([&] {
            const FaultGuard guard(
                [](void* code, EXCEPTION_POINTERS& fault) {
                    *static_cast<DWORD*>(code) = fault.ExceptionRecord->ExceptionCode;
                },
                &seen);
            CHECK_FALSE(RunSwallowingFaults([] { RaiseException(1, 0, 0, nullptr); }));
            CHECK(seen == 0);
            *nowhere = 1;
        }));
        CHECK(seen == EXCEPTION_ACCESS_VIOLATION);
        CHECK(RunSwallowingFaults([] {}));
    }
}

TEST_CASE("a native call survives a wrong convention and a wrong result type")
{
    const int pair[] = {7, 2};
    const double one = 1;
    bool mismatch = true;
    CHECK(CallWithArgBlock(reinterpret_cast<void*>(Join), pair, sizeof pair, mismatch) == 0x700000002);
    CHECK_FALSE(mismatch);
    CHECK(static_cast<int>(CallWithArgBlock(reinterpret_cast<void*>(Subtract), pair, sizeof pair, mismatch)) == 5);
    CHECK(mismatch);
    CallWithArgBlock(reinterpret_cast<void*>(Join), pair, sizeof(int), mismatch);
    CHECK(mismatch);

    CHECK(CallWithArgBlockForDouble(reinterpret_cast<void*>(Join), pair, sizeof pair, mismatch) == 0);
    for (int ignored = 0; ignored < 10; ++ignored)
        CallWithArgBlock(reinterpret_cast<void*>(Third), &one, sizeof one, mismatch);
    CHECK(CallWithArgBlockForDouble(reinterpret_cast<void*>(Third), &one, sizeof one, mismatch) == 1.0 / 3);
}

TEST_CASE("a library bound at its first use is loaded by that call, which reaches the function")
{
    REQUIRE(!GetModuleHandleW(L"shell32.dll"));
    wchar_t folder[MAX_PATH] = {};
    CHECK(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder) == S_OK);
    CHECK(folder[0] != 0);
    CHECK(GetModuleHandleW(L"shell32.dll"));
    CHECK(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, folder) == S_OK); // the second call goes straight there

    REQUIRE(!GetModuleHandleW(L"comdlg32.dll"));
    PRINTDLGW wrongSize{};
    CHECK(!PrintDlgW(&wrongSize));
    CHECK(GetModuleHandleW(L"comdlg32.dll"));
    using ExtendedError = DWORD(WINAPI*)();
    const auto lastError = reinterpret_cast<ExtendedError>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comdlg32.dll"), "CommDlgExtendedError")));
    CHECK(lastError() == CDERR_STRUCTSIZE);
}
