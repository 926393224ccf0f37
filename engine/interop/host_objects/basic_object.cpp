// The built-ins as an IDispatch. The id of a member is the token of its name.
#include "engine/codeunit/code.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/registry.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/runtime/desktop/key_playback.h"

namespace kvb {

namespace {

/// A member that is an operator, a constant or a statement in the language, so that no built-in stands behind it.
struct SyntaxMember {
    Token token;
    UINT minArguments;
    UINT maxArguments;
    /// The arguments are on the stack. Leaves the result, if there is one, on top.
    void (*run)(CodeUnit& code, Token token, UINT count);
    bool hasResult = true;
};

void ApplyOperator(CodeUnit& code, Token token, UINT)
{
    code.TopValue().UnaryOp(code, GetKeywordRegistry().FindMonadicOp(code.GetDialect(), token)->number, nullptr);
}

/// A type can only be given by its name here.
TypeMask PopTypeName(CodeUnit& code)
{
    TextParseScope text(code, code.PopAsOwnedWString(TextMode::Locale), true);
    const TypeMask type = ParseAsTypeWithArray(text.Parser());
    return type.IsNone() ? Failure<TypeMask>(Error::TypeMismatch) : type;
}

void ApplyCast(CodeUnit& code, Token token, UINT)
{
    const CastKind kind = token == Token::CType     ? CastKind::CType
                          : token == Token::TryCast ? CastKind::Try
                                                    : CastKind::Direct;
    if (const TypeMask type = PopTypeName(code); !type.IsNone()) code.TopValue().CastOnStack(code, kind, type);
}

void PushNetType(CodeUnit& code, Token, UINT)
{
    if (const TypeMask type = PopTypeName(code); !type.IsNone()) code.NewTempBoxed(NetTypeFromTypeMask(type));
}

void PushPlatform(CodeUnit& code, Token token, UINT) { code.NewTempBool(token == Token::Win32); }

void PushErrObject(CodeUnit& code, Token, UINT) { code.NewTempObject(ComPtr(code.Owner().ErrObject()), KV_OBJECT); }

void PauseRun(CodeUnit& code, Token, UINT) { code.CodeImpCommand(RunCommand::Stop); }

void SendGivenKeys(CodeUnit& code, Token, UINT count)
{
    const bool wait = count > 1 && !code.TopValue().IsMissing() && code.TopValue().GetBool();
    const OwnedWString keys = code.Values().FromTop(count - 1).ToOwnedWString(TextMode::Locale);
    if (!code.StopRequested()) SendKeys(code, keys, wait);
}

constexpr SyntaxMember kOperatorMember{Token::op, 1, 1, ApplyOperator};

constexpr SyntaxMember kSyntaxMembers[] = {
    {Token::CType, 2, 2, ApplyCast},      {Token::DirectCast, 2, 2, ApplyCast},
    {Token::TryCast, 2, 2, ApplyCast},    {Token::GetType, 1, 1, PushNetType},
    {Token::Win16, 0, 0, PushPlatform},   {Token::Win32, 0, 0, PushPlatform},
    {Token::Win64, 0, 0, PushPlatform},   {Token::Err, 0, 0, PushErrObject},
    {Token::Stop, 0, 0, PauseRun, false}, {Token::SendKeys, 1, 2, SendGivenKeys, false},
};

bool IsBuiltin(CodeUnit& code, Token token)
{
    return static_cast<size_t>(token) < kTokenCount && GetKeywordRegistry().FindBuiltin(code.GetDialect(), token);
}

const SyntaxMember* FindSyntaxMember(CodeUnit& code, Token token)
{
    if (static_cast<size_t>(token) >= kTokenCount || code.LookupKeyword(GetTokenText(token)) != token) return nullptr;
    for (const SyntaxMember& member : kSyntaxMembers)
        if (member.token == token) return &member;
    const MonadicDescriptor* op = GetKeywordRegistry().FindMonadicOp(code.GetDialect(), token);
    return op && op->precedence == kFunctionPrecedence ? &kOperatorMember : nullptr;
}

HRESULT InvokeSyntaxMember(CodeUnit& code, const SyntaxMember& member, Token token, const ComCall& call)
{
    const UINT count = call.arguments.cArgs;
    if (count < member.minArguments || count > member.maxArguments) return DISP_E_BADPARAMCOUNT;
    if (call.result && !member.hasResult) return DISP_E_TYPEMISMATCH;

    const EvalScope evaluation(code, {.dialect = code.GetDialect()});
    const size_t depth = code.Values().Count();
    ScopeExit cleanUp([&] { code.PopValuesTo(depth); });
    for (UINT slot = count; slot-- > 0;) code.NewTempUntyped(VariantCopyByValue(call.arguments.rgvarg[slot]));
    if (!code.StopRequested()) member.run(code, token, count);
    if (call.result && !code.StopRequested())
        ReplaceContents(*call.result, VariantCopyByValue(code.PopAsUnboxedVariant()).Detach());
    return code.StopRequested() ? ErrorStateToExcepInfo(code, call.exception) : S_OK;
}

class KV_BasicObject final : public DescribedObject<KVB> {
public:
    explicit KV_BasicObject(CodeUnit& code) : code_(code.Owner()) {}

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (iid == IID_NULL && count > 1) return DISP_E_PARAMNOTFOUND;
        const ComPtr<KV_Code> unit = code_.Get();
        if (!unit) return E_FAIL;
        return GetIdOfSingleName(iid, names, count, ids, [&code = unit->Unit()](WideText name) {
            const Token token = code.LookupKeyword(name);
            return IsBuiltin(code, token) || FindSyntaxMember(code, token) ? DISPID{ToNumber(token)} : DISPID_UNKNOWN;
        });
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        return ServeInvoke(iid, flags, arguments, result, exception, badArgument,
                           [&](const ComCall& call) { return Call(member, call); });
    }

private:
    IUnknown* FindInterface(REFIID iid) override
    {
        return iid == IID_ISupportErrorInfo ? &errorInfo_ : DescribedObject::FindInterface(iid);
    }

    HRESULT Call(DISPID member, const ComCall& call)
    {
        const CodeUnitHold hold(code_);
        if (!hold) return ReportBasicCallFailed(call.exception);
        if (hold.IsWrongThread()) return E_FAIL;
        if (!(call.flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_TYPEMISMATCH;
        if (call.arguments.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (static_cast<size_t>(member) >= kTokenCount) return DISP_E_MEMBERNOTFOUND;

        CodeUnit& code = hold.Unit();
        const auto token = static_cast<Token>(member);
        // A keyword that the host has blocked must not be had by way of this object.
        if (code.IsTokenBlocked(token)) return ErrorToExcepInfo(Error::FeatureDisabled, call.exception);
        if (IsBuiltin(code, token)) return BuiltinInvoke(code, token, call);
        const SyntaxMember* syntax = FindSyntaxMember(code, token);
        return syntax ? InvokeSyntaxMember(code, *syntax, token, call) : DISP_E_MEMBERNOTFOUND;
    }

    KV_SupportErrorInfo errorInfo_{*this, IID_IDispatch};
    CodeUnitLink code_;
};

} // namespace

ComPtr<IDispatch> CreateBasicObject(CodeUnit& code) { return MakeCom<KV_BasicObject>(code); }

} // namespace kvb
