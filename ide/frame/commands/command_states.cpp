// The enabled and checked rules of the command table.
#include <windows.h>

#include "ide/frame/commands/command_states.h"

#include "ide/frame/commands/command_ids.h"

namespace kvb::ide {
namespace {

constexpr unsigned kStyleToolbar = 0x0001, kStyleStatusBar = 0x0002, kStyleFileCommands = 0x0004,
                   kStyleEditButtons = 0x0008, kStyleSplit = 0x0010, kStyleSheetTabs = 0x0020,
                   kStyleProjectMode = 0x1000;
constexpr int kCodePane = 106, kImmediatePane = 102, kWatchPane = 103;

} // namespace

RunControl ComputeRunControl(const RunState& s)
{
    RunControl r;
    r.executing = s.active || (s.eventModeLoaded && !s.stopped);
    r.idle = s.idle && !s.eventModeLoaded;
    if (s.eventMode) {
        r.run = r.step = !s.macroLoaded || s.stopped;
        r.stepTo = s.macroLoaded && s.stopped;
        r.pause = s.eventModeLoaded && !s.stopped;
        r.end = s.macroLoaded;
    } else if (s.starStarName) {
        r.run = !s.macroLoaded || s.stopped;
        r.step = r.stepTo = s.macroLoaded && s.stopped;
        r.pause = r.executing;
        r.end = s.macroLoaded;
    } else {
        r.run = r.step = r.stepTo = r.idle || s.stopped;
        if (r.idle && !s.runModules && !s.sheetIsMacro) r.run = r.step = r.stepTo = false;
        r.pause = r.executing || !s.designMode;
        r.end = !r.idle;
    }
    return r;
}

void ComputeEnabledCommands(const RunControl& run, const RunState& state, const FocusState& focus,
                            const FrameState& frame, FunctionRef<void(int, bool)> enable)
{
    const int pane = focus.focusedPane == 109 || focus.focusedPane == 110 ? kCodePane : focus.focusedPane;
    const bool ms = state.macroLoaded, st = state.stopped, ex = run.executing;
    bool ct = pane == kCodePane && focus.hasText;
    bool ev = pane == kCodePane || pane == kImmediatePane || pane == kWatchPane;
    bool cp = (pane == kCodePane && (!ex || !ms)) || pane == kImmediatePane || pane == kWatchPane;
    const bool ps = focus.projectSheet;
    if (ps) {
        if (ct) ev = false;
        ct = cp = false;
    }
    const bool ro = focus.readOnly, wr = ro || ps, fr = frame.frameReadOnly, sl = focus.hasSelection;
    const bool fo = !ro || (frame.style & kStyleSheetTabs) || (frame.style & kStyleProjectMode);
    const unsigned style = frame.style;
    using C = CommandId;
    auto set = [&](C id, bool on) { enable(static_cast<int>(id), on); };

    for (C id : {C::New, C::CodeModule, C::ObjectModule, C::ClassModule}) set(id, fo && !fr);
    set(C::Open, fo);
    set(C::Save, !fr && frame.sheetModified);
    set(C::SaveAs, !fr);
    set(C::SaveAll, !fr);
    set(C::Undo, !wr && focus.canUndo);
    set(C::Redo, !wr && focus.canRedo);
    set(C::Cut, !wr && sl);
    set(C::Copy, !ps);
    set(C::Paste, !wr && focus.clipboardHasText);
    set(C::Delete, !wr && sl);
    set(C::CutLine, !wr);
    set(C::SelectAll, focus.hasText);
    set(C::Indent, !ro && ct && sl);
    set(C::Outdent, !ro && ct && sl);
    set(C::Find, ct);
    set(C::Replace, !ro && ct);
    set(C::Again, ct);
    set(C::CompleteWord, !wr && cp);
    set(C::ParameterInfo, cp);
    set(C::UserDialog, !wr && pane == kCodePane);
    set(C::References, !frame.remote);
    set(C::Properties, !ro && frame.sheetModuleKind != 0);
    set(C::Immediate, ms || (style & kStyleSplit));
    set(C::Watch, ms);
    set(C::Stack, ms);
    set(C::Loaded, ms && (style & kStyleFileCommands) && !(style & kStyleProjectMode));
    set(C::EditButtons, style & kStyleToolbar);
    set(C::Run, run.run);
    set(C::Pause, run.pause);
    set(C::End, run.end);
    set(C::StepInto, run.step);
    set(C::StepOver, run.step);
    set(C::StepOut, run.run && st);
    set(C::StepToCursor, ct && run.stepTo);
    set(C::QuickWatch, ct && (!ex || !ms));
    set(C::AddWatch, ct && st);
    set(C::Browse, !frame.remote && ev && (!ex || !ms));
    set(C::SetNext, ct && run.run && st);
    set(C::ShowNext, st);
    set(C::TopicSearch, ev);
}

bool IsCommandCheckedFor(int id, const CheckState& s)
{
    using C = CommandId;
    switch (static_cast<C>(id)) {
    case C::TabAsSpaces: return s.tabAsSpaces;
    case C::MacroPane: return s.focusedPane == kCodePane;
    case C::Immediate: return s.frontPane == 102;
    case C::Watch: return s.frontPane == 103;
    case C::Stack: return s.frontPane == 104;
    case C::Loaded: return s.frontPane == 105;
    case C::Toolbar: return s.style & kStyleToolbar;
    case C::StatusBar: return s.style & kStyleStatusBar;
    case C::EditButtons: return s.style & kStyleEditButtons;
    case C::AlwaysSplit: return s.style & kStyleSplit;
    case C::DesignMode: return s.designMode;
    case C::Project: return s.focusedPane == 111;
    case C::ViewProperties: return s.focusedPane == 112;
    default: break;
    }
    if (id >= static_cast<int>(C::TabWidth1) && id <= static_cast<int>(C::TabWidth8))
        return s.tabWidth == id - static_cast<int>(C::TabWidth1) + 1;
    if (id >= static_cast<int>(C::ListsNeither) && id <= static_cast<int>(C::ListsBoth))
        return s.dialogMode == id - static_cast<int>(C::ListsNeither);
    if (id >= static_cast<int>(C::Sheet1) && id <= static_cast<int>(C::Sheet9))
        return s.currentSheet == id - static_cast<int>(C::Sheet1) + 1;
    return false;
}

} // namespace kvb::ide
