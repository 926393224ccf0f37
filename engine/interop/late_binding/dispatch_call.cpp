#include "engine/interop/late_binding/dispatch_call.h"

#include "automation/strings.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"

namespace kvb {

namespace {

const wchar_t* UseLabel(AssignKind use)
{
    if (use == AssignKind::Call) return L" (Call)";
    if (use == AssignKind::Read) return L" (Get)";
    if (use == AssignKind::Set) return L" (Set)";
    return IsLet(use) ? L" (Let)" : L"";
}

bool IsInvokeFailure(SCODE code)
{
    switch (code) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_TYPEMISMATCH:
    case DISP_E_OVERFLOW:
    case DISP_E_BADINDEX:
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: return true;
    default: return false;
    }
}

void RaiseCalleeError(CodeUnit& code, const EXCEPINFO& exception)
{
    const int32_t number = exception.wCode ? exception.wCode : exception.scode;
    // An exception without a number would pass for no error at all.
    code.RaiseRunError(number ? number : ToNumber(Error::Automation), BstrView(exception.bstrSource),
                       BstrView(exception.bstrDescription), BstrView(exception.bstrHelpFile), exception.dwHelpContext,
                       nullptr);
}

Error TypeMismatchOf(const InvokeOutcome& outcome, const DISPPARAMS& arguments)
{
    const bool assigns = arguments.cNamedArgs != 0 && arguments.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    if (outcome.badArgument >= arguments.cArgs || (assigns && outcome.badArgument == 0)) return Error::TypeMismatch;
    return TypeMismatchAt(arguments.cArgs - 1 - outcome.badArgument);
}

} // namespace

void KV_DispExtcall::Dump(DumpWriter& writer) const
{
    writer.Field(L"LateBound: DispId").AppendDecimal(member_).Append(UseLabel(use_));
    writer.Field(L"this").AppendDispatchRef(&object_);
    writer.Field(L"narg", arguments_.cArgs);
    for (UINT position = 0; position < arguments_.cArgs; ++position) {
        const UINT slot = arguments_.cArgs - 1 - position;
        DumpWriter section(writer, L"Arg");
        section.Field(L"name", slot < arguments_.cNamedArgs ? arguments_.rgdispidNamedArgs[slot] : DISPID(position));
        VariantDumpFields(arguments_.rgvarg[slot], section);
    }
}

InvokeArguments::InvokeArguments(size_t count, std::span<const DISPID> namedIds) : count_(count)
{
    if (count >= kInlineSlots) {
        spilled_.resize(count + 1);
        slots_ = spilled_.data();
    }
    if (!namedIds.empty()) {
        ids_.push_back(put_);
        ids_.insert(ids_.end(), namedIds.begin(), namedIds.end());
    }
}

void InvokeArguments::Bind(size_t position, KV_Value& value)
{
    Variant& slot = (*this)[position];
    slot = ValueToVariant(value);
    if (value.IsBoxed()) VariantUnbox(slot);
}

void InvokeArguments::CopyAssignedValue(KV_Value& value)
{
    AssignedValue() = ValueToVariant(value);
    VariantDerefInPlace(AssignedValue());
    if (value.IsBoxed()) VariantUnbox(AssignedValue());
}

DISPPARAMS InvokeArguments::ForCall(bool withAssignedValue)
{
    const std::span<DISPID> ids = HasNames() ? std::span(ids_) : std::span(&put_, 1);
    const UINT skipped = withAssignedValue ? 0 : 1;
    const UINT argumentCount = count_ + 1 - skipped;
    const UINT namedCount = ids.size() - skipped;
    return {argumentCount ? slots_ + skipped : nullptr, namedCount ? ids.data() + skipped : nullptr, argumentCount,
            namedCount};
}

InvokeOutcome SendInvoke(CodeUnit& code, IDispatch& object, DISPID member, WORD flags, DISPPARAMS arguments,
                         AssignKind use, VARIANT* result, OnException onException)
{
    if (member == DISPID_UNKNOWN) return {DISP_E_MEMBERNOTFOUND};
    if (!CheckVariantNesting(std::span(arguments.rgvarg, arguments.cArgs))) return {DISP_E_EXCEPTION};

    // The call may drop the caller's last reference.
    const ComPtr<IDispatch> held(&object);
    InvokeOutcome outcome;
    ExcepInfo exception;
    {
        const KV_DispExtcall record(code, object, member, arguments, use);
        outcome.status = object.Invoke(member, IID_NULL, kEnglishLocale, flags, &arguments, result, &exception,
                                       &outcome.badArgument);
    }
    if (outcome.status != DISP_E_EXCEPTION) return outcome;

    exception.FillIn();
    if (IsInvokeFailure(exception.scode))
        outcome.status = exception.scode;
    else if (onException == OnException::Raise)
        RaiseCalleeError(code, exception);
    return outcome;
}

bool IsShapeFailure(HRESULT status)
{
    return status == DISP_E_MEMBERNOTFOUND || status == DISP_E_BADPARAMCOUNT || status == DISP_E_PARAMNOTOPTIONAL ||
           status == DISP_E_NOTACOLLECTION;
}

Error TypeMismatchAt(size_t position)
{
    constexpr size_t kNumbered = ToNumber(Error::TypeMismatchParam9) - ToNumber(Error::TypeMismatch);
    if (position >= kNumbered) return Error::TypeMismatch;
    return static_cast<Error>(ToNumber(Error::TypeMismatchParam1) + position);
}

bool ReportOutcome(const InvokeOutcome& outcome, const DISPPARAMS& arguments)
{
    switch (outcome.status) {
    case S_OK: return true;
    case DISP_E_EXCEPTION: return false;
    case DISP_E_TYPEMISMATCH: return Failure(TypeMismatchOf(outcome, arguments));
    case DISP_E_MEMBERNOTFOUND: return Failure(Error::AutomationNoSuchMember);
    case DISP_E_OVERFLOW: return Failure(Error::Overflow);
    case DISP_E_BADINDEX: return Failure(Error::AutomationBadIndex);
    }
    if (IsShapeFailure(outcome.status)) return Failure(Error::AutomationWrongParameterCount);
    RaiseHResultError(Error::Automation, outcome.status);
    return false;
}

} // namespace kvb
