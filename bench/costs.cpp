// Measures what compiling a module and what a further code unit cost.
#include "tests/support/host.h"
#include "tests/support/memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

/// The best of a few runs.
double Milliseconds(const std::function<void()>& work)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

/// Procedures of twenty lines, each of which calls the one before it.
std::string MakeModule(int procedures)
{
    std::string text;
    for (int index = 0; index < procedures; ++index) {
        const std::string name = "Step" + std::to_string(index);
        text += "Function " + name + "(n As Long) As Long\nDim i As Long, s As String\n";
        for (int block = 0; block < 4; ++block)
            text += "For i = 1 To n\nIf i Mod 3 = 0 Then s = s & CStr(i)\nn = n - Len(s) * 2\nNext\n";
        text += name + " = Step" + std::to_string(std::max(index - 1, 0)) + "(n)\nEnd Function\n";
    }
    return text;
}

double CompileTime(int procedures)
{
    test::Host host;
    host.modules["big"] = MakeModule(procedures);
    return Milliseconds([&] {
        if (!CU_LoadW(host, L"big") || !CU_UnloadW(host, L"big")) std::abort();
    });
}

} // namespace

int main()
{
    OA_Initialize();
    const test::Host first;
    const double small = CompileTime(500), large = CompileTime(2000);
    std::printf("compiling 10,000 lines: %.0f ms; 40,000 lines: %.0f ms (%.1f times)\n", small, large, large / small);

    constexpr int kUnits = 100;
    const double cycles = Milliseconds([] {
        for (int unit = 0; unit < kUnits; ++unit) CU_RunThisW(test::Adopt(CU_CreateCodeUnitW(L"")).Get(), L"x = 6 * 7");
    });
    std::printf("creating a code unit, running a line and releasing it: %.2f ms\n", cycles / kUnits);

    const size_t before = test::HeapBytesInUse();
    test::ComPtr<_CodeUnit> idle[kUnits];
    for (auto& unit : idle) unit = test::Adopt(CU_CreateCodeUnitW(L""));
    std::printf("a further idle code unit: %u KB\n", (test::HeapBytesInUse() - before) / kUnits / 1024);
}
