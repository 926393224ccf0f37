// The arguments of COM calls: their parameters, their values, and their lines in the trace.
#include "engine/codeunit/host/call_arguments.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/host/host_calls.h"
#include "engine/core/errors.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>

namespace kvb {

namespace {

bool IsOmitted(const VARIANT* argument)
{
    return !argument || (argument->vt == VT_ERROR && argument->scode == DISP_E_PARAMNOTFOUND);
}

OwnedWString NameOfParameter(const KV_UserBlock* procedure, int index)
{
    if (index == DISPID_PROPERTYPUT) return L"NewValue";
    if (procedure && index >= 0 && index < procedure->GetArgCount()) return OwnedWString(procedure->GetArgName(index));
    return TextBuffer().Append(L"Arg").AppendDecimal(index + 1).ToOwnedWString();
}

} // namespace

bool CallArguments::HasParamArray() const
{
    const int listed = procedure_.GetListedArgCount();
    return listed > 0 && procedure_.GetArgKind(listed - 1) == ArgKind::ParamArray;
}

HRESULT CallArguments::Match(const DISPPARAMS& arguments, UINT* badArgument)
{
    if (arguments.cNamedArgs > arguments.cArgs) return E_INVALIDARG;
    std::span<VARIANT> named(arguments.rgvarg, arguments.cNamedArgs);
    std::span<const DISPID> ids(arguments.rgdispidNamedArgs, arguments.cNamedArgs);
    std::span<VARIANT> positional(arguments.rgvarg + arguments.cNamedArgs, arguments.cArgs - arguments.cNamedArgs);
    slots_.assign(procedure_.GetArgCount(), nullptr);

    if (procedure_.IsPropertySetter()) {
        if (named.empty()) return DISP_E_PARAMNOTOPTIONAL;
        slots_.back() = &named.front();
        named = named.subspan(1);
        ids = ids.subspan(1);
    }
    const size_t fixed = procedure_.GetListedArgCount() - (HasParamArray() ? 1 : 0);
    const size_t given = named.size() + positional.size();
    if (HasParamArray() ? given < fixed : given > fixed) return DISP_E_BADPARAMCOUNT;
    if (HasParamArray()) {
        if (!named.empty()) return DISP_E_PARAMNOTOPTIONAL;
        rest_ = positional.first(given - fixed);
        positional = positional.last(fixed);
    }

    for (size_t i = 0; i < named.size(); ++i) {
        const auto slot = static_cast<size_t>(ids[i]);
        if (slot >= fixed || slots_[slot]) return E_INVALIDARG;
        slots_[slot] = &named[i];
    }
    auto next = positional.rbegin();
    for (size_t slot = 0; slot < fixed; ++slot) {
        if (!slots_[slot] && next != positional.rend()) slots_[slot] = &*next++;
        if (!slots_[slot] && procedure_.GetArgKind(slot) == ArgKind::Required) {
            if (badArgument) *badArgument = slot;
            return DISP_E_PARAMNOTOPTIONAL;
        }
    }
    return S_OK;
}

void CallArguments::Push(KV_CodeImp& code, bool byRef) const
{
    const int listed = procedure_.GetListedArgCount();
    if (procedure_.IsPropertySetter()) PushComArgument(code, procedure_, listed, slots_.back(), byRef);
    for (int parameter = 0; parameter < listed && !code.StopRequested(); ++parameter) {
        if (procedure_.GetArgKind(parameter) == ArgKind::ParamArray) {
            PushArgumentArray(code, rest_, byRef);
        } else {
            PushComArgument(code, procedure_, parameter, slots_[parameter], byRef);
        }
    }
}

void PushComArgument(KV_CodeImp& code, const KV_UserBlock& procedure, int parameter, VARIANT* argument, bool byRef)
{
    const TypeMask type = procedure.GetArgType(parameter);
    const ArgKind kind = procedure.GetArgKind(parameter);
    const bool writesBack = byRef && procedure.IsArgByRef(parameter);
    if (kind > ArgKind::Required && IsOmitted(argument)) {
        code.NewTempMissing();
    } else {
        ArgumentValueFromVariant(argument, code, type, writesBack);
    }
    if (!code.StopRequested())
        code.TopValue().CoerceOnStack(code, type, !writesBack, kind, procedure.GetArgDefault(parameter));
}

void PushArgumentArray(KV_CodeImp& code, std::span<VARIANT> arguments, bool byRef)
{
    Variant array;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, arguments.size());
    if (!array.parray) throw std::bad_alloc();
    array.vt = VT_ARRAY | VT_VARIANT;

    auto* element = static_cast<VARIANT*>(array.parray->pvData);
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument, ++element) {
        const HRESULT copied = byRef ? VariantCopy(element, &*argument) : VariantCopyInd(element, &*argument);
        if (FAILED(copied)) RaiseHResultError(Error::TypeMismatch, copied);
    }
    code.NewTempVariant(std::move(array));
}

void TraceVariantArg(CodeUnit& code, std::wstring_view name, const VARIANT& argument)
{
    TraceScope& trace = CurrentTrace(code);
    if (!trace.IsActive()) return;
    TextBuffer text;
    const VARIANT* value = &argument;
    for (; value->vt == kVariantReference; value = value->pvarVal)
        text.Append(L"Variant@").AppendPrefixedHex(value->pvarVal).Append(L"^");
    if (IsByRef(*value)) {
        const TypeMask type = TypeMask::FromVarType(value->vt & VT_TYPEMASK);
        text.Append(TypeMaskName(type)).Append(L"@").AppendPrefixedHex(value->byref).Append(L"^");
    }
    VariantDisplayText(*value, text);
    trace.Note(Concat(name, L"="), text.View());
}

void TraceVariantArgs(CodeUnit& code, const DISPPARAMS& arguments, const KV_UserBlock* procedure, bool afterCall,
                      bool isPut)
{
    if (!CurrentTrace(code).IsActive()) return;
    for (UINT position = 0; position < arguments.cArgs; ++position) {
        const UINT index = arguments.cArgs - 1 - position;
        const VARIANT& argument = arguments.rgvarg[index];
        if (afterCall && !IsByRef(argument)) continue;
        int parameter = index < arguments.cNamedArgs ? arguments.rgdispidNamedArgs[index] : position;
        if (isPut && index == 0) parameter = DISPID_PROPERTYPUT;
        TraceVariantArg(code, NameOfParameter(procedure, parameter), argument);
    }
}

} // namespace kvb
