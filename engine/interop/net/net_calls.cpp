#include "engine/interop/net/net_calls.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/interop/extensions/ext.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/extensions/name_resolution.h"
#include "engine/interop/module_objects/macro_dispatch.h"

namespace kvb {

namespace {

/// Marks an InvokeKind as the call type of `CallByName`.
constexpr int kExplicitCallType = 0x8000;

/// The boxes of the top `count` values, lowest first. Null after raising.
SafeArray PackBoxArgs(CodeUnit& code, size_t count)
{
    SafeArray array(SafeArrayCreateVector(VT_DISPATCH, 0, count));
    if (!array) return Failure<SafeArray>(Error::OutOfMemory);
    for (size_t position = 0; position < count; ++position) {
        ComPtr<_Box> box = code.Values().FromTop(count - 1 - position).GetBoxedObject();
        static_cast<_Box**>(array->pvData)[position] = (box ? box : CreateNetBox()).Detach();
    }
    return array;
}

/// What differs between the bridge's two ways to use a member.
using NetMemberCall = FunctionRef<HRESULT(BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names,
                                          _Box** exception, _Box** result)>;

ComPtr<_Box> UseMemberOnce(CodeUnit& code, IUnknown& callee, const NetMemberUse& use, NetMemberCall call)
{
    const bool assigns = !use.callType && IsStore(use.kind);
    const size_t count = use.argumentCount + assigns;
    const short kind = use.callType ? static_cast<short>(*use.callType | kExplicitCallType)
                                    : NetInvokeKind(assigns ? AssignKind::Let : use.kind, use.throughType);

    SafeArray arguments = count ? PackBoxArgs(code, count) : SafeArray();
    if (code.StopRequested()) {
        code.PopValues(count);
        return nullptr;
    }

    const Bstr name = use.name.empty() ? Bstr() : ToBstr(use.name);
    ComPtr<_Box> exception;
    ComPtr<_Box> result;
    const HRESULT status =
        call(name.Get(), kind, arguments.Get(), MakeNameArray(use.argumentNames).Get(), exception.Put(), result.Put());
    if (count) WriteBackBoxArgs(code, std::move(arguments), count, assigns);
    if (FAILED(status) || exception) HResultToError(&callee, FAILED(status) ? status : S_OK, exception.Get());
    return result;
}

/// A compound assignment reads the member, combines, and assigns with the same arguments.
ComPtr<_Box> UseMember(CodeUnit& code, IUnknown& callee, NetMemberUse use, NetMemberCall call)
{
    if (use.callType || !IsCompound(use.kind)) return UseMemberOnce(code, callee, use, call);

    ValueStack& stack = code.Values();
    const size_t operand = stack.Count() - use.argumentCount - 1;
    ScopeExit cleanUp([&] { stack.PopTo(operand); });
    const auto repeatArguments = [&] {
        for (int position = 1; position <= use.argumentCount; ++position) stack.Push(stack.At(operand + position));
    };

    const DyadicOp op = CompoundOperator(std::exchange(use.kind, AssignKind::Read));
    repeatArguments();
    const ComPtr<_Box> current = UseMemberOnce(code, callee, use, call);
    if (code.StopRequested()) return nullptr;
    code.NewTempBoxed(BoxDyadicOp(current.Get(), op, stack.At(operand).GetBoxedObject().Get()));
    repeatArguments();
    use.kind = AssignKind::Let;
    return UseMemberOnce(code, callee, use, call);
}

ComPtr<_Box> RefuseUse(CodeUnit& code, const NetMemberUse& use, Error error)
{
    code.PopValues(use.argumentCount + (!use.callType && IsStore(use.kind)));
    return Failure<ComPtr<_Box>>(error);
}

template <class Object>
OwnedWString TextOf(Object* object, HRESULT (__stdcall Object::*read)(BSTR*))
{
    Bstr text;
    return OwnedWString(object && SUCCEEDED((object->*read)(text.Put())) ? text.View() : L"");
}

// The low byte of the flags of `MacroNetNames`.
constexpr int kTypeOfName = 0x81;
bool AsksForOneMember(int kind) { return kind == 4 || kind == 5; }

OwnedWString DescribeBoxExtension(CodeUnit& code, KV_Macrosite* site, WideText name)
{
    const KV_* item = LookupName(code, site, name).item;
    if (!item || item->GetSymbolKind() != SymbolKind::Extension) return {};
    const auto& extension = static_cast<const KV_Ext&>(*item);
    if (!extension.GetBox()) return {};
    return BoxTypeName(extension.GetBox(), true) + (extension.IsObject() ? L" M" : L" P");
}

} // namespace

ComPtr<_Box> NetInvokeMember(CodeUnit& code, _Box* box, TypeMask type, const NetMemberUse& use)
{
    const ComPtr<_NetUtil> bridge(code.Host().GetNetUtil());
    if (!bridge || (!box && !use.throughType)) return RefuseUse(code, use, Error::ObjectIsNothing);

    if (type.Is(TypeKind::NetDelegate) && use.kind == AssignKind::Read && use.name.empty() && use.throughType) {
        if (use.argumentCount != 1) return RefuseUse(code, use, Error::AutomationWrongParameterCount);
        return MakeNetDelegateBox(code, code.PopAsDispatch().Get(), type);
    }

    const ComPtr<_Box> held(box);
    return UseMember(code, *bridge, use,
                     [&](BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names, _Box** thrown, _Box** result) {
                         return bridge->BoxInvokeMember(box, type.Bits(), name, kind, arguments, names, thrown, result);
                     });
}

ComPtr<_Box> NetTypeInvokeMember(CodeUnit& code, _NetType& type, _Box* box, const NetMemberUse& use)
{
    return UseMember(code, type, use,
                     [&](BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names, _Box** thrown, _Box** result) {
                         return type.InvokeMember(box, name, kind, arguments, names, thrown, result);
                     });
}

ComPtr<_Box> MakeNetDelegateBox(CodeUnit& code, IDispatch* macroDelegate, TypeMask type)
{
    KV_Macrodisp* own = DelegateFromDispatch(code, macroDelegate);
    return own ? NetManageDelegates(own->BridgeBox(), type, own) : Failure<ComPtr<_Box>>(Error::TypeMismatch);
}

void NetAddRemoveHandler(CodeUnit& code, _Box* source, WideText event, _Box* delegate, IDispatch* macroDelegate,
                         bool add)
{
    const ComPtr<_NetUtil> bridge(code.Host().GetNetUtil());
    if (!bridge) return;

    ComPtr<_Box> handler(delegate);
    if (!handler) {
        KV_Macrodisp* own = DelegateFromDispatch(code, macroDelegate);
        if (!own) return RaiseError(Error::TypeMismatch);
        handler = NetManageDelegates2(own->BridgeBox(), source, event, own);
        if (!handler) return;
    }
    const HRESULT status = bridge->AddRemoveHandler(source, ToBstr(event).Get(), handler.Get(), ToVariantBool(add));
    if (FAILED(status)) HResultToError(bridge.Get(), status);
}

OwnedWString BoxTypeName(_Box* box, bool raw)
{
    if (!box) return L"Nothing";
    Bstr name;
    return OwnedWString(SUCCEEDED(box->GetTypeName(ToVariantBool(raw), name.Put())) ? name.View() : L"***Unknown***");
}

OwnedWString NetTypeGetName(_NetType* type) { return TextOf(type, &_NetType::get_Name); }

OwnedWString NetTypeKeywords(_NetType* type) { return TextOf(type, &_NetType::Keywords); }

OwnedWString NetContextNames(_NetContext* context, int32_t flags, WideText prefix, WideText imports)
{
    Bstr names;
    if (!context || FAILED(context->NetNames(flags, Bstr(prefix).Get(), Bstr(imports).Get(), names.Put()))) return {};
    return OwnedWString(names.View());
}

OwnedWString MacroNetNamesWorker(CodeUnit& code, WideText macroName, int32_t flags, WideText prefix, WideText imports)
{
    std::wstring_view path = macroName;
    const ProjectSelection selection(TakeProjectPrefix(code, path));
    KV_Project* project = selection.Get();
    if (!project) return {};
    const std::wstring_view moduleName = path.substr(0, path.find(L'|'));
    KV_Macrosite* site = moduleName.empty() ? nullptr : project->FindMacrosite(code.Host().MapMacroName(moduleName));

    const Dialect outerDialect = code.GetDialect();
    ScopeExit restoreDialect([&] { code.SetLanguage(outerDialect); });
    code.SetLanguage(Dialect::Net);
    if (LOBYTE(flags) == kTypeOfName) return DescribeBoxExtension(code, site, prefix);

    TextBuffer names;
    if (site) site->Extensions().AppendNetNames(names, flags, prefix, imports);
    if (names.IsEmpty() || !AsksForOneMember(LOBYTE(flags)))
        project->Extensions().AppendNetNames(names, flags, prefix, imports);
    return names.ToOwnedWString();
}

} // namespace kvb
