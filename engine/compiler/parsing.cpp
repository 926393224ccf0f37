// A module's compile state.
#include "engine/compiler/parsing.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/name_cache.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/variables/var.h"

#include <algorithm>

namespace kvb {
namespace {

/// Its place in the alphabet, for A to Z in either case.
std::optional<size_t> LetterIndex(wchar_t letter)
{
    letter = UpperCaseChar(letter);
    return letter >= L'A' && letter <= L'Z' ? std::optional<size_t>(letter - L'A') : std::nullopt;
}

/// Dumps show what has not been settled as -1.
template <class T>
int NumberOrUnset(const std::optional<T>& setting)
{
    return setting ? static_cast<int>(*setting) : -1;
}

} // namespace

Parsing::Parsing(KV_Macro& macro, std::wstring_view text)
    : macro_(macro), text_(text), code_(macro.Code()), project_(macro.Project()), parser_(code_.Parser()),
      pool_(macro.Pool()), language_(macro.Language()), nameCache_(std::make_unique<NameCache>())
{
}

Parsing::~Parsing() = default;

int Parsing::FirstLine() const { return macro_.settings.firstLine; }

void Parsing::BeginPass()
{
    savedLanguage_ = code_.GetDialect();
    code_.SetLanguage(language_);
    code_.SetCurrentPool(&pool_);
    parser_.SetText(this, text_, KV_Parse::kModuleText);
}

void Parsing::EndPass()
{
    code_.SetCurrentPool(nullptr);
    parser_.SetText(nullptr, {}, KV_Parse::kNoText);
    code_.SetLanguage(*std::exchange(savedLanguage_, std::nullopt));
}

void Parsing::SetLanguage(Dialect dialect)
{
    if (dialect == language_) return;
    if (std::exchange(languageChanged_, true)) return RaiseError(Error::InvalidInstruction);
    language_ = dialect;
}

int Parsing::GetOptionBase()
{
    if (!optionBase_) optionBase_ = 0;
    return *optionBase_;
}

void Parsing::SetOptionBase(int base)
{
    if (optionBase_) return RaiseError(Error::InvalidInstruction);
    optionBase_ = base;
}

bool Parsing::GetOptionExplicit()
{
    SetOptionExplicit(language_ == Dialect::Net);
    return *optionExplicit_;
}

bool Parsing::SetOptionExplicit(bool on)
{
    if (optionExplicit_) return false;
    optionExplicit_ = on;
    return true;
}

TypeMask Parsing::GetDefaultTypeOfLetter(wchar_t letter) const
{
    if (language_ == Dialect::Net) return KV_BOX;
    const std::optional<size_t> index = LetterIndex(letter);
    return index ? letterTypes_[*index].value_or(KV_VARIANT) : KV_VARIANT;
}

bool Parsing::SetDefaultTypeForLetter(wchar_t letter, TypeMask type)
{
    const std::optional<size_t> index = LetterIndex(letter);
    if (!index || letterTypes_[*index]) return false;
    letterTypes_[*index] = type;
    return true;
}

void Parsing::SetDefaultProperty(KV_& member)
{
    if (!HasInstanceKind()) return RaiseError(Error::DefaultPropertyNotAllowed);

    bool qualifies = member.GetSymbolKind() == SymbolKind::Variable && member.GetMacro() == &macro_;
    if (member.GetSymbolKind() == SymbolKind::Procedure) {
        const bool isOtherAccessor = defaultProperty_ && defaultProperty_->GetSymbolKind() == SymbolKind::Procedure &&
                                     EqualsNoCase(defaultProperty_->GetName(), member.GetName());
        if (isOtherAccessor) return;
        const auto& procedure = static_cast<const KV_Block&>(member);
        qualifies = procedure.IsProperty() || procedure.HasResult();
    }

    if (!qualifies || !member.IsPublic()) return RaiseError(Error::InvalidDefaultPropertyAttribute);
    if (defaultProperty_) return RaiseError(Error::DefaultPropertyAlreadyDefined);
    defaultProperty_ = &member;
}

bool Parsing::HasInstanceKind() const { return macro_.HasInstanceKind(); }

void Parsing::AddDeclaration(KV_& declaration) { declarations.Append(&declaration); }

void Parsing::AddProcedure(KV_Block& block)
{
    AddDeclaration(block);
    if (KV_UserBlock* procedure = block.AsUserBlock()) procedures.Append(procedure);
}

int Parsing::AddEvent(KV_Block& event)
{
    events.Append(&event);
    return events.Count() - 1;
}

void Parsing::AddDefType(KV_Type& type) { definedTypes.Append(&type); }

void Parsing::AddVariable(KV_Var& variable)
{
    const VarScope scope = variable.Scope();
    if (scope == VarScope::Parameter) return;

    BodyState& body = parser_.Body();
    if (scope >= VarScope::Static) variables.push_back(&variable);
    if (scope > VarScope::Static) return AddDeclaration(variable);
    (scope == VarScope::Static ? body.statics : body.locals).push_back(&variable);
    if (!variable.GetName().empty()) body.names.Append(&variable);
}

KV_* Parsing::FindDeclaration(std::wstring_view name) const { return declarations.FindByName(name); }

KV_Block* Parsing::FindEvent(std::wstring_view name) const { return events.FindByName(name); }

KV_Type* Parsing::FindDefType(std::wstring_view name) const { return definedTypes.FindByName(name); }

KV_Var* Parsing::FindEventSourceVar(std::wstring_view name) const
{
    const auto source = std::ranges::find_if(variables, [&](KV_Var* var) { return var->FindEventHandler(name); });
    return source == variables.end() ? nullptr : *source;
}

KV_* Parsing::LookupName(std::wstring_view name, Token token, LookupScope scope)
{
    if (scope != LookupScope::Module && parser_.GetParsing() == this) {
        if (KV_* local = parser_.Body().names.FindByName(name)) return local;
    }
    if (scope == LookupScope::Locals) return nullptr;
    if (KV_* own = FindDeclaration(name)) return own;

    KV_* found = nameCache_->Find(name, [&] { return SearchBeyondModule(name, token); });
    if (!found || found->GetSymbolKind() == SymbolKind::None) return nullptr;
    if (KV_Macro* owner = found->GetMacro()) macro_.AddLoadedDependency(*owner);
    return found;
}

KV_* Parsing::SearchBeyondModule(std::wstring_view name, Token token)
{
    if (token == Token::Me && HasInstanceKind()) return macro_.DefaultInstance();
    KV_* used = macro_.FindUsed(name);
    return used ? used : project_.ResolveName(name, token);
}

void Parsing::RememberMisses(bool on) { nameCache_->RememberMisses(on); }

KV_* Parsing::FindModuleMember(KV_Macro& module, std::wstring_view name) { return module.FindPublicMember(name); }

KV_Type* Parsing::FindTypeName(std::wstring_view name)
{
    if (HasInstanceKind() && EqualsNoCase(name, macro_.ObjectName())) return macro_.ObjectType();
    if (const KV_Macroobject* used = macro_.UsesMacroobjects().FindByName(name)) return used->Macro().ObjectType();
    if (KV_Type* own = FindDefType(name)) return own;

    for (KV_Macro* used : macro_.UsesMacros()) {
        if (KV_Type* type = FindPublicTypeOf(*used, name)) return type;
    }
    for (const KV_Macroobject* used : macro_.UsesMacroobjects()) {
        if (KV_Type* type = FindPublicTypeOf(used->Macro(), name)) return type;
    }
    return nullptr;
}

KV_Type* Parsing::FindPublicTypeOf(KV_Macro& module, std::wstring_view name)
{
    KV_Type* type = module.FindPublicType(name);
    if (type) macro_.AddLoadedDependency(module);
    return type;
}

KV_Type* Parsing::FindTypeNameAnywhere(std::wstring_view name)
{
    KV_Type* type = FindTypeName(name);
    return type ? type : project_.FindInProject(name);
}

void Parsing::Dump(DumpWriter& writer) const
{
    const auto nameField = [&](std::wstring_view field, const KV_* object) {
        writer.Field(field).AppendObjectName(object, L"(none)");
    };
    nameField(L"macro_", &macro_);
    nameField(L"project_", &project_);
    writer.Field(L"language_", language_);
    writer.Field(L"languagechanged_", languageChanged_);
    writer.Field(L"savelanguage_", NumberOrUnset(savedLanguage_));
    writer.Field(L"instance_", macro_.GetInstanceKind());
    writer.Field(L"optionbase_", NumberOrUnset(optionBase_));
    writer.Field(L"optionexplicit_", NumberOrUnset(optionExplicit_));
    writer.Field(L"atlinenum_", atLine);
    writer.AddressField(L"versionblock_", versionBlock);
    nameField(L"initializeuserblock_", initializeBlock);
    nameField(L"terminateuserblock_", terminateBlock);
    nameField(L"defaultproperty_", defaultProperty_);
    writer.Field(L"trydepth_", tryDepth);
    writer.Field(L"withdepth_", withDepth);
    // A module has no statements outside its procedures.
    writer.Field(L"nonamelinecount_", 0);
    writer.Field(L"nonamelinemax_", 0);
}

} // namespace kvb
