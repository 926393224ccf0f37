// What the frame answers its sheets (SheetHost) and its tab controls (ControlHost) from its own state; the answers
// that belong to the debugger, the files and the names are defined in their folders.
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/window/editor_frame.h"

namespace kvb::ide {

void EditorFrame::OnSheetUnlinked(Sheet& sheet)
{
    UnlinkSheet(&sheet);
    if (symbols.contextSheet == &sheet)
        symbols.contextSheet = nullptr, symbols.sheetSource = symbols.sheetEngine = nullptr;
    if (sheets.current == &sheet) sheets.current = nullptr;
}

COLORREF EditorFrame::Color(int slot) const { return slot >= 0 && slot < kColorSlots ? look.colors[slot] : 0; }

const IdentTable* EditorFrame::KeywordTable(int index) const
{
    return index >= 0 && index < kKeywordTableCount ? symbols.keywordTables[index] : nullptr;
}

void EditorFrame::ShowMessage(UINT stringId) { ShowMessageBoxResource(static_cast<int>(stringId), 0, nullptr); }

// ---- The tab controls ----

int FrameControlHost::CountPanes()
{
    // The panes whose commands are available take part: all four, the first three, or the Immediate pane alone.
    if (frame_.IsCommandEnabled(CommandIdValue(CommandId::Loaded))) return 4;
    if (frame_.IsCommandEnabled(CommandIdValue(CommandId::Watch))) return 3;
    return 1;
}

int FrameControlHost::PaneIdAt(int position)
{
    // Only the panes that take part count: a pane that has become unavailable may still lie in front of the others.
    const int lastTaking = IDE_CHILD_IMMEDIATE + CountPanes() - 1;
    const HWND code = frame_.windows.codePane;
    int seen = 0;
    for (HWND window = code ? GetWindow(code, GW_HWNDNEXT) : nullptr; window; window = GetWindow(window, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(window);
        if (id < IDE_CHILD_IMMEDIATE || id > lastTaking) continue;
        if (seen++ == position) return id;
    }
    return IDE_CHILD_IMMEDIATE;
}

int FrameControlHost::CountSheets() { return frame_.SheetCount(); }

int FrameControlHost::CurrentSheetIndex() { return frame_.CurrentSheetIndex(); }

WString FrameControlHost::SheetCaptionAt(int position)
{
    Sheet* sheet = frame_.SheetAt(position);
    return sheet ? frame_.GetSheetCaption(*sheet) : WString();
}

LRESULT FrameControlHost::RunCommand(int commandId, bool askHost) { return frame_.RunCommand(commandId, askHost); }

void FrameControlHost::ShowCommandMessage(int commandId, bool beep) { frame_.ShowCommandMessage(commandId, beep); }

COLORREF FrameControlHost::BackgroundColor() { return frame_.GetBackgroundColor(); }

COLORREF FrameControlHost::TextColor() { return frame_.GetTextColor(); }

HBRUSH FrameControlHost::CreateBackgroundBrush() { return CreateSolidBrush(frame_.GetBackgroundColor()); }

HFONT FrameControlHost::UiFont() { return frame_.look.uiFont; }

HFONT FrameControlHost::UiBoldFont() { return frame_.look.uiBoldFont; }

} // namespace kvb::ide
