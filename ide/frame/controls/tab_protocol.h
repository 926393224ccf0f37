// The messages of the pane tab bar ("KorvaneTabbar.9") and of the sheet tabs ("KorvaneSheetTabs.9").
#pragma once

#include "base/platform.h"
#include "ide/frame/commands/command_ids.h"

namespace kvb::ide {

enum PaneTabMessage : UINT {
    PTM_GETTABHEIGHT = WM_USER, ///< the bar is this plus 4 high
    PTM_MEASURE = WM_USER + 1,  ///< after a font change
};

enum SheetTabsMessage : UINT {
    STM_GETCELLWIDTH = WM_USER,   ///< the column is this wide
    STM_UPDATECELL = WM_USER + 1, ///< wParam: SheetCellUpdate bits, lParam: 1-based position
    STM_SETTOOLTIP = WM_USER + 2, ///< wParam: the tooltip window; cell 1 gets a tool
    STM_MEASURE = WM_USER + 3,    ///< after a font change
};

/// wParam bits of STM_UPDATECELL.
enum SheetCellUpdate : WPARAM {
    kSheetCellErase = 0x1, ///< repaint with erasing; with kSheetCellTool: remove the tool
    kSheetCellTool = 0x2,  ///< add the cell's tooltip tool, or remove it with kSheetCellErase
};

/// Ids of the debug panes, in the order of their tabs.
constexpr int kFirstPaneId = 102;
constexpr int kPaneCount = 4;

/// The command that brings a pane to the front: Immediate, Watch, Stack and Loaded follow each other as the panes do.
constexpr int PaneCommand(int paneId) { return CommandIdValue(CommandId::Immediate) + paneId - kFirstPaneId; }
/// The command that makes the sheet at a 1-based position current.
constexpr int SheetCommand(int position) { return CommandIdValue(CommandId::Sheet1) + position - 1; }

} // namespace kvb::ide
