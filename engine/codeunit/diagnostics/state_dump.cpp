// The sections of a report that tell the interpreter's state.
#include "engine/codeunit/diagnostics/state_dump.h"

#include "base/fault_guard.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/dump_writer.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/types/type.h"
#include "engine/runtime/calls/extcall.h"

namespace kvb {

namespace {

constexpr std::wstring_view kNone = L"(none)";

/// A setting that nobody has made shows as -1.
template <class Setting>
int NumberOrUnset(const std::optional<Setting>& setting)
{
    return setting ? static_cast<int>(*setting) : -1;
}

void DumpExecutionState(KV_CodeImp& code, DumpWriter& section)
{
    const KV_Extcall* call = code.ExtcallChain();
    const KV_UserBlockHelp* frame = code.CurrentFrame();
    if (!call && !frame) return section.Field(L"name", kNone);
    for (int level = 1;; ++level, frame = frame->Previous()) {
        for (; call && call->GetFrame() == frame; call = call->GetPrevious()) {
            DumpWriter entryPoint(section, L"EntryPoint");
            entryPoint.Field(L"name", level);
            call->Dump(entryPoint);
        }
        if (!frame) return;
        DumpWriter caller(section, L"Caller");
        caller.Field(L"name", level);
        frame->DumpGuarded(caller);
    }
}

void DumpValueStack(KV_CodeImp& code, DumpWriter& section)
{
    if (code.Values().Count() == 0) section.Field(L"name", kNone);
    for (size_t depth = 0; depth < code.Values().Count(); ++depth) {
        DumpWriter entry(section, L"Depth");
        entry.Field(L"name", depth);
        code.Values().FromTop(depth).Dump(entry);
    }
}

void DumpRunStack(KV_CodeImp& code, DumpWriter& section)
{
    RunStack& stack = code.GetRunStack();
    if (stack.IsEmpty()) section.Field(L"name", kNone);
    for (size_t depth = 0; depth < stack.Count(); ++depth) {
        const RunEntry item = stack.At(stack.Count() - 1 - depth);
        DumpWriter entry(section, L"Depth");
        entry.Field(L"name", depth);
        item.object->WriteSource(entry.Field(L"obj"));
        entry.Field(L"stage", item.stage);
    }
}

void DumpProjects(KV_CodeImp& code, DumpWriter& section)
{
    code.DefaultProject().DumpGuarded(section);
    for (const KV_Project* project : code.Projects()) project->DumpGuarded(section);
}

void DumpTypes(KV_CodeImp& code, DumpWriter& section)
{
    for (const KV_Type* type : code.Types().All()) {
        if (!type) continue;
        DumpWriter entry(section, L"Type");
        type->WriteInfo(entry);
    }
}

void DumpFeatures(const Features& features, size_t crashLimit, Dialect language, DumpWriter& writer)
{
    writer.Field(L"browsemodules_", NumberOrUnset(features.browsemodules_));
    writer.Field(L"dlgvalueislistindex_", NumberOrUnset(features.dlgvalueislistindex_));
    writer.Field(L"hideinterfaces_", NumberOrUnset(features.hideinterfaces_));
    writer.Field(L"extensioninconst_", features.extensioninconst_);
    writer.Field(L"earlybindingoptimized_", features.earlybindingoptimized_);
    writer.Field(L"coroutinesamethread_", features.coroutinesamethread_);
    writer.Field(L"crashdump_", features.crashdump_);
    writer.Field(L"valuestack_.crashlimit_", crashLimit);
    writer.Field(L"applanguage_", features.applanguage_);
    writer.Field(L"defaultlanguage_", features.defaultlanguage_);
    writer.Field(L"language_", language);
    writer.Field(L"extensioncache_", features.extensioncache_);
    writer.Field(L"resolveglobalsfirst_", NumberOrUnset(features.resolveglobalsfirst_));
    writer.Field(L"storeunicode_", NumberOrUnset(features.storeunicode_));
    writer.Field(L"strlocalized_", NumberOrUnset(features.strlocalized_));
    writer.Field(L"ignorebadreferror_", features.ignorebadreferror_);
}

} // namespace

void KV_CodeImp::DumpMacroobjectStack(DumpWriter& writer) const
{
    const size_t count = outerMacroobjects_.size();
    if (count == 0) writer.Field(L"name", kNone);
    for (size_t depth = 0; depth < count; ++depth) {
        DumpWriter entry(writer, L"Depth");
        entry.Field(L"name", depth);
        entry.AddressField(L"macroobject", depth == 0 ? macroobject_ : outerMacroobjects_[count - depth]);
    }
}

void KV_CodeImp::Dump(DumpWriter& writer) const
{
    writer.Field(L"name", Caption());
    writer.Field(L"deferredcommand_", deferredcommand_.value_or(RunCommand{}));
    writer.Field(L"pendingcommand_", pendingcommand_);
    writer.Field(L"pendingcommandarg_", pendingcommandarg_);
    writer.Field(L"pendingmacro_").AppendObjectName(pendingmacro_, kNone.data());
    writer.Field(L"pendingmacroarg_", pendingmacroarg_);
    writer.Field(L"pendingnotify_", pendingnotify_);
    writer.Field(L"parsedepth_", parsedepth_);
    writer.Field(L"macrorunthisnumber_", macrorunthisnumber_);
    writer.Field(L"macrorunthiscode_", macrorunthiscode_);
    writer.Field(L"freezecount_", settings_.freezecount_);
    writer.Field(L"pollpending_", pollpending_.load());
    writer.Field(L"dwTime_", 0);
    writer.Field(L"lTime_", lTime_);
    if (evaluation_) evaluation_->Dump(writer);
    writer.Field(L"erroroutputopen_", erroroutputopen_);
    report_.Dump(writer);
    ErrorScope::Dump(writer, error_, errorScope_);
    exec_.Dump(writer);
    writer.Field(L"execblockedcount_", execblockedcount_);
    writer.Field(L"executedepth_", executedepth_);
    writer.Field(L"pending_", pending_.Bits());
    writer.Field(L"initializeorterminatedepth_", initializeorterminatedepth_);
    writer.Field(L"stackdepth_", stackdepth_);
    writer.Field(L"helpfile_", helpfile_);
    writer.Field(L"steptomacroname_", steptomacroname_);
    writer.Field(L"steptoline_", steptoline_);
    DumpFeatures(features_, valuestack_.CrashLimit(), language_, writer);
    writer.Field(L"syntaxcheck_", settings_.syntaxcheck_);
    writer.Field(L"userextension_", settings_.userextension_);
    writer.Field(L"trace_", trace_.trace_);
    writer.Field(L"tracedepth_", trace_.tracedepth_);
    writer.Field(L"keywords_", settings_.keywords_);
    writer.Field(L"usemacrositebreaks_", settings_.usemacrositebreaks_);
    writer.Field(L"synchronized_", IsSynchronized());
    types_.DumpCounters(writer);
    writer.Field(L"notificationmacro_").AppendObjectName(notificationmacro_, kNone.data());
    writer.Field(L"notificationproject_").AppendObjectName(notificationproject_, kNone.data());
    writer.AddressField(L"newmacroobject_", newmacroobject_);
    writer.AddressField(L"macroobject_", macroobject_);
    writer.AddressField(L"prevcodeimp_", prevcodeimp_);
    writer.AddressField(L"nextcodeimp_", nextcodeimp_);
    owner_.Dump(writer);
    thread_->Dump(writer);
}

void DumpInterpreterState(KV_CodeImp& code, TextBuffer& out)
{
    struct Section {
        const wchar_t* name;
        void (*dump)(KV_CodeImp&, DumpWriter&);
    };
    static constexpr Section kSections[] = {
        {L"ExecutionState", DumpExecutionState},
        {L"ValueStack", DumpValueStack},
        {L"MacroObjectStack", [](KV_CodeImp& code, DumpWriter& section) { code.DumpMacroobjectStack(section); }},
        {L"ExecStack", DumpRunStack},
        {L"CodeImp", [](KV_CodeImp& code, DumpWriter& section) { code.Dump(section); }},
        {L"Parse", [](KV_CodeImp& code, DumpWriter& section) { code.Parser().Dump(section); }},
        {L"Projects", DumpProjects},
        {L"Types", DumpTypes},
    };
    for (const Section& section : kSections) {
        DumpWriter writer(out.Append(L"\r\n"), section.name);
        RunSwallowingFaults([&] { section.dump(code, writer); });
    }
}

} // namespace kvb
