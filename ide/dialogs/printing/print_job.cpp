// The print job: device context, document, pages, the cancel window and what may go wrong on the way.
#include "ide/dialogs/printing/print_job.h"

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/files/file_strings.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/resource_ids.h"
#include "korvane/automation.h"

#include <commdlg.h>

namespace kvb::ide::printing {

namespace {

/// Set by the cancel window, read by the abort procedure and between pages. One job runs at a time: the owner is
/// disabled while it does.
volatile bool g_cancelled = false;

/// Handles what is queued for the thread; false after a WM_QUIT, which is posted again for the caller's loop.
bool PumpIdeDialogMessages(HWND dialog)
{
    MSG message;
    for (int count = 0; count < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++count) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (dialog && IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

} // namespace

HDC ChosenPrinter::Open()
{
    if (!devNames_) {
        PRINTDLGW choice{};
        choice.lStructSize = sizeof choice;
        choice.Flags = PD_RETURNDEFAULT;
        const BOOL found = PrintDlgW(&choice);
        devNames_.Reset(choice.hDevNames);
        devMode_.Reset(choice.hDevMode);
        if (!found || !devNames_) {
            // What the common dialog left behind names some file it looked for, not the missing printer.
            SetLastError(ERROR_PRINTER_NOT_FOUND);
            return nullptr;
        }
    }
    HDC dc = nullptr;
    if (auto* names = static_cast<DEVNAMES*>(GlobalLock(devNames_.Get()))) {
        const wchar_t* base = reinterpret_cast<const wchar_t*>(names);
        auto* mode = devMode_ ? static_cast<DEVMODEW*>(GlobalLock(devMode_.Get())) : nullptr;
        dc = CreateDCW(base + names->wDriverOffset, base + names->wDeviceOffset, base + names->wOutputOffset, mode);
        if (mode) GlobalUnlock(devMode_.Get());
        GlobalUnlock(devNames_.Get());
    }
    return dc;
}

WString PrintDocumentName(const wchar_t* caption)
{
    WString name(caption);
    name.Truncate(name.Length() > 31 ? 31 : -1);
    if (name.Length() > 28) {
        name.Truncate(28);
        name.Append(L"...");
    }
    return name;
}

bool PrintPage(HDC dc, HWND codeArea, PaintRequest& request, const wchar_t* fileName, int page, int lineHeight)
{
    WString header;
    header.LoadResource(IDE_STR_PRINT_HEADER, L"<FILE> (page #<PAGE>)");
    wchar_t number[16];
    _itow(page, number, 10);
    header.Replace(L"<FILE>", fileName);
    header.Replace(L"<PAGE>", number);
    const HGDIOBJ oldFont = SelectObject(dc, request.font);
    TextOutW(dc, GetDeviceCaps(dc, LOGPIXELSX) * 3 / 4, lineHeight, header.Text(), header.Length());
    SelectObject(dc, oldFont);
    MoveToEx(dc, 0, 2 * lineHeight, nullptr);
    LineTo(dc, request.right, 2 * lineHeight);
    return SendMessageW(codeArea, view_message::kPaintInto, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(&request)) != 0;
}

WString CancelWindowCaption(const wchar_t* title, bool attached, const wchar_t* const states[3])
{
    constexpr int kLongest = 255;
    WString caption(title);
    caption.Truncate(caption.Length() > kLongest ? kLongest : -1);
    if (!attached) return caption;
    int last = -1;
    for (int at = caption.Find(L" - "); at >= 0; at = caption.Find(L" - ", at + 1)) last = at;
    if (last < 0) return caption;
    caption = caption.Mid(last + 3);
    for (int index = 0; index < 3; ++index) {
        const int state = states[index] && *states[index] ? caption.Find(states[index]) : -1;
        if (state >= 0) {
            caption.Truncate(state);
            caption.TrimRight();
            break;
        }
    }
    return caption;
}

bool RunPrintJob(PrintJob& job, PrintDevice& device)
{
    auto report = [&job](UINT id, DWORD error) {
        if (job.report) job.report(id, error);
    };
    HDC dc = device.Open();
    if (!dc) {
        report(IDE_STR_CANNOT_PRINT, GetLastError());
        return false;
    }
    g_cancelled = false;
    SetAbortProc(dc, AbortFunc);
    const WString documentName = PrintDocumentName(job.fileName.Text());
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = documentName.Text();
    if (device.BeginDocument(dc, info) < 0) {
        report(IDE_STR_CANNOT_START_PRINT, GetLastError());
        device.Close(dc);
        return false;
    }
    device.StartPage(dc);
    const DWORD start = GetTickCount();
    if (job.modal) job.modal(true);
    // The owner takes no input while pages go out: the user could otherwise edit or close the text being printed.
    if (job.owner) EnableWindow(job.owner, FALSE);
    HWND cancel = CreateDialogParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_PRINTING), job.owner,
                                     AbortDlgProc, reinterpret_cast<LPARAM>(&job));
    if (cancel) ShowWindow(cancel, SW_SHOW);

    LOGFONTW font = job.font;
    HDC screen = GetDC(nullptr);
    font.lfHeight = font.lfHeight * GetDeviceCaps(dc, LOGPIXELSY) / GetDeviceCaps(screen, LOGPIXELSY);
    font.lfWidth = font.lfWidth * GetDeviceCaps(dc, LOGPIXELSX) / GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    HFONT printerFont = CreateFontIndirectW(&font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    PaintRequest request;
    request.font = printerFont;
    request.top = lineHeight / 2 + 2 * lineHeight;
    request.right = GetDeviceCaps(dc, HORZRES);
    request.bottom = GetDeviceCaps(dc, VERTRES);
    request.print = true;
    request.color = GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER;

    bool failed = false, quit = false;
    for (int page = 1; PrintPage(dc, job.codeArea, request, job.fileName.Text(), page, lineHeight); ++page) {
        if (device.EndPage(dc) <= 0) {
            failed = true;
            break;
        }
        if (!PumpIdeDialogMessages(cancel)) {
            quit = true;
            break;
        }
        if (g_cancelled) break;
        device.StartPage(dc);
    }
    if (!failed && !quit && !g_cancelled) {
        // The cancel window stays up for a second at least, so that the user can still take the job back.
        while (GetTickCount() - start < 1000 && !g_cancelled && PumpIdeDialogMessages(cancel)) Sleep(10);
    }
    const bool abandoned = failed || g_cancelled;
    if (abandoned) {
        device.AbortDoc(dc);
    } else {
        if (!quit) device.EndPage(dc);
        device.EndDoc(dc);
    }
    if (job.owner) EnableWindow(job.owner, TRUE);
    if (cancel) DestroyWindow(cancel);
    if (job.modal) job.modal(false);
    DeleteObject(printerFont);
    device.Close(dc);
    return !abandoned;
}

void PrintModuleText(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet()) return;
    Sheet* sheet = frame.CurrentSheet();
    if (!sheet) return;
    PrintJob job;
    job.fileName = frame.GetSheetCaption(*sheet);
    job.codeArea = frame.CodePane().Window();
    job.owner = WindowRef(frame.Window()).GetActiveOwner();
    wchar_t title[256] = {};
    GetWindowTextW(frame.windows.window, title, 256);
    const WString states[3] = {frame.LoadString(IDE_STR_DESIGN), frame.LoadString(IDE_STR_RUN_STATE),
                               frame.LoadString(IDE_STR_BREAK_STATE)};
    const wchar_t* const stateTexts[3] = {states[0].Text(), states[1].Text(), states[2].Text()};
    job.caption = CancelWindowCaption(title, frame.CodeUnit() != nullptr, stateTexts);
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(frame.windows.window, WM_GETFONT, 0, 0)))
        GetObjectW(font, sizeof job.font, &job.font);
    job.report = [&frame, &job](UINT id, DWORD error) {
        WString text = frame.LoadString(static_cast<int>(id));
        text.Replace(L"<FILE>", job.fileName.Text());
        if (error == ERROR_PRINTER_NOT_FOUND) {
            // Said in the editor's own words: not every system has a text for it.
            text.Append(L"\r\n");
            text.Append(frame.LoadString(IDE_STR_NO_PRINTER));
            error = 0;
        }
        frame.ShowErrorReport(error, text.Text(), nullptr);
    };
    sheet->CommitEditedLine();
    sheet->ScanDeclarations();
    frame.ProcessPendingUpdates();
    job.modal = [&frame](bool modal) {
        if (modal)
            frame.BeginModal();
        else
            frame.EndModal();
    };
    ChosenPrinter printer(frame.printing.devNames, frame.printing.devMode);
    RunPrintJob(job, printer);
}

void PrintSetup(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet()) return;
    PRINTDLGW choice{};
    choice.lStructSize = sizeof choice;
    choice.Flags = PD_PRINTSETUP;
    choice.hwndOwner = WindowRef(frame.Window()).GetActiveOwner();
    // The dialog may free the handles it is given and answer new ones, chosen or not.
    choice.hDevNames = frame.printing.devNames.Detach();
    choice.hDevMode = frame.printing.devMode.Detach();
    frame.BeginModal();
    PrintDlgW(&choice);
    frame.EndModal();
    frame.printing.devNames.Reset(choice.hDevNames);
    frame.printing.devMode.Reset(choice.hDevMode);
}

} // namespace kvb::ide::printing

using namespace kvb::ide;

BOOL CALLBACK AbortFunc(HDC /*dc*/, int error) { return error == 0 && !printing::g_cancelled; }

INT_PTR CALLBACK AbortDlgProc(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        const auto& job = *reinterpret_cast<const printing::PrintJob*>(lParam);
        const int slash = job.fileName.FindLastChar(L'\\');
        SetDlgItemTextW(dialog, 100, slash < 0 ? job.fileName.Text() : job.fileName.Text() + slash + 1);
        SetWindowTextW(dialog, job.caption.Text());
        return FALSE;
    }
    case WM_COMMAND: printing::g_cancelled = true; return TRUE;
    default: return FALSE;
    }
}
