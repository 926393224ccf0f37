// Built-ins that reach into the engine and the process: evaluation, errors, the environment, waiting and addresses.
#include "base/com_object.h"
#include "base/handles.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/runtime/calls/builtin.h"

#include <cwchar>

namespace kvb {
namespace {

void Eval(BuiltinCall& call)
{
    const AssignKind use = call.valueUsed ? AssignKind::Read : AssignKind::Call;
    if (!call.code.EvaluateVariant(call.Text(0), call.Int16(1), use) || !call.valueUsed) return;
    call.result->AssignFrom(call.code.TopValue());
    call.code.PopValue();
}

void Assign(BuiltinCall& call)
{
    const OwnedWString target = call.Text(0), source = call.Text(1);
    const size_t depth = call.code.Values().Count();
    EvalScope scope(call.code, {.depth = call.Int16(2), .errors = EvalErrors::Untrapped});
    if (scope.EvaluateText(source) && !target.empty()) scope.EvaluateText(target, AssignKind::Let);
    call.code.PopValuesTo(depth);
}

/// As a statement it raises the error, as a function it describes it.
void ErrorByNumber(BuiltinCall& call)
{
    if (!call.valueUsed && !call.Optional(0)) return RaiseError(Error::InvalidArgument);
    const Errorstate& current = call.code.CurrentError();
    const int32_t number = call.Int32(0, current.code);

    if (call.valueUsed && number == current.code)
        call.result->SetText(current.text);
    else if (!std::in_range<uint16_t>(number))
        RaiseError(Error::Overflow);
    else if (call.valueUsed)
        call.result->SetText(LoadErrorText(static_cast<Error>(number)));
    else
        RaiseError(static_cast<Error>(number));
}

void CallersLine(BuiltinCall& call)
{
    const int outward = call.Int16(0) + 1;
    const int depth = outward < 0 ? outward + call.code.StackDepth() : outward;
    call.result->SetText(depth < 0 ? OwnedWString() : call.code.CallersLine(depth));
}

OwnedWString EnvironmentValue(const OwnedWString& name)
{
    OwnedWString value(GetEnvironmentVariableW(name.c_str(), nullptr, 0), L'\0');
    const size_t length = GetEnvironmentVariableW(name.c_str(), value.data(), value.size());
    value.resize(length < value.size() ? length : 0);
    return value;
}

OwnedWString EnvironmentEntry(int number)
{
    const Unique<wchar_t*, FreeEnvironmentStringsW> block(GetEnvironmentStringsW());
    // The entries without a name keep the current directories of the drives.
    for (const wchar_t* entry = block.Get(); entry && *entry; entry += std::wcslen(entry) + 1)
        if (*entry != L'=' && --number == 0) return entry;
    return {};
}

void Environ(CodeUnit& code, KV_Value* argument, KV_Value& result)
{
    if (argument->GetContentVarType() == VT_BSTR)
        return result.SetText(EnvironmentValue(argument->ToOwnedWString(TextMode::Locale)));
    const int number = argument->GetInt16();
    if (code.StopRequested()) return;
    if (number < 1) return RaiseError(Error::InvalidArgument);
    result.SetText(EnvironmentEntry(number));
}

void Wait(BuiltinCall& call) { call.WaitFor(std::make_unique<PendingCall>(), 0); }

enum class Address { OfStorage, Stored };

/// Keeps the text of a temporary for as long as the address that was taken of it.
class KeptText final : public ComObject<IUnknown> {
public:
    explicit KeptText(Bstr text) : text_(std::move(text)) {}

private:
    Bstr text_;
};

bool HoldsPointer(VARTYPE type)
{
    return type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN || type & VT_ARRAY;
}

/// What the value stores: a Variant's text, object or array too.
const void* StoredAddress(KV_Value& value, Address which)
{
    if (const VARIANT* variant = value.GetVariantPtr()) {
        const bool stored = which == Address::Stored && HoldsPointer(VariantContentType(*variant));
        return stored ? VariantData<void*>(*variant) : &LastInChain(*variant);
    }
    const TypeMask type = value.GetTypeMask();
    if (BSTR* text = which == Address::Stored ? value.GetTextSlot() : nullptr) return *text;
    const void* address = value.GetDataPtr();
    const bool storesPointer = type.IsString() || type.IsObjectReference() || type.IsArray();
    if (which == Address::Stored && storesPointer && address) address = *static_cast<void* const*>(address);
    return address;
}

/// The address of a temporary's text or object, which lives on with `result`: a DLL that is given the address reads
/// it before the call returns.
const void* KeepStoredOfTemporary(CodeUnit& code, KV_Value& argument, KV_Value& result)
{
    ValueAnchor anchor;
    const void* address = nullptr;
    if (argument.GetContentVarType() == VT_BSTR) {
        Bstr text = argument.GetBSTRDefault(TextMode::NullAsEmpty);
        address = text.Get();
        if (address) anchor.owner = MakeCom<KeptText>(std::move(text));
    } else {
        address = StoredAddress(argument, Address::Stored);
        anchor.owner = ComPtr<IUnknown>(argument.GetUnknown());
    }
    code.Values().AnchorValue(result, std::move(anchor));
    return address;
}

template <Address which>
void AddressOfValue(CodeUnit& code, KV_Value* argument, KV_Value& result)
{
    if (code.IsNetDialect()) return RaiseError(Error::BuiltinNotImplemented);
    const VARTYPE content = argument->GetContentVarType();
    const bool keepsTemporary = which == Address::Stored && argument->IsTemp() && !(content & VT_ARRAY);
    const void* address = keepsTemporary && HoldsPointer(content) ? KeepStoredOfTemporary(code, *argument, result)
                                                                  : StoredAddress(*argument, which);
    result.SetInt32(reinterpret_cast<int32_t>(address));
}

} // namespace

BuiltinFamily EngineBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Assign, "$$[%", kNoResult, Assign),
        Builtin(Token::CallersLine, "[%", KV_STR, CallersLine),
        Builtin(Token::Environ, "?", KV_STR, Environ),
        Builtin(Token::Error, "[&", KV_STR, ErrorByNumber),
        Builtin(Token::ErrorToString, "&", KV_STR, ErrorByNumber).NetOnly(),
        Builtin(Token::Eval, "$[%", KV_VARIANT, Eval),
        Builtin(Token::Execute, "$[%", kNoResult, Eval),
        Builtin(Token::ObjPtr, ".", KV_INT32, AddressOfValue<Address::Stored>),
        Builtin(Token::StrPtr, "S", KV_INT32, AddressOfValue<Address::Stored>),
        Builtin(Token::VarPtr, "*", KV_INT32, AddressOfValue<Address::OfStorage>),
        Builtin(Token::Wait, "[#", kNoResult, Wait),
    };
    return kFamily;
}

} // namespace kvb
