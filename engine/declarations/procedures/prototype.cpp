// Registering prototypes, matching procedures against them, and their text.
#include "engine/declarations/procedures/prototype.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/host_objects/handler.h"

namespace kvb {

namespace {

// The ParamArray test comes first and so outranks the optional flag. With three parameters and
// hasParamArray set, index 2 is the ParamArray because 2 + 1 == 3. Adding to the index, not
// subtracting from the size, avoids unsigned wraparound for an empty list.
ArgKind KindOfParameter(const KV_Entrypoint& shape, size_t index)
{
    if (shape.hasParamArray && index + 1 == shape.parameters.size()) return ArgKind::ParamArray;
    return shape.parameters[index].optional ? ArgKind::OptionalDefaulted : ArgKind::Required;
}

/// The first nine parameters have a message of their own.
Error MismatchOfParameter(int index)
{
    // Relies on the nine error numbers being consecutive. Index 0 gives TypeMismatchParam1, index
    // 8 TypeMismatchParam9, and index 9 falls back to the general TypeMismatch.
    const int number = ToNumber(Error::TypeMismatchParam1) + index;
    return number <= ToNumber(Error::TypeMismatchParam9) ? static_cast<Error>(number) : Error::TypeMismatch;
}

std::optional<Error> FindMismatch(const KV_Entrypoint& shape, const KV_UserBlock& procedure)
{
    // HasResult equals IsNone exactly when one side is a Function and the other a Sub. The
    // parameter count is compared next, because the loop uses the procedure's indexes on the
    // shape's list. An empty answer means that the procedure fits.
    if (procedure.IsProperty() || procedure.HasResult() == shape.result.type.IsNone()) return Error::TypeMismatch;
    if (procedure.GetArgCount() != std::ssize(shape.parameters)) return Error::WrongParameterCount;
    for (int i = 0; i < procedure.GetArgCount(); ++i)
        if (!procedure.IsArgLike(i, KindOfParameter(shape, i), shape.parameters[i].byRef, shape.parameters[i].type))
            return MismatchOfParameter(i);
    return shape.result.type.Differs(procedure.GetTypeMask()) ? std::optional(Error::TypeMismatch) : std::nullopt;
}

void WriteAsClause(TextBuffer& out, const KV_Entrypoint::Value& value)
{
    // The dot is written only behind a library name. The type object's name is preferred, as the
    // mask's name is used only without one.
    out.Append(L" As ").Append(value.library).Append(value.library.empty() ? L"" : L".");
    out.Append(value.typeObject ? value.typeObject->GetName() : TypeMaskName(value.type));
}

} // namespace

KV_Prototype::KV_Prototype(KV_Project& project, KV_Macrosite* site, EntrypointRef entrypoint, std::wstring_view name)
    : project_(&project), site_(site), entrypoint_(std::move(entrypoint)), name_(name)
{
}

// The qualified call takes the registration back without virtual dispatch, since the derived part
// is already gone.
KV_Prototype::~KV_Prototype() { KV_Prototype::SetOwner(nullptr); }

void KV_Prototype::SetOwner(KV_Handler* owner)
{
    HandlerRegistry& registry = site_ ? site_->Handlers() : project_->Handlers();
    // The registry changes only when an owner appears or disappears. Passing from one owner to
    // another keeps the single registration, and repeating null does nothing.
    if (owner_ && !owner) registry.Remove(*this);
    if (owner && !owner_) {
        registry.Add(*this);
        if (site_) CurrentTrace(project_->Code()).HandlerEvent(TraceVerb::Add, owner, name_);
    }
    owner_ = owner;
}

void KV_Prototype::Connect(KV_UserBlock& procedure)
{
    // Needs an owner. The shape is not checked here; callers answer for it.
    owner_->Bind(procedure);
    CurrentTrace(project_->Code()).HandlerEvent(TraceVerb::Connect, owner_, name_);
}

void KV_ActualPrototype::SetOwner(KV_Handler* owner)
{
    // Must be worked out before the base call, after which Owner() already returns the new one.
    const bool registers = owner && !Owner();
    KV_Prototype::SetOwner(owner);
    if (!registers || GetSite()) return;
    // The module has been loaded before the handler was made: it meets the procedure now, as the load would have.
    KV_Block* block = AsBlock(GetProject().FindGlobalMember(GetName()));
    if (KV_UserBlock* procedure = block ? block->AsUserBlock() : nullptr; procedure && procedure->IsPublic())
        GetProject().Handlers().Bind(*procedure);
}

bool KV_ActualPrototype::MatchBlock(KV_UserBlock& procedure)
{
    // A handler holds one procedure, so a second is refused before its shape is looked at. The
    // prototype must have an owner by now.
    if (Owner()->Procedure()) return Failure(Error::HandlerInUse);
    if (const std::optional<Error> mismatch = FindMismatch(GetEntrypoint(), procedure)) return Failure(*mismatch);
    Connect(procedure);
    return true;
}

OwnedWString KV_ActualPrototype::GetPrototypeText() const
{
    const KV_Entrypoint& shape = GetEntrypoint();
    const bool isFunction = !shape.result.type.IsNone();
    TextBuffer out;
    out.Append(GetSite() ? L"Private " : L"Public ").Append(isFunction ? L"Function " : L"Sub ");
    out.Append(GetName()).AppendChar(L'(');
    for (size_t i = 0; i < shape.parameters.size(); ++i) {
        const KV_Entrypoint::Parameter& parameter = shape.parameters[i];
        out.Append(i ? L", " : L"").Append(parameter.optional ? L"Optional " : L"");
        if (KindOfParameter(shape, i) != ArgKind::ParamArray)
            out.Append(parameter.byRef ? L"ByRef " : L"ByVal ");
        else
            out.Append(SelectedDialect() == Dialect::Net ? L"ByVal ParamArray " : L"ParamArray ");
        // A parameter's array suffix follows its name, before the As clause; that of a result
        // follows the type, as written further down.
        parameter.type.WriteArraySuffix(out.Append(parameter.name));
        WriteAsClause(out, parameter);
    }
    out.AppendChar(L')');
    if (isFunction) {
        WriteAsClause(out, shape.result);
        shape.result.type.WriteArraySuffix(out);
    }
    return out.ToOwnedWString();
}

// Shares the parsed shape with the prototype it stands for; registration waits for SetOwner.
KV_ClonedPrototype::KV_ClonedPrototype(const KV_Prototype& original)
    : KV_Prototype(original.GetProject(), original.GetSite(), original.ShareEntrypoint(), original.GetName())
{
}

void KV_ClonedPrototype::SetOwner(KV_Handler* owner)
{
    KV_Prototype::SetOwner(owner);
    // A registered prototype has an owner, so the original's can be used without a null test. Its
    // procedure has already been matched against the same shape, which is why Connect is called
    // without MatchBlock. An owner that has a procedure keeps it.
    const KV_Prototype* original = owner && GetSite() ? GetSite()->FindHandlerPrototype(GetName()) : nullptr;
    if (KV_UserBlock* procedure = original ? original->Owner()->Procedure() : nullptr; procedure && !owner->Procedure())
        Connect(*procedure);
}

} // namespace kvb
