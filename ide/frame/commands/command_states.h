// When a command is enabled or checked. The frame gathers what it knows about its code unit, its panes and its sheet
// into the records below; the rules themselves need no window and are tested alone.
#pragma once

#include "base/function_ref.h"

namespace kvb::ide {

/// The code unit's run state as the command rules see it (each false without a code unit unless said otherwise).
struct RunState {
    bool macroLoaded = false; ///< the current sheet holds a loaded or started macro
    bool stopped = false;     ///< execution is stopped at a statement
    bool designMode = false;
    bool eventMode = false;
    bool eventModeLoaded = false;
    bool active = false;       ///< a macro is active
    bool idle = true;          ///< the code unit is idle (true without one)
    bool starStarName = false; ///< the current sheet's macro name starts with "**"
    bool runModules = false;   ///< the frame's RunModules setting
    bool sheetIsMacro = true;  ///< the current sheet's module kind is 0
};

/// The run-control values derived from a run state.
struct RunControl {
    bool run = false, step = false, stepTo = false, pause = false, end = false;
    bool executing = false; ///< active, or loaded event mode and not stopped
    bool idle = false;      ///< idle and not in loaded event mode
};
RunControl ComputeRunControl(const RunState& state);

/// The pane and sheet facts that the edit commands depend on.
struct FocusState {
    int focusedPane = 106; ///< 102-106 panes and code pane, 109/110 the lists
    bool hasText = false;  ///< the focused child's text is not empty
    bool readOnly = false; ///< the focused child is read-only
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;      ///< the focused child is the code pane and the sheet can redo
    bool projectSheet = false; ///< the current sheet is the project's first sheet in project mode
    bool clipboardHasText = false;
};

/// Everything else the rules read.
struct FrameState {
    bool remote = false;
    bool frameReadOnly = false; ///< remote mode or the frame's read-only flag
    unsigned style = 0;         ///< the frame's low 16 style bits
    bool sheetModified = false;
    int sheetModuleKind = 0;
};

/// Calls `enable` (id, on) for every command whose state the rules decide, in id order; the other commands keep
/// their state.
void ComputeEnabledCommands(const RunControl& run, const RunState& state, const FocusState& focus,
                            const FrameState& frame, FunctionRef<void(int, bool)> enable);

/// What the checked states read.
struct CheckState {
    bool tabAsSpaces = false;
    int focusedPane = 106;
    int frontPane = 102; ///< the pane in front of the pane strip, 102-105
    unsigned style = 0;
    int tabWidth = 4;
    int dialogMode = 0; ///< 0 no lists, 1 procedure list, 2 both
    bool designMode = false;
    int currentSheet = 0; ///< 1-based position of the current sheet
};
bool IsCommandCheckedFor(int id, const CheckState& state);

} // namespace kvb::ide
