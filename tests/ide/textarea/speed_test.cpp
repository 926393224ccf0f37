// How long a keystroke at the end of a long module and a page of scrolling take, with the repainting they cause.
// A measurement, not a check: run it with --no-skip and read the figures it prints.
#include "tests/ide/textarea/text_area_fixture.h"

#include <cstdio>
#include <string>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

/// Runs `step` and the repainting it asks for; answers the milliseconds and the height of what was repainted.
template <class Step>
double Timed(HWND window, Step step, int& repaintedHeight)
{
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    step();
    Pump();
    RECT update{};
    GetUpdateRect(window, &update, FALSE);
    repaintedHeight = update.bottom - update.top;
    UpdateWindow(window);
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

} // namespace

TEST_CASE("Typing and scrolling at the end of a module of 40,000 lines" * doctest::skip())
{
    std::wstring module;
    for (int line = 1; line <= 40000; ++line)
        module += L"\tDim value" + std::to_wstring(line) + L" As Long ' line " + std::to_wstring(line) + L"\r\n";
    AreaFixture area(SheetKind::kCode, 800, 600);
    area.SetText(module.c_str());
    UpdateWindow(area.Area());
    area.Caret(40000, 0);
    area.Key(VK_END);
    UpdateWindow(area.Area());

    const int rows = 20;
    double typing = 0, scrolling = 0;
    int typedHeight = 0, scrolledHeight = 0;
    for (int i = 0; i < rows; ++i)
        typing += Timed(area.Area(), [&] { SendMessageW(area.Area(), WM_CHAR, L'x', 1); }, typedHeight);
    for (int i = 0; i < rows; ++i)
        scrolling += Timed(area.Area(), [&] { SendMessageW(area.Area(), WM_VSCROLL, i % 2 ? SB_PAGEDOWN : SB_PAGEUP, 0); },
                           scrolledHeight);
    std::printf("typing a character: %.2f ms, repainting %d pixel rows (one row is %d)\n", typing / rows,
                typedHeight, area.Record().LineHeight());
    std::printf("scrolling a page: %.2f ms, repainting %d pixel rows\n", scrolling / rows, scrolledHeight);
}
