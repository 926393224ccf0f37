// Printing pages of a module: the page painted into a memory device context, and a job without a printer.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/printing/print_job.h"
#include "tests/ide/textarea/text_area_fixture.h"

#include <vector>

using namespace kvb::ide;
using namespace kvb::ide::printing;

TEST_CASE("a page painted into a memory device context shows the header, the rule and the module's lines")
{
    testing::AreaFixture area;
    area.SetText(L"Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n");
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 400, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    PaintRequest request;
    request.font = reinterpret_cast<HFONT>(SendMessageW(area.Area(), WM_GETFONT, 0, 0));
    request.top = 40;
    request.right = 400;
    request.bottom = 300;
    request.print = true;
    request.color = false;
    CHECK_FALSE(PrintPage(dc, area.Area(), request, L"Module1", 1, 16));

    // Ink in the header band, on the rule, and in the text below it.
    auto inkInRows = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 400; ++x)
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    CHECK(inkInRows(16, 31));
    CHECK(GetPixel(dc, 200, 32) != RGB(255, 255, 255));
    CHECK(inkInRows(40, 100));
    CHECK_FALSE(inkInRows(200, 300));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    CHECK(PrintDocumentName(L"a module caption that is rather long").Length() == 31);
    CHECK(PrintDocumentName(L"short").Length() == 5);
}

TEST_CASE("without a printer the job reports that it cannot print and prints nothing")
{
    PrintJob job;
    job.fileName.Assign(L"Module1");
    std::vector<UINT> reported;
    job.report = [&](UINT id, DWORD) { reported.push_back(id); };
    kvb::GlobalMemory names, mode;
    ChosenPrinter printer(names, mode);
    CHECK_FALSE(RunPrintJob(job, printer));
    CHECK(reported == std::vector<UINT>{IDE_STR_CANNOT_PRINT});
    WString text;
    text.LoadResource(IDE_STR_CANNOT_PRINT);
    CHECK(text.Equals(L"Cannot print '<FILE>'."));
}
