// The text commands by which a debugger drives a code unit, and their replies.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/folder_listing.h"
#include "engine/codeunit/debugger/replies.h"
#include "engine/codeunit/name_selection.h"
#include "engine/core/system_helpers.h"

#include <algorithm>

namespace kvb {

/// A quoted module name and up to two numbers, which may stand before or after it.
struct MacroLineArgs {
    explicit MacroLineArgs(std::wstring_view text)
    {
        OwnedWString numbers(text);
        if (const size_t quote = text.find(L'"'); quote != text.npos) {
            std::wstring_view after = text.substr(quote);
            name = TakeQuotedWord(after);
            numbers = Concat(text.substr(0, quote), L" ", after);
        }
        std::wstring_view rest = SkipBlanks(numbers);
        if (!rest.empty()) first = ToInt(TakeQuotedWord(rest));
        if (!rest.empty()) second = ToInt(rest);
    }

    std::wstring_view name;
    int first = -1;
    int second = -1;
};

namespace {

/// An expression after an optional "{depth}" or "{depth,dialect}".
struct FrameArgs {
    explicit FrameArgs(std::wstring_view text) : expression(text)
    {
        const size_t close = text.find(L'}');
        if (!text.starts_with(L'{') || close == text.npos || StartsWithNoCase(text, KV_CodeImp::kHoverPrefix)) return;
        depth = ToInt(text.substr(1));
        if (const size_t comma = text.find(L','); comma < close) {
            const int number = ToInt(text.substr(comma + 1));
            if (number >= 0 && number <= ToNumber(Dialect::Net)) dialect = static_cast<Dialect>(number);
        }
        expression = SkipBlanks(text.substr(close + 1));
    }

    std::wstring_view expression;
    int depth = 0;
    std::optional<Dialect> dialect;
};

/// The first "=" outside strings and parentheses.
size_t FindAssignmentSign(std::wstring_view text)
{
    bool inString = false;
    int nesting = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L'"') inString = !inString;
        if (inString) continue;
        nesting += (text[at] == L'(') - (text[at] == L')');
        if (text[at] == L'=' && nesting == 0) return at;
    }
    return text.npos;
}

} // namespace

/// One command with its arguments.
class DebugCommands {
public:
    DebugCommands(KV_Code& unit, std::wstring_view arguments, int32_t id)
        : unit_(unit), code_(unit.Imp()), arguments_(arguments), id_(id)
    {
    }

    void Run(std::wstring_view word)
    {
        struct Row {
            std::wstring_view word;
            void (DebugCommands::*run)();
            bool namesModule;
        };
        static constexpr Row kTable[] = {
            {L"break", &DebugCommands::Break, true},
            {L"clearall", &DebugCommands::ClearAll, false},
            {L"end", &DebugCommands::End, true},
            {L"into", &DebugCommands::Into, true},
            {L"jump", &DebugCommands::Jump, true},
            {L"out", &DebugCommands::Out, true},
            {L"over", &DebugCommands::Over, true},
            {L"pause", &DebugCommands::Pause, false},
            {L"run", &DebugCommands::RunOn, true},
            {L"to", &DebugCommands::RunTo, true},
            {L"?attach", &DebugCommands::Attach, false},
            {L"?breaks", &DebugCommands::Breaks, false},
            {L"?call", &DebugCommands::Call, false},
            {L"?get", &DebugCommands::Get, false},
            {L"?geth", &DebugCommands::GetForHover, false},
            {L"?getq", &DebugCommands::GetQuick, false},
            {L"?let", &DebugCommands::Let, false},
            {L"?loaded", &DebugCommands::Loaded, false},
            {L"?opendialog", &DebugCommands::OpenDialog, false},
            {L"?prototypes", &DebugCommands::Prototypes, false},
            {L"?read", &DebugCommands::Read, true},
            {L"?stack", &DebugCommands::Stack, false},
            {L"?state", &DebugCommands::State, true},
            {L"?watch", &DebugCommands::Watch, false},
        };
        const Row* row = std::ranges::find_if(kTable, [&](const Row& row) { return EqualsNoCase(row.word, word); });
        if (row == std::end(kTable)) return;

        std::optional<NameSelection> selection;
        if (row->namesModule) {
            if (!selection.emplace(code_, parsed_.name).Get()) return;
            module_ = selection->MacroName();
        }
        (this->*row->run)();
        if (!reply_.IsEmpty()) code_.HostNotifyAction(reply_.View(), id_);
    }

private:
    using TargetStart = KV_Code::TargetStart;

    /// A reply begins by repeating the arguments.
    TextBuffer& BeginReply(std::wstring_view word)
    {
        return reply_.Append(word).Append(L" ").Append(arguments_).Append(kLineEnd);
    }

    // Running

    /// Resumes the paused run, or starts the module.
    TargetStart PrepareRun(bool stepInto)
    {
        if (code_.Exec().IsInStep()) return TargetStart::Failed;
        code_.ClearStepTo();
        const bool paused = code_.Status() == RunStatus::Paused;
        const bool known = code_.macrocommandtry(MacroCommand::KV_MACROSTATUS, module_) != MacroResult::NotFound;
        if (!known && (!paused || unit_.ServesEvents(module_))) return unit_.StartTarget(module_, stepInto);
        const bool resumed = paused && code_.CodeImpCommand(RunCommand::Resume) == RunStatus::Running;
        return resumed ? TargetStart::Ready : TargetStart::Failed;
    }

    /// Prepares the run. When the user has asked for a pause meanwhile, steps to the first statement instead.
    bool ReadyToRun()
    {
        const TargetStart start = PrepareRun(false);
        if (start == TargetStart::StepInto) unit_.StepAndPause(kRunOneStatement);
        return start == TargetStart::Ready;
    }

    void Into()
    {
        if (PrepareRun(true) != TargetStart::Failed) unit_.StepAndPause(kRunOneStatement);
    }

    void Over()
    {
        if (ReadyToRun()) unit_.StepAndPause(code_.StackDepth() + 1);
    }

    void Out()
    {
        if (PrepareRun(false) != TargetStart::Failed) unit_.StepAndPause(code_.StackDepth());
    }

    void RunOn()
    {
        if (ReadyToRun()) code_.CodeImpCommand(RunCommand::Run, kRunToEnd);
    }

    void RunTo()
    {
        if (!ReadyToRun()) return;
        if (parsed_.first <= 0) return void(code_.CodeImpCommand(RunCommand::Stop));
        code_.SetStepTo(module_, parsed_.first);
        code_.CodeImpCommand(RunCommand::Run, kRunToEnd);
    }

    void Jump()
    {
        if (parsed_.second >= 0) code_.CodeImpCommand(RunCommand::UnwindTo, parsed_.second);
        if (parsed_.first > 0) code_.SetNextLine(parsed_.first);
    }

    void Pause() { unit_.RequestPause(); }
    void End() { unit_.EndTarget(module_); }

    // Breakpoints. Their replies concern every attached debugger, so they answer no command in particular.

    void Break()
    {
        const auto request = static_cast<BreakRequest>(std::clamp(parsed_.second, -1, 1));
        const BreakState state = code_.ToggleBreak(module_, parsed_.first, request);
        WriteReplyField(BeginReply(L"!break"), L"LineNum", parsed_.first);
        WriteReplyField(reply_, L"OnOff", ToNumber(state));
        id_ = KV_CodeImp::kUnsolicited;
    }

    void ClearAll()
    {
        code_.ClearAllBreaks();
        reply_.Append(L"!breaks");
        id_ = KV_CodeImp::kUnsolicited;
    }

    void Breaks()
    {
        BeginReply(L"!breaks");
        if (parsed_.name.empty()) {
            for (const KV_Project* project : code_.Projects()) project->BreakpointsText(reply_, {});
        } else if (const NameSelection selection(code_, parsed_.name); selection.Get()) {
            selection.Get()->BreakpointsText(reply_, selection.MacroName());
        }
    }

    // Values

    void Get() { ReplyWithValue(L"!get", false); }
    void GetQuick() { ReplyWithValue(L"!getq", false); }
    void GetForHover() { ReplyWithValue(L"!geth", true); }

    void ReplyWithValue(std::wstring_view word, bool hover)
    {
        const FrameArgs frame(arguments_);
        std::wstring_view expression = frame.expression;
        if (StartsWithNoCase(expression, KV_CodeImp::kHoverPrefix)) {
            expression.remove_prefix(KV_CodeImp::kHoverPrefix.size());
            hover = true;
        }
        if (!hover) code_.ResetErrorReport();
        const OwnedWString text = Concat(hover ? KV_CodeImp::kHoverPrefix : L"", expression);
        const std::optional<OwnedWString> value = code_.Evaluate(text, frame.depth, std::nullopt, frame.dialect);

        WriteReplyField(BeginReply(word), L"Expr", frame.expression);
        if (!value && !hover && code_.ErrorReport().HasError()) return WriteErrorFields(code_, reply_);
        WriteReplyField(reply_, L"Value", EscapeReplyValue(value.value_or(L"")));
    }

    void Call()
    {
        const FrameArgs frame(arguments_);
        Execute(frame, Concat(L"call ", frame.expression), std::nullopt);
    }

    void Let()
    {
        const FrameArgs frame(arguments_);
        const size_t sign = FindAssignmentSign(frame.expression);
        if (sign == frame.expression.npos) return void(BeginReply(L"!let"));
        Execute(frame, frame.expression.substr(sign + 1), frame.expression.substr(0, sign));
    }

    void Execute(const FrameArgs& frame, std::wstring_view text, std::optional<std::wstring_view> target)
    {
        code_.ResetErrorReport();
        if (unit_.CheckHiddenCode()) code_.Evaluate(text, frame.depth, target, frame.dialect);
        BeginReply(L"!let");
        if (code_.ErrorReport().HasError()) WriteErrorFields(code_, reply_);
    }

    void Watch()
    {
        reply_.Append(L"!watch").Append(kLineEnd);
        if (!unit_.CheckHiddenCode()) return;
        for (std::wstring_view lines = arguments_; lines.find(kLineEnd) != lines.npos;) {
            const std::wstring_view line = lines.substr(0, lines.find(kLineEnd));
            lines.remove_prefix(line.size() + kLineEnd.size());
            WatchLine(line);
        }
    }

    /// [call depth ":"] expression [" -> " old value]
    void WatchLine(std::wstring_view line)
    {
        constexpr std::wstring_view kArrow = L" -> ";
        int depth = code_.StackDepth();
        if (const size_t end = line.find_first_not_of(L"0123456789");
            end > 0 && end != line.npos && line[end] == L':') {
            depth = ToInt(line);
            line.remove_prefix(end + 1);
        }
        line = SkipBlanks(line.substr(0, line.find(kArrow)));
        line = line.substr(0, line.find_last_not_of(L' ') + 1);

        code_.ResetErrorReport();
        OwnedWString value = code_.Evaluate(line, -depth).value_or(L"");
        if (code_.ErrorReport().HasError()) value = L"(" + code_.ErrorReport().errordesc + L")";
        reply_.AppendDecimal(depth).Append(L": ").Append(line).Append(kArrow);
        reply_.Append(EscapeReplyValue(std::move(value))).Append(kLineEnd);
    }

    // State

    void Attach()
    {
        WriteReplyField(BeginReply(L"!attach"), L"Version", GetVersionText());
        WriteReplyField(reply_, L"DesignModeVisible", unit_.IsDesignModeVisible());
        WriteReplyField(reply_, L"EventMode", unit_.IsEventMode());
        WriteReplyField(reply_, L"HoverEvaluation", true);
        WriteReplyField(reply_, L"FileName", code_.HostGetTarget());
    }

    void State()
    {
        const MacroResult module = code_.macrocommandtry(MacroCommand::KV_MACROSTATUS, module_);
        const RunStatus run = code_.Status();
        WriteReplyField(BeginReply(L"!state"), L"MacroActive", IsActiveStatus(module));
        WriteReplyField(reply_, L"MacroLoaded", module != MacroResult::NotFound);
        WriteReplyField(reply_, L"DesignMode", unit_.IsDesignMode());
        WriteReplyField(reply_, L"DesignModeVisible", unit_.IsDesignModeVisible());
        WriteReplyField(reply_, L"EventMode", unit_.IsEventMode());
        WriteReplyField(reply_, L"EventModeLoaded", code_.HasEventModeModules());
        WriteReplyField(reply_, L"IsActive", run == RunStatus::Running);
        WriteReplyField(reply_, L"IsIdle", run == RunStatus::Idle);
        WriteReplyField(reply_, L"IsStopped", run == RunStatus::Paused);
        WriteReplyField(reply_, L"Depth", code_.StackDepth());
        WriteReplyField(reply_, L"Paused", unit_.IsPausedOrStarting());
        WriteReplyField(reply_, L"Running", run != RunStatus::Idle);
    }

    void Stack()
    {
        const int count = ToInt(arguments_);
        WriteStackText(code_, BeginReply(L"!stack"), count < 0 ? kDefaultStackLines : count);
    }

    void Loaded()
    {
        reply_.Append(L"!loaded").Append(kLineEnd);
        // By position, because the host may unload a module when it is asked for a caption.
        const NamedObjectList<KV_Macro>& macros = code_.DefaultProject().Macros();
        for (int index = 0; index < macros.Count(); ++index) {
            const OwnedWString name = macros[index]->GetQualifiedName();
            reply_.Append(name).Append(L"|").Append(code_.GetMacroCaption(name)).Append(kLineEnd);
        }
    }

    void Prototypes()
    {
        const OwnedWString path = Concat(parsed_.name, parsed_.name.find(L'|') == parsed_.name.npos ? L"|" : L"");
        const NameSelection selection(code_, path, NameSelection::Form::Prefix);
        if (selection.Get())
            selection.Get()->HandlerNamesText(BeginReply(L"!prototypes"), selection.MacroName(), selection.Rest());
    }

    void Read()
    {
        BeginReply(L"!read");
        const std::optional<OwnedWString> text =
            code_.ReadMacroText(code_.SelectedProject()->GetNamePrefix() + module_);
        if (!text) return;
        WriteReplyField(reply_, L"Caption", code_.GetMacroCaption(module_));
        reply_.Append(L"Data=").Append(*text);
    }

    void OpenDialog() { WriteFolderListing(code_, reply_.Append(L"!opendialog "), parsed_.name); }

    KV_Code& unit_;
    KV_CodeImp& code_;
    const std::wstring_view arguments_;
    const MacroLineArgs parsed_{arguments_};
    int32_t id_;
    OwnedWString module_;
    TextBuffer reply_;
};

void KV_Code::DispatchDebugCommand(std::wstring_view text, int32_t id)
{
    const TraceScope trace(*imp_, L"Action", nullptr, text);
    std::wstring_view word = text;
    std::wstring_view arguments;
    if (const size_t lineEnd = text.find(kLineEnd); lineEnd != text.npos) {
        word = text.substr(0, lineEnd);
        arguments = text.substr(lineEnd + kLineEnd.size());
    } else if (const size_t blank = text.find(L' '); blank != text.npos) {
        word = text.substr(0, blank);
        arguments = SkipBlanks(text.substr(blank));
    }
    DebugCommands(*this, arguments, id).Run(word);
    imp_->DropStrayError();
}

} // namespace kvb
