// IDispatch for the members of a module instance and for the built-ins.
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/host/call_arguments.h"
#include "engine/codeunit/host/host_calls.h"
#include "engine/codeunit/host/method_guard.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/registry.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/ext.h"
#include "engine/runtime/calls/builtin_block.h"

#include <algorithm>

namespace kvb {

namespace {

constexpr WORD kReadFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

HRESULT CopyValueOut(KV_Value& value, VARIANT* result)
{
    Variant contents = ValueToVariant(value);
    return VariantCopyInd(result, &contents);
}

HRESULT AccessVariable(KV_CodeImp& code, IDispatch* caller, KV_Macroobject& instance, KV_Var& variable,
                       const ComCall& call)
{
    if (call.arguments.cArgs != (call.IsPut() ? 1 : 0)) return DISP_E_BADPARAMCOUNT;
    const bool isConstant = variable.GetStorageKind() == StorageKind::Constant;
    if (call.IsPut() ? isConstant : !(call.flags & kReadFlags) || !call.result) return E_INVALIDARG;
    if (!isConstant && !instance.HasVars()) return ErrorToExcepInfo(Error::NotAnObjectReference, call.exception);

    TraceMemberScope trace(code, L"Invoke", &instance, &variable);
    trace.NotePointer(L"Me=", caller);
    const EvalScope scope(
        code, {.depth = EvalOptions::kNoFrame, .dialect = instance.Macro().Language(), .keepsReport = true});
    code.PushMacroobject(&instance);
    const ScopeExit leave([&, base = code.Values().Count()] {
        code.PopValuesTo(base);
        code.PopMacroobject();
    });

    HRESULT outcome = S_OK;
    if (call.IsPut()) {
        const VARIANT& source = call.arguments.rgvarg[0];
        const bool setsObject = call.flags == DISPATCH_PROPERTYPUTREF ||
                                ((call.flags & DISPATCH_PROPERTYPUTREF) && VariantIsObject(source));
        KV_Value& value = code.NewTempUntypedCopy(source);
        variable.GetValue(code, setsObject).CompoundAssign(code, value, setsObject ? AssignKind::Set : AssignKind::Let);
    } else {
        outcome = CopyValueOut(variable.GetValue(code), call.result);
    }
    return code.StopRequested() ? ErrorStateToExcepInfo(code, call.exception) : outcome;
}

/// The accessor that the flags of the call ask for.
HRESULT ChooseAccessor(KV_UserBlock*& procedure, const ComCall& call)
{
    KV_UserBlock* setter = procedure->FindVariant(ProcKind::Set);
    KV_UserBlock* letter = procedure->FindVariant(ProcKind::Let);
    if (!letter && call.arguments.cArgs > 0 && VariantIsObject(call.arguments.rgvarg[0])) letter = setter;
    const bool reads = call.IsPut() ? call.flags & DISPATCH_PROPERTYGET : call.flags & kReadFlags;

    KV_UserBlock* chosen = nullptr;
    for (KV_UserBlock* candidate :
         {reads ? procedure->FindVariant(ProcKind::Get) : nullptr, call.flags & DISPATCH_PROPERTYPUT ? letter : nullptr,
          call.flags & DISPATCH_PROPERTYPUTREF ? setter : nullptr}) {
        if (candidate && chosen && candidate != chosen) return E_INVALIDARG;
        if (candidate) chosen = candidate;
    }
    if (!chosen || !chosen->IsPublic()) return DISP_E_MEMBERNOTFOUND;
    if (call.arguments.cNamedArgs != (call.IsPut() ? 1 : 0)) return DISP_E_NONAMEDARGS;
    procedure = chosen;
    return S_OK;
}

HRESULT ReadConstantMember(KV_& member, const ComCall& call)
{
    if (!(call.flags & kReadFlags) || !call.result) return E_INVALIDARG;
    if (member.GetSymbolKind() == SymbolKind::Extension) {
        Variant object(static_cast<KV_Ext&>(member).GetDispatch());
        return VariantCopy(call.result, &object);
    }
    KV_Value* value = member.GetConstValue();
    return value ? CopyValueOut(*value, call.result) : DISP_E_MEMBERNOTFOUND;
}

HRESULT FindParameterIds(KV_& member, std::span<LPOLESTR> names, DISPID* ids)
{
    const KV_Block* procedure = AsBlock(&member);
    for (size_t i = 1; i < names.size(); ++i) {
        ids[i] = procedure ? procedure->FindArg(WideText(names[i])) : DISPID_UNKNOWN;
        if (ids[i] < 0) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
}

} // namespace

HRESULT MacroGetIdsOfNames(KV_Code& unit, KV_Macroobject& instance, KV_* delegateMember, std::span<LPOLESTR> names,
                           DISPID* ids)
{
    if (names.empty() || !ids) return E_INVALIDARG;
    std::fill_n(ids, names.size(), DISPID_UNKNOWN);
    return EnterMethod(unit, L"KV_Code::macrogetidsofnames", [&] {
        const WideText name = names[0];
        if (delegateMember) {
            if (!EqualsNoCase(name, L"Invoke")) return DISP_E_MEMBERNOTFOUND;
            ids[0] = kDelegateInvokeId;
            return FindParameterIds(*delegateMember, names, ids);
        }
        const int index = instance.GetMemberIndex(name);
        KV_* member = index == KV_Macro::kNoMember ? nullptr : instance.GetMemberByIndex(index);
        if (!member) return DISP_E_MEMBERNOTFOUND;
        ids[0] = index + 1;
        return FindParameterIds(*member, names, ids);
    });
}

HRESULT MacroDispInvoke(KV_Code& unit, IDispatch* caller, KV_Macroobject& instance, DISPID id, const ComCall& call,
                        HostCallKind kind)
{
    return EnterMethod(unit, L"KV_Code::macrodispinvoke", [&] {
        KV_CodeImp& code = unit.Imp();
        if (code.Exec().IsErrorHalted() && !code.Evaluation())
            return ErrorToExcepInfo(Error::BasicHalted, call.exception);
        if (call.badArgument) *call.badArgument = static_cast<UINT>(-1);

        KV_* member = id >= 0 ? instance.GetMemberByIndex(id - 1) : nullptr;
        if (!member) return DISP_E_MEMBERNOTFOUND;
        if (call.IsPut() && call.result) return E_INVALIDARG;
        if (KV_Var* variable = AsVariable(member)) {
            return variable->IsPublic() ? AccessVariable(code, caller, instance, *variable, call)
                                        : DISP_E_MEMBERNOTFOUND;
        }
        KV_Block* block = AsBlock(member);
        if (!block) return ReadConstantMember(*member, call);

        KV_UserBlock* procedure = block->AsUserBlock();
        if (!procedure) return DISP_E_MEMBERNOTFOUND;
        if (procedure->IsProperty()) {
            if (const HRESULT refusal = ChooseAccessor(procedure, call); FAILED(refusal)) return refusal;
        } else if (!(call.flags & kReadFlags)) {
            return E_INVALIDARG;
        }
        return CallHandler(unit, L"Invoke", caller, procedure, &instance, *procedure, call, kind);
    });
}

HRESULT BuiltinInvoke(CodeUnit& code, Token builtin, const ComCall& call)
{
    const auto* block = static_cast<KV_BuiltinBlock*>(GetKeywordRegistry().FindBuiltin(code.GetDialect(), builtin));
    if (!block) return DISP_E_MEMBERNOTFOUND;
    if (call.result && !block->HasResult()) return DISP_E_TYPEMISMATCH;

    const std::span<VARIANT> arguments(call.arguments.rgvarg, call.arguments.cArgs);
    const int given = arguments.size();
    // Array alone takes its arguments as one array; Choose and CallByName take theirs one by one.
    const bool takesList = builtin == Token::Array;
    const int fixed = takesList ? 0 : block->GetArgCount();
    if (!takesList && given > fixed) return DISP_E_BADPARAMCOUNT;

    const EvalScope scope(code, {.dialect = code.GetDialect(), .keepsReport = true});
    const ScopeExit tidy([&, base = code.Values().Count()] { code.PopValuesTo(base); });
    if (block->HasResult()) code.NewTempDefault(block->GetTypeMask());
    int count = 0;
    for (; count < std::min(given, fixed) && !code.StopRequested(); ++count) {
        ArgumentValueFromVariant(&arguments[given - 1 - count], code, KV_VARIANT, block->IsArgByRef(count));
        if (!code.TopValue().IsMissing()) {
            block->CoerceArgument(code, count);
        } else if (block->GetArgKind(count) == ArgKind::Required) {
            RaiseError(Error::WrongParameterCount);
        }
    }
    if (count < fixed && block->GetArgKind(count) == ArgKind::Required) RaiseError(Error::WrongParameterCount);
    if (takesList && !code.StopRequested()) {
        PushArgumentArray(ImpOf(code), arguments, false);
        ++count;
    }

    if (!code.StopRequested()) block->InvokeBuiltin(code, count, call.result != nullptr);
    if (code.StopRequested()) return ErrorStateToExcepInfo(code, call.exception);
    return call.result ? CopyValueOut(code.TopValue(), call.result) : S_OK;
}

Bstr GetModuleHelpFile(CodeUnit& code, KV_Macro* macro)
{
    return macro ? Bstr(code.Host().MapMacroName(macro->settings.helpFile, macro->GetName())) : Bstr();
}

} // namespace kvb
