// How the model's cost grows with a module's size. A benchmark, not a test: it is skipped unless asked for with
// --no-skip, and it prints its figures instead of checking them.
#include "tests/ide/model/model_test_support.h"

#include <doctest.h>

#include <cstdio>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring Module(int lines)
{
    std::wstring text;
    for (int i = 0; i < lines / 10; ++i) {
        std::wstring n = std::to_wstring(i);
        text += L"Dim value" + n + L" As Long\r\n";
        text += L"Public Sub Work" + n + L"(ByVal a As Long, b)\r\n";
        text += L"    Dim local As String\r\n";
        text += L"    If a > 0 Then\r\n";
        text += L"        value" + n + L" = a * 2 ' double it\r\n";
        text += L"    End If\r\n";
        text += L"    b = \"text \" & a\r\n";
        text += L"    Call Work" + n + L"(a - 1, b)\r\n";
        text += L"End Sub\r\n";
        text += L"\r\n";
    }
    return text;
}

/// Seconds to load a module into a sheet and scan its declarations.
double LoadAndScan(int lines)
{
    FakeHost host;
    std::wstring text = Module(lines);
    double start = Now();
    Sheet& sheet = host.Open(L"big.kvb", text);
    sheet.ResolveUses();
    return sheet.HasDeclarations() ? Now() - start : -1;
}

} // namespace

TEST_CASE("benchmark: loading and scanning grows with the module, and typing does not" * doctest::skip())
{
    double small = LoadAndScan(10000);
    double large = LoadAndScan(40000);
    std::printf("load and scan: 10,000 lines %.1f ms, 40,000 lines %.1f ms, ratio %.2f\n", small * 1000, large * 1000,
                large / small);

    FakeHost host;
    Sheet& sheet = host.Open(L"big.kvb", Module(40000));
    host.current = &sheet;
    sheet.ResolveUses();
    EditView& view = *sheet.View();
    view.SetCaret(20004, 8, 0);
    constexpr int kKeys = 2000;
    double start = Now();
    for (int i = 0; i < kKeys; ++i) view.ReplaceSelection(L"x", false, false, 0);
    double typed = (Now() - start) / kKeys;
    std::printf("one typed character in the middle of 40,000 lines: %.1f us\n", typed * 1e6);
}
