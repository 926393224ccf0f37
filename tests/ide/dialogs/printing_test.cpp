// Printing pages of a module: the page painted into a memory device context, and a job without a printer.
#include <doctest.h>

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/printing/print_job.h"
#include "tests/ide/text/text_test_support.h"
#include "tests/ide/textarea/text_area_fixture.h"

#include <string>
#include <vector>

using namespace kvb::ide;
using namespace kvb::ide::printing;

// Ink is checked by bands of rows instead of by exact pixels, so the checks do not hang on the
// shapes the font draws.
TEST_CASE("a page painted into a memory device context shows the header, the rule and the module's lines")
{
    testing::AreaFixture area;
    area.SetText(L"Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n");
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context: a new memory context holds a monochrome
    // bitmap, and one made compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    ReleaseDC(nullptr, screen);
    // The previous bitmap is kept because it has to be selected back before the new one can be
    // deleted.
    const HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 400, 300};
    // A new bitmap has no defined contents, so it is painted white first; after that any pixel
    // that is not white counts as ink.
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
        // The bottom row is excluded: rows 16 to 31 means 16 up to 30, which keeps the rule at row
        // 32 out of the header's check.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 400; ++x)
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    CHECK(inkInRows(16, 31));
    CHECK(GetPixel(dc, 200, 32) != RGB(255, 255, 255));
    CHECK(inkInRows(40, 100));
    // Three short lines end well above row 200, so ink further down would mean that something was
    // painted outside the text.
    CHECK_FALSE(inkInRows(200, 300));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The caption has 36 characters and comes back cut to 31, while the short one keeps its 5.
    CHECK(PrintDocumentName(L"a module caption that is rather long").Length() == 31);
    CHECK(PrintDocumentName(L"short").Length() == 5);

    const wchar_t* const states[3] = {L"[design]", L"[run]", L"[break]"};
    // With the flag set, the name is what follows the last " - ", less the state in brackets; with
    // it clear, the caption comes back whole. A caption with neither part is left as it is.
    CHECK(CancelWindowCaption(L"Host - Editor - Module1 [run]", true, states).Equals(L"Module1"));
    CHECK(CancelWindowCaption(L"Host - Module1 [run]", false, states).Equals(L"Host - Module1 [run]"));
    CHECK(CancelWindowCaption(L"Module1", true, states).Equals(L"Module1"));
}

TEST_CASE("without a printer the job reports that it cannot print and prints nothing")
{
    PrintJob job;
    job.fileName.Assign(L"Module1");
    std::vector<UINT> reported;
    job.report = [&](UINT id, DWORD) { reported.push_back(id); };
    // Both memory blocks start out empty, so the printer built on them has nothing chosen to open.
    kvb::GlobalMemory names, mode;
    ChosenPrinter printer(names, mode);
    CHECK_FALSE(RunPrintJob(job, printer));
    CHECK(reported == std::vector<UINT>{IDE_STR_CANNOT_PRINT});
    WString text;
    text.LoadResource(IDE_STR_CANNOT_PRINT);
    CHECK(text.Equals(L"Cannot print '<FILE>'."));
}

namespace {

/// A printer that draws into a memory device context and counts what the job asks of it.
class MemoryPrinter final : public PrintDevice {
public:
    HDC Open() override
    {
        // The bitmap stays selected in the context from here until Close, and its pixels are not
        // read by the tests.
        HDC dc = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc, 600, 120);
        SelectObject(dc, bitmap_);
        return dc;
    }
    int BeginDocument(HDC, const DOCINFOW& info) override
    {
        document = testing::U8(info.lpszDocName);
        return 1;
    }
    int StartPage(HDC) override
    {
        ++started;
        // Pages count from 1, and 0 turns the action off. The message is posted, so Cancel takes
        // effect when the job next handles messages and not inside this call.
        if (cancelOnPage && started == cancelOnPage)
            if (HWND cancel = FindWindowW(L"#32770", L"Module1")) PostMessageW(cancel, WM_COMMAND, IDCANCEL, 0);
        if (quitOnPage && started == quitOnPage) PostQuitMessage(5);
        // Gathered with |=, so one page that finds the owner enabled is enough to leave the flag
        // set.
        if (owner && started > 1) ownerEnabledWhilePrinting |= IsWindowEnabled(owner) != FALSE;
        return 1;
    }
    // These return the count after adding one, which is always positive here; GDI reports failure
    // with zero or less.
    int EndPage(HDC) override { return ++ended; }
    int EndDoc(HDC) override { return ++finished; }
    int AbortDoc(HDC) override { return ++aborted; }
    void Close(HDC dc) override
    {
        // The context goes first, because a bitmap cannot be deleted while it is still selected
        // into one.
        DeleteDC(dc);
        DeleteObject(bitmap_);
    }

    std::string document;
    int started = 0, ended = 0, finished = 0, aborted = 0, cancelOnPage = 0, quitOnPage = 0;
    HWND owner = nullptr;
    bool ownerEnabledWhilePrinting = false;

private:
    HBITMAP bitmap_ = nullptr;
};

} // namespace

static void CALLBACK PressCancel(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer belongs to no window and would repeat, so it is stopped by its id before anything
    // else happens.
    KillTimer(nullptr, timer);
    if (HWND cancel = FindWindowW(L"#32770", L"Module1")) SendMessageW(cancel, WM_COMMAND, IDCANCEL, 0);
}

TEST_CASE("a job prints every page and ends the document; Cancel abandons it")
{
    testing::AreaFixture area;
    std::wstring text;
    // Enough lines to need more than one page, which cancelling or quitting on page 2 relies on.
    for (int line = 1; line <= 150; ++line) text += L"Debug.Print " + std::to_wstring(line) + L"\r\n";
    area.SetText(text.c_str());
    PrintJob job;
    job.codeArea = area.Area();
    job.fileName.Assign(L"C:\\macros\\Module1");
    job.caption.Assign(L"Module1");
    // The job takes a description of the font, filled in here from the edit area's handle, and not
    // the handle itself.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(area.Area(), WM_GETFONT, 0, 0)), sizeof job.font, &job.font);
    job.report = [](UINT id, DWORD) { FAIL_CHECK("reported " << id); };

    MemoryPrinter printer;
    CHECK(RunPrintJob(job, printer));
    // The document is named after the file name, while the caption is what the fake printer looks
    // for to find the Cancel window.
    CHECK(printer.document == "C:\\macros\\Module1");
    CHECK(printer.started > 1);
    CHECK(printer.ended == printer.started);
    CHECK(printer.finished == 1);
    CHECK(printer.aborted == 0);

    MemoryPrinter cancelled;
    cancelled.cancelOnPage = 2;
    CHECK_FALSE(RunPrintJob(job, cancelled));
    CHECK(cancelled.aborted == 1);
    CHECK(cancelled.finished == 0);

    // A single page cancelled within the first second is abandoned all the same; an empty sheet prints its header.
    area.SetText(L"");
    MemoryPrinter empty;
    CHECK(RunPrintJob(job, empty));
    CHECK(empty.started == 1);
    CHECK(empty.finished == 1);
    MemoryPrinter late;
    // The callback runs only while this thread dispatches messages, so the job has to be still
    // handling them 200 ms after the timer is set, even with one page.
    SetTimer(nullptr, 0, 200, PressCancel);
    CHECK_FALSE(RunPrintJob(job, late));
    CHECK(late.aborted == 1);
    area.SetText(text.c_str());

    // The owner takes no input while the pages go out; a quit ends the job with the pages printed and is handed on.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    job.owner = owner;
    std::vector<bool> modal;
    job.modal = [&](bool on) { modal.push_back(on); };
    MemoryPrinter quitting;
    quitting.owner = owner;
    quitting.quitOnPage = 2;
    CHECK(RunPrintJob(job, quitting));
    CHECK_FALSE(quitting.ownerEnabledWhilePrinting);
    CHECK(IsWindowEnabled(owner));
    CHECK(quitting.started == 2);
    CHECK(quitting.ended == 2);
    CHECK(quitting.finished == 1);
    CHECK(modal == std::vector<bool>{true, false});
    MSG quit{};
    // Removing the quit also keeps it from ending the message loop of a later test.
    CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK(quit.wParam == 5);
    DestroyWindow(owner);
}
