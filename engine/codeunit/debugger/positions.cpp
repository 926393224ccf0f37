// Where a run stands and where it is to stop: frame lines, breakpoints and the run-to target.
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/project.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

namespace kvb {

namespace {

std::vector<KV_Project*> AllProjects(KV_CodeImp& code)
{
    std::vector<KV_Project*> projects = code.Projects();
    projects.push_back(&code.DefaultProject());
    return projects;
}

} // namespace

void KV_CodeImp::WriteFrameLocation(TextBuffer& out, const KV_UserBlockHelp& frame, bool withCaption)
{
    // The location is written in the language of the frame's macro, and the engine's own is put
    // back afterwards.
    const Dialect outer = language_;
    const ScopeExit restore([&] { SetLanguage(outer); });
    SetLanguage(frame.Procedure().Macro().Language());
    frame.Procedure().WriteLocation(out, frame.CurrentIndex(), withCaption);
}

OwnedWString KV_CodeImp::CallersLine(int depth)
{
    TextBuffer line;
    // A depth too far below zero means the current frame: with a stack depth of 3, -4 becomes 0
    // and -3 is passed on. Without a frame the text is empty.
    if (const KV_UserBlockHelp* frame = FrameAt(depth < -stackdepth_ ? 0 : depth))
        WriteFrameLocation(line, *frame, false);
    return line.ToOwnedWString();
}

int KV_CodeImp::GetCurrentLineNum() const { return frame_ ? frame_->GetCurrentLine() : 0; }

void KV_CodeImp::SetNextLine(int line)
{
    // The request is dropped silently without a frame, or while any of these states forbids a
    // jump.
    if (frame_ && !exec_.IsLoopActive() && !IsInNestedCall() && !IsInterruptedStepOnTop()) frame_->JumpToLine(line);
}

BreakState KV_CodeImp::ToggleBreak(std::wstring_view macroName, int line, BreakRequest request)
{
    KV_Project* project = SelectedProject();
    if (!project || line < 0 || (macroName.empty() && line != 0)) return BreakState::Impossible;
    if (macroName.empty()) {
        project->ClearBreakpoints();
        return BreakState::Cleared;
    }
    // The run-to target is a breakpoint that the user does not see, and must not be mistaken for theirs.
    if (line == steptoline_ && !exec_.IsRunning()) ClearStepTo();
    const BreakState state = project->SetBreakpoint(macroName, line, request);
    // Register code that runs meanwhile looks at the procedure's breakpoints only when it next meets the poll.
    if (state == BreakState::Set && exec_.IsRunning()) {
        // The exchange succeeds only from the resting value, so another pending request is not
        // overwritten. It needs a copy, since a failed exchange writes into it.
        PollFlag resting = restingPollFlag_;
        pollpending_.compare_exchange_strong(resting, PollFlag::BreakSet);
    }
    return state;
}

void KV_CodeImp::ClearAllBreaks()
{
    for (KV_Project* project : AllProjects(*this)) project->ClearBreakpoints();
}

void KV_CodeImp::SetStepTo(std::wstring_view macroName, int line)
{
    ClearStepTo();
    const KV_Project* project = SelectedProject();
    // A breakpoint already there stops the run anyway. Taking it as the target would make
    // ClearStepTo delete it later.
    if (!project || project->HasBreakpoint(macroName, line)) return;
    steptomacroname_ = project->GetNamePrefix().append(macroName);
    // The target is kept even if the macro is not found, so that ApplyStepTo can place it when
    // given that macro.
    steptoline_ = line;
    if (KV_Macro* macro = project->FindMacro(macroName)) ApplyStepTo(*macro);
}

void KV_CodeImp::ClearStepTo()
{
    if (steptoline_ == 0) return;
    // The selected project may have changed since the target was set, so all are searched.
    for (const KV_Project* project : AllProjects(*this)) {
        for (KV_Macro* macro : project->Macros()) {
            if (EqualsNoCase(macro->GetQualifiedName(), steptomacroname_))
                macro->SetBreakpoint(steptoline_, BreakRequest::Clear);
        }
    }
    steptomacroname_.clear();
    steptoline_ = 0;
}

void KV_CodeImp::ApplyStepTo(KV_Macro& macro)
{
    if (steptoline_ == 0 || !EqualsNoCase(macro.GetQualifiedName(), steptomacroname_)) return;
    // A target on a line that cannot hold a breakpoint is forgotten.
    if (macro.SetBreakpoint(steptoline_, BreakRequest::Set) != BreakState::Set) ClearStepTo();
}

} // namespace kvb
