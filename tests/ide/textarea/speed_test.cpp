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

/// The milliseconds of one step, of serving what it posted and of its repainting; and how high the region is that
/// the step left to repaint.
struct Timing {
    double step = 0, posted = 0, paint = 0;
    int repaintedHeight = 0;
};

template <class Step>
void Time(HWND window, Step step, Timing& total)
{
    LARGE_INTEGER start, stepped, served, painted;
    QueryPerformanceCounter(&start);
    step();
    QueryPerformanceCounter(&stepped);
    RECT update{};
    GetUpdateRect(window, &update, FALSE);
    total.repaintedHeight = update.bottom - update.top;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) DispatchMessageW(&message);
    QueryPerformanceCounter(&served);
    UpdateWindow(window);
    QueryPerformanceCounter(&painted);
    total.step += Milliseconds(start, stepped);
    total.posted += Milliseconds(stepped, served);
    total.paint += Milliseconds(served, painted);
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

    const int rounds = 20;
    Timing typing, scrolling;
    for (int i = 0; i < rounds; ++i)
        Time(
            area.Area(), [&] { SendMessageW(area.Area(), WM_CHAR, L'x', 1); }, typing);
    for (int i = 0; i < rounds; ++i)
        Time(
            area.Area(), [&] { SendMessageW(area.Area(), WM_VSCROLL, i % 2 ? SB_PAGEDOWN : SB_PAGEUP, 0); }, scrolling);
    const int row = area.Record().LineHeight();
    std::printf(
        "typing a character: %.2f ms to edit, %.2f ms for the caret, %.2f ms to paint %d pixel rows (a row is %d)\n",
        typing.step / rounds, typing.posted / rounds, typing.paint / rounds, typing.repaintedHeight, row);
    std::printf("scrolling a page: %.2f ms to scroll, %.2f ms for the caret, %.2f ms to paint %d pixel rows\n",
                scrolling.step / rounds, scrolling.posted / rounds, scrolling.paint / rounds,
                scrolling.repaintedHeight);
}
