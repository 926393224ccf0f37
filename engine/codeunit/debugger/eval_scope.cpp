// Evaluation scopes, and the entries through which hosts, built-ins and the compiler evaluate a text.
#include "engine/codeunit/debugger/eval_scope.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/evaluator.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/extension_scope.h"

#include <new>

namespace kvb {

namespace {

/// A tip has room for one short line.
void ShortenTopString(CodeUnit& code)
{
    constexpr size_t kLongestTip = 64;
    constexpr std::wstring_view kEllipsis = L"...";
    if (code.TopValue().GetContentVarType() != VT_BSTR) return;
    OwnedWString text = code.TopValue().ToOwnedWString(TextMode::Locale);
    if (text.size() <= kLongestTip) return;
    code.PopValue();
    code.NewTempStringCopy(text.replace(kLongestTip - kEllipsis.size(), text.npos, kEllipsis));
}

/// An object shows the value of its default member, if it has one that can be read.
OwnedWString DisplayTextOfTop(KV_CodeImp& code)
{
    TextBuffer text;
    KV_Value& value = code.TopValue();
    if (const ComPtr<IDispatch> object = value.IsObject() && !value.IsBoxed() ? value.GetDispatchQI() : nullptr) {
        const EvalScope attempt(code, {.errors = EvalErrors::Forgotten, .quiet = code.IsQuietEvaluation()});
        const Variant shown = ReadProperty(*object, DISPID_VALUE);
        if (!code.StopRequested() && !VariantIsObject(shown) && !VariantIsUnknown(shown)) {
            VariantDisplayText(shown, text);
            return text.ToOwnedWString();
        }
    }
    value.GetDisplayText(text);
    return text.ToOwnedWString();
}

OwnedWString NumberText(int number) { return TextBuffer().AppendDecimal(number).ToOwnedWString(); }

} // namespace

/// Around an evaluation for the host: puts aside what the interrupted step has left pending, and cleans up the values.
class EvaluationEntry : Pinned {
public:
    static bool IsAllowed(const KV_CodeImp& code)
    {
        return !ReportOutOfMemory() && code.pendingcommand_ == RunCommand::None;
    }

    EvaluationEntry(KV_CodeImp& code, EvalOptions options)
        : code_(code), outerPending_(std::exchange(code.pending_, {})), base_(code.Values().Count())
    {
        scope_.emplace(code, options);
    }

    ~EvaluationEntry()
    {
        code_.PopValuesTo(base_);
        scope_.reset();
        code_.SetPending(outerPending_);
    }

    EvalScope* operator->() { return &*scope_; }

private:
    KV_CodeImp& code_;
    Flags<Pending> outerPending_;
    size_t base_;
    std::optional<EvalScope> scope_;
};

EvalScope::EvalScope(CodeUnit& code, EvalOptions options)
    : code_(code), errors_(options.errors), quiet_(options.quiet || ImpOf(code).IsQuietEvaluation()),
      savedDialect_(code.GetDialect()), frame_(code.FrameAt(options.depth)), initialFrame_(code.CurrentFrame())
{
    if (TrapsErrors()) ownError_.emplace(code);
    hidesError_ = TrapsErrors() && code.GetPending().Has(Pending::EvalError);
    previous_ = std::exchange(ImpOf(code).evaluation_, this);
    if (errors_ == EvalErrors::Trapped && !options.keepsReport) code.ResetErrorReport();
    code.SetLanguage(frame_ ? GetMacro()->Language() : options.dialect.value_or(code.GetFeatures().applanguage_));
}

EvalScope::EvalScope(KV_Parse& parser)
    : code_(parser.Code()), parser_(&parser), savedDialect_(code_.GetDialect()), initialFrame_(code_.CurrentFrame()),
      hidesError_(code_.GetPending().Has(Pending::RunError))
{
    code_.ClearPending(Pending::RunError);
    code_.SetLanguage(parser.Language());
}

EvalScope::~EvalScope()
{
    RestoreDialect();
    if (IsForParse()) {
        if (hidesError_) code_.SetPending(Pending::RunError);
        return;
    }
    if (errors_ == EvalErrors::Forgotten) code_.ResetErrorReport();
    ImpOf(code_).evaluation_ = previous_;
    if (TrapsErrors() && !hidesError_) code_.ClearPending(Pending::EvalError);
}

void EvalScope::RestoreDialect()
{
    if (const std::optional<Dialect> saved = std::exchange(savedDialect_, std::nullopt)) code_.SetLanguage(*saved);
}

KV_Parse& EvalScope::Parser() const { return parser_ ? *parser_ : code_.Parser(); }

bool EvalScope::Failed() const { return code_.StopRequested() || Parser().IsLineBad() || code_.Quiet().WasNoted(); }

KV_Macro* EvalScope::GetMacro() const
{
    if (const Parsing* parsing = parser_ ? parser_->GetParsing() : nullptr) return &parsing->Macro();
    return frame_ ? &frame_->Procedure().Macro() : nullptr;
}

KV_Macroobject* EvalScope::GetMacroobject() const
{
    if (frame_) return frame_->Instance();
    return GetMacro() ? GetMacro()->DefaultInstance() : nullptr;
}

KV_Project* EvalScope::GetProject() const { return GetMacro() ? &GetMacro()->Project() : code_.SelectedProject(); }

KV_* EvalScope::LookupIdentifier() const
{
    KV_Parse& parser = Parser();
    if (frame_ && parser.AtName()) {
        const KV_UserBlock& procedure = frame_->Procedure();
        const std::wstring_view name = parser.TokenText();
        const bool isOwnName = procedure.HasResult() && EqualsNoCase(name, procedure.GetName());
        if (isOwnName && parser.PeekChar() != L'(') return procedure.GetResultVar();
        if (KV_* local = isOwnName ? nullptr : procedure.FindLocal(name)) return local;
        if (KV_* global = procedure.Macro().FindGlobal(name)) return global;
    }
    return parser.LookupIdentifier();
}

bool EvalScope::EvaluateText(std::wstring_view text, AssignKind use)
{
    const ProjectSelection selection(GetProject());
    TextParseScope parse(code_, text, true);
    KV_Parse& parser = parse.Parser();
    // Finding the module's names may have loaded type information, which need not be kept.
    const ComPtr<KV_Macrosite> site(GetMacro() ? &GetMacro()->Site() : nullptr);
    const auto holdTypeComps = [&](bool hold) {
        if (selection.Get()) selection.Get()->Extensions().HoldTypeComps(hold);
        if (site) site->Extensions().HoldTypeComps(hold);
    };
    holdTypeComps(true);
    const ScopeExit release([&] { holdTypeComps(false); });

    if (use == AssignKind::Read && parser.IsToken(Token::Call)) use = AssignKind::Call;
    if (IsLet(use) && !parser.IsToken(Token::Let) && !parser.IsNet() && parser.IsToken(Token::Set))
        use = AssignKind::Set;
    wasCall_ = use == AssignKind::Call;

    const size_t base = code_.Values().Count() - (IsStore(use) ? 1 : 0);
    {
        // What the evaluation has begun when memory runs out ends with it, and only that.
        const RunStack::NestedRun nested(code_.GetRunStack());
        const size_t entries = code_.GetRunStack().Count();
        try {
            Evaluator(*this).Evaluate(use);
        } catch (const std::bad_alloc&) {
            code_.MovePendingPushes();
            code_.GetRunStack().PopTo(entries);
            RaiseError(Error::OutOfMemory);
        }
    }
    if (!Failed() && !parser.At(Token::no) && !parser.At(Token::Comment)) RaiseError(Error::UnexpectedText);

    const bool succeeded = !Failed();
    if (!succeeded || use != AssignKind::Read) code_.PopValuesTo(base);
    if (succeeded && wasCall_) code_.NewTempStringCopy({});
    if (succeeded && use == AssignKind::Read && quiet_) ShortenTopString(code_);
    // An error that a called procedure could not even begin with has not been reported yet.
    if (code_.StopRequested() && TrapsErrors() && !code_.ErrorReport().HasError()) ImpOf(code_).ReportEvaluationError();
    return succeeded;
}

void EvalScope::EvaluateExpression() { Evaluator(*this).Evaluate(AssignKind::Read); }

void EvalScope::EvaluateOrEmpty()
{
    const size_t base = code_.Values().Count();
    EvaluateExpression();
    if (!Failed()) return;
    code_.PopValuesTo(base);
    code_.NewTempEmpty();
}

SafeArray EvalScope::EvaluateList()
{
    KV_Parse& parser = Parser();
    std::vector<Variant> values;
    bool more = !parser.At(Token::ParenClose) && !parser.AtEndOfStatement();
    for (; more; more = parser.IsToken(Token::Comma)) {
        EvaluateOrEmpty();
        if (!code_.TopValue().GetTypeMask().CanBeInVariant()) RaiseError(Error::TypeMismatch);
        if (!Failed()) values.emplace_back().CopyValueFrom(ValueToVariant(code_.TopValue()));
        code_.PopValue();
        if (Failed()) return {};
    }

    SafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, values.size()));
    if (!array) return Failure<SafeArray>(Error::OutOfMemory);
    for (size_t index = 0; index < values.size(); ++index)
        static_cast<VARIANT*>(array->pvData)[index] = values[index].Detach();
    return array;
}

void EvalScope::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Frame");
    section.Field(L"macro_").AppendObjectName(GetMacro(), L"(none)");
    section.AddressField(L"macroobject_", GetMacroobject());
    section.AddressField(L"savemacroobject_", initialFrame_ ? initialFrame_->Instance() : nullptr);
    section.AddressField(L"userblockhelp_", frame_);
    section.AddressField(L"initialuserblockhelp_", initialFrame_);
    if (ownError_) ownError_->DumpOwn(section);
    if (previous_) previous_->Dump(section);
}

Variant EvaluateConstant(KV_Parse& parser)
{
    CodeUnit& code = parser.Code();
    EvalScope scope(parser);
    scope.EvaluateOrEmpty();
    Variant value;
    value.CopyValueFrom(code.TopValue().IsBoxed() ? code.TopValue().GetVariant() : ValueToVariant(code.TopValue()));
    code.PopValue();
    return value;
}

std::optional<OwnedWString> KV_CodeImp::Evaluate(std::wstring_view text, int depth,
                                                 std::optional<std::wstring_view> target,
                                                 std::optional<Dialect> dialect)
{
    constexpr std::wstring_view kDumpRequest = L"call ***";
    if (!EvaluationEntry::IsAllowed(*this)) return std::nullopt;
    const OwnedWString numbers[] = {NumberText(depth), NumberText(dialect ? ToNumber(*dialect) : -1)};
    const std::wstring_view arguments[] = {text, numbers[0], target.value_or(L""), numbers[1]};
    const CrashGuard guard(*this, L"evaluate", arguments);

    if (!target && StartsWithNoCase(text, kDumpRequest)) {
        HandleUserDumpRequest(*this, text.substr(kDumpRequest.size()));
        return std::nullopt;
    }
    const bool hover = !target && StartsWithNoCase(text, kHoverPrefix);
    if (hover && (evaluation_ || erroroutputopen_)) return std::nullopt;
    if (hover) text.remove_prefix(kHoverPrefix.size());

    EvaluationEntry scope(*this, {.depth = depth, .dialect = dialect, .quiet = hover});
    if (!scope->EvaluateText(text)) return std::nullopt;
    if (!target) return scope->WasCall() ? OwnedWString() : DisplayTextOfTop(*this);
    scope->EvaluateText(*target, AssignKind::Let);
    return std::nullopt;
}

ComPtr<IDispatch> KV_CodeImp::EvaluateObject(std::wstring_view text, int depth)
{
    if (!EvaluationEntry::IsAllowed(*this)) return nullptr;
    const OwnedWString depthText = NumberText(depth);
    const std::wstring_view arguments[] = {text, depthText, L"-1"};
    const CrashGuard guard(*this, L"evaluateobject", arguments);
    EvaluationEntry scope(*this, {.depth = depth});
    return scope->EvaluateText(text) ? PopAsDispatchQI() : nullptr;
}

bool KV_CodeImp::EvaluateVariant(std::wstring_view text, int depth, AssignKind use)
{
    const OwnedWString depthText = NumberText(depth);
    const std::wstring_view arguments[] = {text, depthText, L"-2"};
    const CrashGuard guard(*this, L"evaluatevariant", arguments);
    // Inside the debugger's evaluation, the errors of the macro's own are trapped with that one's.
    const bool trapped = evaluation_ && evaluation_->TrapsErrors();
    EvalScope scope(*this, {.depth = depth, .errors = EvalErrors::Untrapped});
    const bool succeeded = scope.EvaluateText(text, use);
    if (succeeded && use == AssignKind::Call) PopValue();
    if (trapped && pending_.Has(Pending::RunError)) {
        ClearPending(Pending::RunError);
        SetPending(Pending::EvalError);
    }
    return succeeded;
}

} // namespace kvb
