// The engine among the host's windows, clocks and floating-point settings.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/core/engine_windows.h"
#include "engine/core/waiting.h"
#include "tests/support/host.h"

#include <doctest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>

#include <xmmintrin.h>

using namespace kvb;

namespace {

#pragma pack(push, 2)
struct OnePixelFile {
    BITMAPFILEHEADER file{MAKEWORD('B', 'M'), sizeof(OnePixelFile), 0, 0, sizeof(OnePixelFile) - sizeof(DWORD)};
    BITMAPINFOHEADER info{sizeof(info), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    DWORD pixel = 0xFF;
};
#pragma pack(pop)

bool Loads(void (*damage)(OnePixelFile&))
{
    OnePixelFile contents;
    damage(contents);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / std::to_string(GetCurrentProcessId());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(&contents), sizeof(contents));
    const WindowHandle window(CreateWindowExW(0, kPictureWindowClass, path.c_str(), WS_POPUP | kPictureReportsFailure,
                                              0, 0, 10, 10, nullptr, nullptr, ThisModule(), nullptr));
    const bool loaded = window && !SendMessageW(window.Get(), kReloadPictureMessage, 0, 0);
    std::filesystem::remove(path);
    return loaded;
}

} // namespace

TEST_CASE("a picture is loaded only when the file holds what its headers claim")
{
    CHECK(Loads([](OnePixelFile&) {}));
    CHECK(!Loads([](OnePixelFile& bitmap) { bitmap.info.biHeight = 2; }));
    CHECK(!Loads([](OnePixelFile& bitmap) { bitmap.info.biClrUsed = 0x40000000; }));
    CHECK(!Loads([](OnePixelFile& bitmap) { bitmap.file.bfOffBits = 0xFFFFFFFF; }));
    CHECK(!Loads([](OnePixelFile& bitmap) { bitmap.file.bfSize = 0x7FFFFFFF; }));
}

TEST_CASE("a start that lies ahead reads as negative")
{
    CHECK(ElapsedTicks((TickClock() + 60000u) & INT32_MAX) < 0);
    CHECK(ElapsedTicks((TickClock() - 60000u) & INT32_MAX) >= 60000);
}

TEST_CASE("floating-point errors are numbered errors in a host that traps them")
{
    test::Host host;
    const unsigned x87 = _controlfp(0, 0);
    const unsigned sse = _mm_getcsr();
    const unsigned trapping = sse & ~(_MM_MASK_INVALID | _MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW);
    _clearfp();
    _controlfp(x87 & ~(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW), _MCW_EM);
    _mm_setcsr(trapping);
    const std::string output = host.Run(R"(Sub Main
        Dim zero As Double, big As Double, s As Single, r
        big = 1E308
        On Error Resume Next
        r = 1 / zero
        Debug.Print Err.Number
        r = zero / zero
        Debug.Print Err.Number
        r = big * 10
        Debug.Print Err.Number
        r = Exp(big)
        Debug.Print Err.Number
        s = big
        Debug.Print Err.Number
        r = Sqr(-big)
        Debug.Print Err.Number
        r = CLng(big)
        Debug.Print Err.Number
        r = zero ^ -1
        Debug.Print Err.Number
        r = CDbl("1E999")
        Debug.Print Err.Number
    End Sub)");
    const unsigned afterwards = _mm_getcsr();
    _controlfp(x87, _MCW_EM);
    _mm_setcsr(sse);
    CHECK(output == " 10061\n 10060\n 10062\n 10060\n 10062\n 10060\n 10062\n 10060\n 10062\n");
    CHECK((afterwards & _MM_MASK_MASK) == (trapping & _MM_MASK_MASK));
}

TEST_CASE("requests for a prototype change are merged until the timer window delivers them")
{
    test::Host host;
    const auto delivered = [&] {
        return std::ranges::count(host.notifications, ToNumber(Notification::PrototypeChange));
    };
    KV_CodeImp& code = static_cast<KV_Code*>(host.unit.Get())->Imp();
    for (int round = 1; round <= 2; ++round) {
        code.RequestPrototypeChange();
        code.RequestPrototypeChange();
        CHECK(test::PumpUntil([&] { return delivered() >= round; }));
        CHECK(delivered() == round);
    }
}

TEST_CASE("a wait lasts its time, although a message wakes it halfway")
{
    test::Host host;
    KV_CodeImp& code = static_cast<KV_Code*>(host.unit.Get())->Imp();
    const CodeUnitScope scope(code);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    const int32_t start = TickClock();
    WaitPumping(code, 100);
    KillTimer(nullptr, timer);
    CHECK(ElapsedTicks(start) >= 100);
}
