// Making instances of modules, and running members in them.
#include "engine/compiler/nodes/instances.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/nodes/member_operand.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_ext.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/runtime/calls/help.h"

namespace kvb {
namespace {

bool IsLastReference(IUnknown& object)
{
    object.AddRef();
    return object.Release() == 1;
}

/// Keeps an instance current for as long as a node runs, however that ends.
class InstanceScope final : public KV_Help {
public:
    InstanceScope(CodeUnit& code, KV_Macroobject* instance, KV_& node, ComPtr<IDispatch> keeper)
        : code_(code), node_(node), keeper_(std::move(keeper)), depth_(code.Values().Count())
    {
        code.PushMacroobject(instance);
    }
    /// For a node that has begun with the instance current: the scope takes that over, and the run counted for
    /// `held` when there is one.
    InstanceScope(CodeUnit& code, KV_& node, KV_Macroobject* held)
        : code_(code), node_(node), held_(held), depth_(code.Values().Count())
    {
    }
    ~InstanceScope() override
    {
        code_.PopMacroobject();
        if (held_) held_->ReleaseExec();
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!RunFirst(node_, code, entry)) return false;
        // A reference to a variable of the instance must not outlive it.
        if (!keeper_ || code.Values().Count() <= depth_ || !code.TopValue().IsRef()) return true;
        if (IsLastReference(*keeper_))
            code.CopyTopByValue();
        else
            code.Values().AnchorTop({std::move(keeper_)});
        return true;
    }
    void WriteSource(TextBuffer& out) const override { node_.WriteSource(out.Append(L"exec: ")); }

private:
    CodeUnit& code_;
    KV_& node_;
    ComPtr<IDispatch> keeper_;
    KV_Macroobject* held_ = nullptr;
    size_t depth_;
};

/// Holds the first reference to a new instance while its initialisers run.
class InstanceCreation final : public KV_Help {
public:
    InstanceCreation(CodeUnit& code, KV_Macroobject& instance, TypeMask type)
        : code_(code), instance_(instance), type_(type)
    {
        code.PushMacroobject(&instance);
    }
    ~InstanceCreation() override
    {
        code_.PopMacroobject();
        instance_.ReleaseDispatchRef();
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) {
            ++entry.stage;
            const InitResult result = instance_.CallInitialize(false);
            if (result == InitResult::Failed && !code.StopRequested()) RaiseError(Error::AutomationCannotCreate);
            if (result != InitResult::Done) return false;
        }
        return FinishWith(code, entry, [&] {
            ComPtr<IDispatch> object = instance_.Macro().Project().AddNewMacroobject(instance_);
            if (!object) return RaiseError(Error::AutomationCannotCreate);
            code.NewTempTypedObject(std::move(object), type_);
        });
    }
    void WriteSource(TextBuffer& out) const override { type_.AppendTypeName(out.Append(L"exec: New ")); }

private:
    CodeUnit& code_;
    KV_Macroobject& instance_;
    TypeMask type_;
};

class KV_NewFactorOp : public KV_FactorOp {
public:
    explicit KV_NewFactorOp(TypeMask type) : type_(type) {}

    bool Execute(CodeUnit& code) override
    {
        KV_Type* type = type_.GetType(code);
        ComPtr<IDispatch> object = type ? Query<IDispatch>(type->NewObject(code)) : nullptr;
        if (!object) return Fail(Error::AutomationCannotCreate);
        code.NewTempTypedObject(std::move(object), type_);
        return Done(code);
    }
    TypeMask GetTypeMask() const final { return type_; }
    void WriteSource(TextBuffer& out) const final { type_.AppendTypeName(out.Append(L"New ")); }

protected:
    TypeMask type_;
};

class KV_MacroNewFactorOp final : public KV_NewFactorOp {
public:
    using KV_NewFactorOp::KV_NewFactorOp;

    bool Execute(CodeUnit& code) override { return PushNewInstance(code, type_); }
};

/// A module as source text names it.
struct NamedModule {
    KV_Macroobject& object;
    bool isMe;

    KV_Macroobject* Instance(CodeUnit& code) const { return isMe ? code.GetMacroobjectFor(object.Macro()) : &object; }
    WideText Name() const { return isMe ? WideText(L"Me") : object.GetName(); }

    /// Has the instance initialised unless the entry is past that. False when that has to be waited for, or fails.
    bool Prepare(CodeUnit& code, RunEntry& entry) const
    {
        if (entry.stage != RunEntry::kStart) return true;
        ++entry.stage;
        KV_Macroobject* instance = Instance(code);
        if (instance && isMe) return true;
        // The default instance of a class is only the pattern of the others, and has no variables.
        if (!instance || instance->IsDisconnected() || instance->Macro().IsClassModule())
            return Fail(Error::AutomationCannotCreate);
        const InitResult result = instance->CallInitialize(false);
        if (result == InitResult::Failed && !code.StopRequested()) RaiseError(Error::AutomationCannotCreate);
        return result == InitResult::Done;
    }
};

/// Runs `node` with `instance` current, for which the caller has made room. A frame keeps the instance current only
/// when the node has to wait; the run counted for `held`, when there is one, ends with the node.
[[gnu::always_inline]] inline bool RunWithInstanceCurrent(CodeUnit& code, KV_Macroobject* instance, KV_& node,
                                                          KV_Macroobject* held, RunStack::StepRoom& room)
{
    const size_t depth = code.MacroobjectDepth();
    code.PushMacroobject(instance);
    const auto withdraw = [&] {
        code.WithdrawMacroobject(depth);
        if (held) held->ReleaseExec();
    };
    bool finished;
    try {
        finished = node.Execute(code);
    } catch (const std::bad_alloc&) {
        withdraw();
        throw;
    }
    if (finished) {
        code.PopMacroobject();
        if (held) held->ReleaseExec();
        return Done(code);
    }
    KV_Help* scope;
    try {
        scope = &MakeFrame<InstanceScope>(code, code, node, held);
    } catch (const std::bad_alloc&) {
        withdraw();
        throw;
    }
    room.PushPending({scope, RunEntry::kStart + 1});
    return false;
}

class KV_MacroobjectFactorOp final : public KV_FactorOp {
public:
    explicit KV_MacroobjectFactorOp(NamedModule module) : module_(module) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        return module_.Prepare(code, entry) && FinishWith(code, entry, [&] {
                   code.NewTempTypedObject(GetInstanceObject(*module_.Instance(code)), GetTypeMask());
               });
    }
    TypeMask GetTypeMask() const override { return module_.object.GetTypeMask(); }
    void WriteSource(TextBuffer& out) const override { out.Append(module_.Name()); }

private:
    NamedModule module_;
};

/// Ends the entry by running the member in the instance.
bool FinishInInstance(CodeUnit& code, RunEntry& entry, KV_Macroobject& instance, KV_Op& member,
                      ComPtr<IDispatch> keeper = {})
{
    entry.stage = RunEntry::kFinished;
    return RunInInstance(code, &instance, member, std::move(keeper));
}

class ModuleMemberOperand final : public MemberOperand {
public:
    ModuleMemberOperand(NamedModule module, KV_Op& member) : MemberOperand(member), module_(module) {}

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (IsFinished(entry)) return true;
        return module_.Prepare(code, entry) && FinishInInstance(code, entry, *module_.Instance(code), member_);
    }
    void WriteSource(TextBuffer& out) const override { member_.WriteSource(out.Append(module_.Name()).Append(L".")); }

    // A member of the module's own running instance, as Me names it, is the member itself.
    RegValue EmitReg(RegBuilder& builder) override { return module_.isMe ? member_.EmitReg(builder) : RegValue{}; }
    bool EmitRegEffect(RegBuilder& builder) override { return module_.isMe && member_.EmitRegEffect(builder); }

private:
    NamedModule module_;
};

/// Null after raising.
KV_Macroobject* ExpectOwnInstance(CodeUnit& code, IDispatch* object)
{
    KV_Macroobject* instance = object ? MacroObjectFromDispatch(code, object) : nullptr;
    if (!instance && !code.StopRequested()) RaiseError(object ? Error::TypeMismatch : Error::ObjectIsNothing);
    return instance;
}

/// The same for code that was compiled against `module`, and would misread the variables of any other.
KV_Macroobject* ExpectInstanceOf(CodeUnit& code, IDispatch* object, const KV_Macro* module)
{
    KV_Macroobject* instance = ExpectOwnInstance(code, object);
    if (!instance) return nullptr;
    if (&instance->Macro() != module) return Failure<KV_Macroobject*>(Error::TypeMismatch);
    return instance->IsDisconnected() ? Failure<KV_Macroobject*>(Error::ObjectIsNothing) : instance;
}

class KV_MacrodispFactorOp final : public MemberOperand {
public:
    KV_MacrodispFactorOp(const KV_Macro* module, KV_Op& object, KV_Op& member)
        : MemberOperand(member), module_(module), object_(object)
    {
    }

    bool Execute(CodeUnit& code) override { return RunSteps(*this, code); }
    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (IsFinished(entry)) return true;
        if (!RunFirst(object_, code, entry)) return false;
        if (member_.CallsProcedure()) {
            RunStack::StepRoom room(code.GetRunStack());
            code.MakeRoomForMacroobject();
            if (KV_Macroobject* instance = HoldInstance(code)) return CallInInstance(code, entry, *instance, room);
        }
        ComPtr<IDispatch> object = code.PopAsDispatch();
        KV_Macroobject* instance = ExpectInstanceOf(code, object.Get(), module_);
        return instance && FinishInInstance(code, entry, *instance, member_, std::move(object));
    }

    void WriteSource(TextBuffer& out) const override
    {
        object_.WriteSource(out);
        member_.WriteSource(out.Append(L"."));
    }

    // The member's call takes the aim at the instance, or the register code does not hold it.
    RegValue EmitReg(RegBuilder& builder) override
    {
        if (!AimAtInstance(builder)) return {};
        const RegValue value = member_.EmitReg(builder);
        return builder.TookAim() ? value : RegValue{};
    }
    bool EmitRegEffect(RegBuilder& builder) override
    {
        if (!AimAtInstance(builder)) return false;
        const bool done = member_.EmitRegEffect(builder);
        return builder.TookAim() && done;
    }

private:
    bool AimAtInstance(RegBuilder& builder) const
    {
        if (object_.IsWithObject()) return builder.AimAtWith(module_);
        if (const KV_Var* object = object_.GetVar(false)) return builder.AimAtInstance(object, module_);
        return object_.EmitRegAim(builder, module_);
    }

    /// The live instance of the module that the object on top belongs to, with a run counted for it, which keeps it
    /// as a reference to the object would. Null for anything else, which the ordinary way handles or reports.
    KV_Macroobject* HoldInstance(CodeUnit& code) const
    {
        KV_Value& holder = code.TopValue();
        IDispatch* object = holder.IsObject() ? holder.GetDispatch() : nullptr;
        KV_Macroobject* instance = object ? MacroObjectFromDispatch(code, object) : nullptr;
        if (!instance || &instance->Macro() != module_ || instance->IsDisconnected() || !instance->IsAcquired())
            return nullptr;
        instance->AcquireExec();
        return instance;
    }

    /// Calls the procedure with the instance current and no reference to its object.
    bool CallInInstance(CodeUnit& code, RunEntry& entry, KV_Macroobject& instance, RunStack::StepRoom& room) const
    {
        code.PopValue();
        entry.stage = RunEntry::kFinished;
        return RunWithInstanceCurrent(code, &instance, member_, &instance, room);
    }

    const KV_Macro* module_;
    KV_Op& object_;
};

class KV_MacroDefExtFactorOp final : public MemberOperand {
public:
    KV_MacroDefExtFactorOp(KV_DefExt& extension, KV_Op& member) : MemberOperand(member), extension_(extension) {}

    bool Execute(CodeUnit& code) override
    {
        IDispatch* object = extension_.EnsureObject();
        KV_Macroobject* instance = object ? MacroObjectFromDispatch(code, object) : nullptr;
        if (!instance) return Fail(Error::ObjectIsNothing);
        return RunInInstance(code, instance, member_, ComPtr(object));
    }

    void WriteSource(TextBuffer& out) const override
    {
        out.Append(extension_.GetName());
        if (extension_.IsObject()) out.Append(L".");
        member_.WriteSource(out);
    }

private:
    KV_DefExt& extension_;
};

class KV_AddressofFactorOp final : public KV_FactorOp {
public:
    KV_AddressofFactorOp(KV_Expr* object, KV_UserBlock& procedure) : object_(object), procedure_(procedure) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (object_ && !RunFirst(*object_, code, entry)) return false;
        return FinishWith(code, entry, [&] {
            const ComPtr<IDispatch> object = object_ ? code.PopAsDispatch() : nullptr;
            KV_Macroobject* instance = object_ ? ExpectInstanceOf(code, object.Get(), &procedure_.Macro())
                                               : code.GetMacroobjectFor(procedure_.Macro());
            if (instance) code.NewTempObject(GetDelegateObject(*instance, procedure_), KV_OBJECT);
        });
    }
    TypeMask GetTypeMask() const override { return KV_OBJECT; }

    void WriteSource(TextBuffer& out) const override
    {
        out.Append(L"AddressOf ");
        if (object_) {
            object_->WriteSource(out);
            out.Append(L".");
        }
        out.Append(procedure_.GetName());
    }

private:
    KV_Expr* object_;
    KV_UserBlock& procedure_;
};

} // namespace

KV_Macro* ModuleOfType(CodeUnit& code, TypeMask type)
{
    KV_Type* declared = type.IsSpecificObjectType() ? type.GetType(code) : nullptr;
    KV_Macro* module = declared ? declared->GetMacro() : nullptr;
    return module && module->ObjectType() == declared ? module : nullptr;
}

bool RunInInstance(CodeUnit& code, KV_Macroobject* instance, KV_& node, ComPtr<IDispatch> keeper)
{
    return RunFrame<InstanceScope>(code, code, instance, node, std::move(keeper));
}

bool RunInCallersInstance(CodeUnit& code, KV_Macroobject* caller, KV_& node)
{
    RunStack::StepRoom room(code.GetRunStack());
    code.MakeRoomForMacroobject();
    return RunWithInstanceCurrent(code, caller, node, nullptr, room);
}

bool PushNewInstance(CodeUnit& code, TypeMask type)
{
    KV_Macro* module = ModuleOfType(code, type);
    KV_Macroobject* instance = module ? module->Project().CreateMacroobject(*module, {}) : nullptr;
    // An instance that refuses its first reference destroys itself.
    if (!instance || !instance->AddDispatchRef()) {
        if (!code.StopRequested()) RaiseError(Error::AutomationCannotCreate);
        return false;
    }
    // The reference is the frame's once it is made, and given back here when there is no memory to make it.
    KV_Help* frame;
    try {
        frame = &MakeFrame<InstanceCreation>(code, code, *instance, type);
    } catch (const std::bad_alloc&) {
        instance->ReleaseDispatchRef();
        throw;
    }
    return ExecuteNewFrame(*frame, code) && Done(code);
}

KV_Op* MakeNewOperand(KV_Parse& parser, TypeMask type)
{
    if (ModuleOfType(parser.Code(), type)) return MakeNode<KV_MacroNewFactorOp>(parser, type);
    return MakeNode<KV_NewFactorOp>(parser, type);
}

KV_Op* MakeModuleOperand(KV_Parse& parser, KV_Macroobject& module, KV_Op* member)
{
    const Parsing* parsing = parser.GetParsing();
    const NamedModule named{module, parsing && &parsing->Macro() == &module.Macro()};
    if (member) return MakeNode<ModuleMemberOperand>(parser, named, *member);
    return MakeNode<KV_MacroobjectFactorOp>(parser, named);
}

KV_Op* MakeInstanceMemberOperand(KV_Parse& parser, KV_Op& object, KV_Op& member)
{
    return MakeNode<KV_MacrodispFactorOp>(parser, ModuleOfType(parser.Code(), object.GetTypeMask()), object, member);
}

KV_Op* MakeExtensionMemberOperand(KV_Parse& parser, KV_DefExt& extension, KV_Op& member)
{
    return MakeNode<KV_MacroDefExtFactorOp>(parser, extension, member);
}

KV_Op* MakeAddressofOperand(KV_Parse& parser, KV_Expr* object, KV_UserBlock& procedure)
{
    return MakeNode<KV_AddressofFactorOp>(parser, object, procedure);
}

} // namespace kvb
