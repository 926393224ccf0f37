// Printing a module's text: one page after another with a header line, while a small window offers to cancel.
// The printer itself sits behind PrintDevice, so that the job can run without one.
#pragma once

#include "base/handles.h"
#include "base/platform.h"
#include "ide/editor/text/wstring.h"
#include "ide/editor/textarea/text_area.h"

#include <functional>

namespace kvb::ide {
class EditorFrame;
}

namespace kvb::ide::printing {

/// The printer a job talks to.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    /// The printer's device context; null when there is none.
    virtual HDC Open() = 0;
    virtual int BeginDocument(HDC dc, const DOCINFOW& info) { return ::StartDocW(dc, &info); }
    virtual int StartPage(HDC dc) { return ::StartPage(dc); }
    virtual int EndPage(HDC dc) { return ::EndPage(dc); }
    virtual int EndDoc(HDC dc) { return ::EndDoc(dc); }
    virtual int AbortDoc(HDC dc) { return ::AbortDoc(dc); }
    virtual void Close(HDC dc) { DeleteDC(dc); }
};

/// The printer chosen in Print Setup, kept as DEVNAMES and DEVMODE memory; without a choice yet, the system's
/// default printer, which then becomes the choice.
class ChosenPrinter final : public PrintDevice {
public:
    ChosenPrinter(GlobalMemory& devNames, GlobalMemory& devMode) : devNames_(devNames), devMode_(devMode) {}
    HDC Open() override;

private:
    GlobalMemory& devNames_;
    GlobalMemory& devMode_;
};

/// What a job prints and where it reports.
struct PrintJob {
    /// The code text area that lays out and draws the pages.
    HWND codeArea = nullptr;
    /// The sheet's caption: the spooled document's name and the header's.
    WString fileName;
    /// The screen font, scaled to the printer.
    LOGFONTW font{};
    /// Disabled while the job runs and the owner of the cancel window.
    HWND owner = nullptr;
    /// The cancel window's caption.
    WString caption;
    /// The failure message (a string id) and the system error code that goes with it.
    std::function<void(UINT stringId, DWORD error)> report;
    /// Told true when the pages start going out with the cancel window up, and false when the job is over.
    std::function<void(bool modal)> modal;
};

/// Prints every page; false when the job failed to start or was abandoned.
bool RunPrintJob(PrintJob& job, PrintDevice& device);

/// The spooled document's name: at most 31 characters, a longer caption cut to 28 and "...".
WString PrintDocumentName(const wchar_t* caption);
/// One page: the header "<file> (page #n)" and the rule under it, then the text from the request's first line.
/// Answers whether lines remain.
bool PrintPage(HDC dc, HWND codeArea, PaintRequest& request, const wchar_t* fileName, int page, int lineHeight);

/// The cancel window's caption from the frame's title: for a frame with a code unit the part after the last
/// " - ", without the run state that follows it.
WString CancelWindowCaption(const wchar_t* title, bool attached, const wchar_t* const states[3]);

/// The Print command of a frame.
void PrintModuleText(EditorFrame& frame);
/// The Print Setup command: the common print dialog, whose choice the frame keeps.
void PrintSetup(EditorFrame& frame);

} // namespace kvb::ide::printing

extern "C" {
BOOL CALLBACK AbortFunc(HDC dc, int error);
INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
