// The life of a code unit's engine side, and its answers about keywords, types, projects and frames.
#include "engine/codeunit/code_imp.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/name_selection.h"
#include "engine/compiler/lexer/keywords.h"
#include "engine/compiler/parsing.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_const.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/net/bridge_start.h"

namespace kvb {

KV_CodeImp::KV_CodeImp(KV_Code& owner, const IniFeatures& defaults)
    : CodeUnit(static_cast<UnitHost&>(*this), owner, GetThreadInfo())
{
    constexpr uint8_t kCommandsOnDialogs = 4;
    SetFeatures({defaults});
    tray_.state = Flags<TrayFlag>::FromBits(kCommandsOnDialogs);
    tray_.tip = kProductTitle;
    ownParser_ = std::make_unique<KV_Parse>(*this, language_);
    parser_ = ownParser_.get();
    defaultProject_ = KV_Project::CreateDefault(*this);
    thread_->codeUnits.push_back(this);
}

KV_CodeImp::~KV_CodeImp()
{
    std::erase(thread_->codeUnits, this);
    defaultProject_.Reset();
}

/// The last reference may go on any thread, even after the owner's has ended.
void KV_CodeImp::MoveToCallingThread()
{
    ThreadInfo& calling = GetThreadInfo();
    const Lock lock(ActionQueueLock());
    if (thread_ == &calling) return;
    if (thread_) std::erase(thread_->codeUnits, this);
    thread_ = &calling;
}

void KV_CodeImp::Shutdown()
{
    if (userTrace_) {
        WriteDumpTitled(*this, kUserDumpTitle, L"CodeUnit destroyed");
        userTrace_.reset();
    }
    UpdateTray({});
    LeaveRing();
    exec_.execactive = Activity::None;
    CodeImpCommand(RunCommand::End);
    Notify(Notification::FlushHeld);

    while (!projects_.empty()) {
        const ComPtr<KV_Project> project(projects_.back());
        ReleaseProject(*project);
        std::erase(projects_, project.Get());
    }
    ReleaseProject(*defaultProject_);
    if (KV_DefConst* constants = std::exchange(engineConstants_, nullptr)) constants->Release();
    valuestack_.SetCrashLimit(0);
    PopValuesTo(0);
    error_.Clear();
    owner_.SetEndNotifyTimer(false);
}

void KV_CodeImp::ReleaseProject(KV_Project& project)
{
    const ProjectSelection selection(&project);
    project.TerminateInstances(nullptr);
    DisconnectProject(project, ExtensionGroup::Application, ExtensionGroup::User);
    project.ClearBreakpoints();
    RemoveProjectExtensions(project, ExtensionGroup::User, true);
    RemoveProjectExtensions(project, ExtensionGroup::Application, true);
    project.EndLoad(project.startMacro);
}

IDispatch* KV_CodeImp::GetDispatch() const { return &owner_; }

int CodeUnit::Id() const { return owner_.Id(); }

void KV_CodeImp::SetFeatures(const Features& features)
{
    features_ = features;
    fixboolean_ = features.fixBoolean_;
    strlocalized_ = features.strlocalized_.value_or(false);
}

void KV_CodeImp::SetCaption(std::wstring_view caption)
{
    tray_.tip = caption;
    UpdateTray(tray_.state);
}

void KV_CodeImp::ChangeLanguage(Dialect dialect)
{
    language_ = dialect;
    parser_->SetLanguage(dialect);
}

OptionCompare KV_CodeImp::GetOptionCompare(bool useEvaluation) const
{
    const KV_Macro* macro = nullptr;
    if (const Parsing* parsing = parser_->GetParsing(); parsing && !useEvaluation) {
        macro = &parsing->Macro();
    } else if (evaluation_ && (useEvaluation || frame_ == evaluation_->InitialFrame())) {
        macro = evaluation_->GetMacro();
    } else if (parsing) {
        macro = &parsing->Macro();
    } else if (frame_) {
        macro = &frame_->Procedure().Macro();
    }
    if (!macro || !macro->settings.compareText) return OptionCompare::Unset;
    return *macro->settings.compareText ? OptionCompare::Text : OptionCompare::Binary;
}

Token KV_CodeImp::LookupKeyword(std::wstring_view word) const
{
    const Token token = GetKeywordTable(language_).Lookup(word);
    return IsTokenUnreserved(token) ? Token::id : token;
}

OwnedWString KV_CodeImp::GetBlockedKeywords() const
{
    TextBuffer words;
    for (size_t index = 1; index < kTokenCount; ++index) {
        const wchar_t* text = GetTokenText(static_cast<Token>(index));
        if (unreserved_[index]) words.Append(L"~");
        if (unreserved_[index] || blocked_[index]) words.Append(text).Append(L" ");
    }
    return words.ToOwnedWString();
}

void KV_CodeImp::SetBlockedKeywords(std::wstring_view words)
{
    blocked_.reset();
    unreserved_.reset();
    for (words = SkipBlanks(words); !words.empty();) {
        std::wstring_view word = words.substr(0, words.find(L' '));
        words = SkipBlanks(words.substr(word.size()));
        const bool unreserve = word.starts_with(L'~');
        if (unreserve) word.remove_prefix(1);

        // The current dialect is that of whatever ran last, so it must not decide whether a word can be blocked.
        Token token = GetKeywordTable(language_).Lookup(word);
        if (token == Token::id) token = LookupKeywordAnyDialect(word);
        if (token != Token::id && token != Token::no) (unreserve ? unreserved_ : blocked_).set(ToNumber(token));
    }
}

KV_Type* CodeUnit::GetTypeByCode(TypeMask mask)
{
    if (!mask.IsNet()) return ImpOf(*this).Types().Get(mask.Id());
    // The bridge keeps the address of a .NET type's object as its cookie.
    return mask.Element() == KV_BOX ? nullptr : reinterpret_cast<KV_Type*>(NetCookieFromTypeMask(mask));
}

KV_Type* KV_CodeImp::FindExtTypeForTypeInfo(KV_Macrosite* site, ITypeInfo* info) const
{
    if (!info) return types_.Imported().empty() ? nullptr : types_.Imported().front();
    const GUID guid = GetTypeInfoGuid(info);
    if (guid != GUID_NULL) return types_.FindByGuid(guid);

    const OwnedWString name = GetTypeMemberName(info, MEMBERID_NIL);
    if (KV_Type* type = site ? site->Extensions().FindDataType(name) : nullptr) return type;
    const KV_Project* project = SelectedProject();
    return project ? project->Extensions().FindDataType(name) : nullptr;
}

KV_Project* CodeUnit::SelectedProject() const { return thread_->m_pprojectselected; }

KV_Project* KV_CodeImp::FindProject(std::wstring_view name) const
{
    if (name.starts_with(L'<')) name.remove_prefix(1);
    for (KV_Project* project : projects_) {
        if (EqualsNoCase(project->GetName(), name)) return project;
    }
    return nullptr;
}

KV_Macro* KV_CodeImp::FindProjectMacro(std::wstring_view name) const
{
    const KV_Project* project = SelectedProject();
    return project ? project->FindMacro(name) : nullptr;
}

void KV_CodeImp::AddEventModeModule(KV_Macro& macro)
{
    eventModules_.push_back(&macro);
    if (eventModules_.size() == 1) Notify(Notification::EventCodeBegin);
}

void KV_CodeImp::RemoveEventModeModule(KV_Macro& macro)
{
    if (std::erase(eventModules_, &macro) > 0 && eventModules_.empty()) Notify(Notification::EventCodeEnd);
}

bool KV_CodeImp::UnloadEventModeModules()
{
    // Unloading one module runs code, which may unload others.
    for (size_t index = eventModules_.size(); index > 0; index = std::min(index - 1, eventModules_.size())) {
        KV_Macro& macro = *eventModules_[index - 1];
        const ProjectSelection selection(&macro.Project());
        macro.Project().TerminateInstances(&macro);
    }
    return eventModules_.empty();
}

void KV_CodeImp::ForgetPendingMacro(const KV_Macro& macro)
{
    if (pendingmacro_ != &macro) return;
    pendingmacro_ = nullptr;
    pendingmacroarg_.clear();
}

KV_Macroobject* CodeUnit::GetMacroobjectFor(const KV_Macro& macro) const
{
    const bool isOwnInstance = macro.HasInstanceKind() && macroobject_ && &macroobject_->Macro() == &macro;
    return isOwnInstance ? macroobject_ : macro.DefaultInstance();
}

KV_UserBlockHelp* CodeUnit::FrameAt(int depth) const
{
    if (depth < 0) depth += stackdepth_;
    if (depth < 0) return nullptr;
    KV_UserBlockHelp* frame = frame_;
    for (; frame && depth > 0; --depth) frame = frame->Previous();
    return frame;
}

void KV_CodeImp::EnsureNetReference() { GetNetUtil(); }

bool KV_CodeImp::IsNetAvailable() { return owner_.Bridge().IsNetAvailable(); }

_NetUtil* KV_CodeImp::GetNetUtil() { return owner_.Bridge().EnsureNetReference(); }

} // namespace kvb
