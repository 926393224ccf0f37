#include "engine/interop/module_objects/module_object.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/module_objects/macro_dispatch.h"

namespace kvb {

namespace {

constexpr const wchar_t* kNewInstanceOperation = L"CreateModuleNewInstance";
constexpr const wchar_t* kDefaultInstanceOperation = L"CreateModuleDefaultInstance";

ComPtr<IDispatch> NoteObject(TraceScope& trace, ComPtr<IDispatch> object)
{
    trace.ToResults();
    trace.NotePointer(L"Result=", object.Get());
    return object;
}

/// The object exists before the initialisers run, so that they can use `Me`.
ComPtr<IDispatch> MakeInitializedObject(KV_Macroobject& instance, KV_UserBlock* target, InstanceHold hold)
{
    if (!instance.AddDispatchRef()) return nullptr;
    ScopeExit giveBack([&] { instance.ReleaseDispatchRef(); });
    ComPtr<KV_Macrodisp> object = MakeCom<KV_Macrodisp>(instance, target);
    if (instance.CallInitialize(true) == InitResult::Failed) object->Disconnect();
    if (!object->Instance()) return nullptr;

    object->SetHold(hold);
    if (hold != InstanceHold::Nothing) giveBack.Dismiss();
    return object;
}

ComPtr<IDispatch> MakeTracedObject(KV_Macroobject& instance, KV_UserBlock* target, InstanceHold hold)
{
    TraceScope trace(instance.Macro().Code(),
                     hold == InstanceHold::NewInstance ? kNewInstanceOperation : kDefaultInstanceOperation,
                     instance.GetMacro());
    return NoteObject(trace, MakeInitializedObject(instance, target, hold));
}

/// `address` is that of the host's object for the instance, in hexadecimal.
ComPtr<IDispatch> FindObjectOfHostObject(const KV_Project& project, std::wstring_view address)
{
    constexpr size_t kDigits = 8;
    constexpr int kHexadecimal = 16;
    const uintptr_t hostObject = wcstoul(OwnedWString(address.substr(0, kDigits)).c_str(), nullptr, kHexadecimal);
    const KV_Macroobject* instance = project.FindNewMacroobject(reinterpret_cast<IDispatch*>(hostObject));
    return ComPtr<IDispatch>(instance ? instance->Macrodisp() : nullptr);
}

ComPtr<IDispatch> LoadMacroObject(CodeUnit& code, std::wstring_view path, bool newInstance)
{
    const ProjectSelection selection(TakeProjectPrefix(code, path));
    KV_Project* project = selection.Get();
    if (!project) return nullptr;

    constexpr std::wstring_view kHostInstance = L"*NewInstance";
    if (StartsWithNoCase(path, kHostInstance))
        return FindObjectOfHostObject(*project, path.substr(kHostInstance.size()));

    const OwnedWString name = code.Host().TakeMacroPathPart(path).value_or(L"");
    if (!code.Owner().CheckHiddenCode() || !code.RunMacroCommand(MacroCommand::KV_LOAD, name, {}, MacroCaller::Host))
        return nullptr;

    const ComPtr<KV_Macro> macro(project->FindMacro(name));
    if (!macro) return nullptr;
    KV_Macroobject& instance = *macro->DefaultInstance();
    return newInstance ? CreateModuleObject(instance, OwnedWString(path)) : GetDefaultInstanceObject(instance);
}

} // namespace

ComPtr<IDispatch> GetInstanceObject(KV_Macroobject& instance)
{
    if (KV_Macrodisp* existing = instance.Macrodisp()) return ComPtr(existing);
    return MakeTracedObject(instance, nullptr, InstanceHold::Instance);
}

ComPtr<IDispatch> GetDefaultInstanceObject(KV_Macroobject& instance)
{
    const KV_Macro& macro = instance.Macro();
    return macro.GetMacroImp() && !macro.IsClassModule() ? GetInstanceObject(instance) : nullptr;
}

ComPtr<IDispatch> GetNewInstanceObject(KV_Macroobject& instance)
{
    return MakeTracedObject(instance, nullptr, InstanceHold::NewInstance);
}

ComPtr<IDispatch> CreateModuleObject(KV_Macroobject& defaultInstance, WideText argument)
{
    KV_Macro& macro = defaultInstance.Macro();
    if (!macro.GetMacroImp() || !macro.HasInstanceKind()) return nullptr;
    KV_Macroobject* instance = macro.Project().CreateMacroobject(macro, argument);
    return instance ? macro.Project().AddNewMacroobject(*instance) : nullptr;
}

ComPtr<IDispatch> GetDelegateObject(KV_Macroobject& instance, KV_UserBlock& procedure)
{
    if (KV_Macrodisp* existing = instance.FindDelegate(procedure)) return ComPtr(existing);
    // A delegate does not keep its instance alive, which may therefore have ended by now.
    ComPtr<IDispatch> delegate = MakeTracedObject(instance, &procedure, InstanceHold::Nothing);
    return delegate && static_cast<KV_Macrodisp&>(*delegate).Instance() ? delegate : nullptr;
}

ComPtr<IDispatch> GetMacroObject(CodeUnit& code, WideText macroName, bool newInstance)
{
    TraceScope trace(code, newInstance ? kNewInstanceOperation : kDefaultInstanceOperation, nullptr, macroName);
    const OwnedWString path = Concat(macroName, macroName.find(L'|') == macroName.npos ? L"|" : L"");
    return NoteObject(trace, LoadMacroObject(code, path, newInstance));
}

KV_Macroobject* MacroObjectFromDispatch(CodeUnit& code, IUnknown* object)
{
    const GUID& identity = code.Owner().Identities().moduleObject;
    // Most objects asked about are the instances' own, which need no call to be recognised.
    if (const KV_Macrodisp* known = object ? KV_Macrodisp::Recognize(object) : nullptr)
        return known->AnswersIdentity(identity) ? known->Instance() : nullptr;
    const KV_Macrodisp* own = OwnObjectOf<KV_Macrodisp>(object, identity);
    return own ? own->Instance() : nullptr;
}

KV_Macrodisp* DelegateFromDispatch(CodeUnit& code, IUnknown* object)
{
    return OwnObjectOf<KV_Macrodisp>(object, code.Owner().Identities().delegate);
}

KV_UserBlock* DelegateTargetFromDispatch(CodeUnit& code, IUnknown* object, KV_Macroobject*& instance)
{
    const KV_Macrodisp* delegate = DelegateFromDispatch(code, object);
    instance = delegate ? delegate->Instance() : nullptr;
    return delegate ? delegate->DelegateTarget() : nullptr;
}

} // namespace kvb
