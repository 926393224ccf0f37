// The engine's calls on the bridge's services.
#include "engine/core/boxes/bridge_calls.h"

#include "engine/core/arrays/array_ref.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/root.h"
#include "engine/core/unit/code_unit.h"

#include <vector>

namespace kvb {

namespace {

constexpr short kInvokeGet = 1;
constexpr short kInvokeLet = 2;
constexpr short kInvokeThroughType = 16;

_NetUtil* Bridge()
{
    CodeUnit* unit = PeekSelectedUnit();
    return unit ? unit->Host().GetNetUtil() : nullptr;
}

LONG AsCode(TypeMask type) { return static_cast<LONG>(type.Bits()); }
LONG AsCode(IDispatch* macroDelegate) { return reinterpret_cast<LONG>(macroDelegate); }

/// Calls a method of the bridge whose last argument is its answer; zero without a bridge and on failure.
template <class Answer, class Method, class... Arguments>
Answer AskBridge(Method method, Arguments... arguments)
{
    _NetUtil* bridge = Bridge();
    Answer answer{};
    return bridge && SUCCEEDED((bridge->*method)(arguments..., &answer)) ? answer : Answer{};
}

/// The same, but a failure is raised.
template <class Answer, class Method, class... Arguments>
Answer DemandOfBridge(Method method, Arguments... arguments)
{
    _NetUtil* bridge = Bridge();
    if (!bridge) return {};
    Answer answer{};
    const HRESULT result = (bridge->*method)(arguments..., &answer);
    if (SUCCEEDED(result)) return answer;
    HResultToError(bridge, result);
    return {};
}

} // namespace

ComPtr<_Box> CreateNetBox() { return Adopt(AskBridge<_Box*>(&_NetUtil::CreateBox)); }

ComPtr<_Box> NetBoxCast(_Box* box, CastKind kind, TypeMask type)
{
    return Adopt(DemandOfBridge<_Box*>(&_NetUtil::BoxCast, box, ToNumber(kind), AsCode(type)));
}

bool NetBoxIsAVT(_Box* box, TypeMask type) { return AskBridge<VARIANT_BOOL>(&_NetUtil::BoxIsAVT, box, AsCode(type)); }

bool NetTypeIsAVT(_NetType* netType, TypeMask type)
{
    return AskBridge<VARIANT_BOOL>(&_NetUtil::NetTypeIsAVT, netType, AsCode(type));
}

Bstr NetBoxFormat(_Box* box, std::wstring_view style)
{
    return Bstr::Adopt(DemandOfBridge<BSTR>(&_NetUtil::BoxFormat, box, ToBstr(style).Get()));
}

void NetRedimArray(_Box*& variable, TypeMask elementType, std::span<const int32_t> lengths)
{
    _NetUtil* bridge = Bridge();
    if (!bridge) return;
    const SafeArray lengthArray = MakeInt32Array(lengths);
    if (!lengthArray) return;
    if (!variable) variable = CreateNetBox().Detach();
    ComPtr<_Box> exception;
    const HRESULT result =
        bridge->RedimArray(&variable, AsCode(elementType.Element()), lengthArray.Get(), exception.Put());
    if (FAILED(result) || exception) HResultToError(bridge, result, exception.Get());
}

ComPtr<_Box> NetTypeFromTypeMask(TypeMask type)
{
    if (type.IsObject() || type.IsRecord() || type.IsEnum()) return nullptr;
    return Adopt(AskBridge<_Box*>(&_NetUtil::NetTypeFromVT, AsCode(type.Element())));
}

Bstr GetNetTypeName(TypeMask type)
{
    return Bstr::Adopt(AskBridge<BSTR>(&_NetUtil::NetTypeName, AsCode(type.Element())));
}
int32_t NetCookieFromTypeMask(TypeMask type)
{
    return AskBridge<LONG>(&_NetUtil::CookieFromVT, AsCode(type.Element()));
}

ResolvedNetType ResolveNetTypeName(_NetContext* context, std::wstring_view name)
{
    _NetUtil* bridge = Bridge();
    ComPtr<_NetType> type;
    LONG code = 0;
    if (!bridge || FAILED(bridge->NetTypeResolve(context, ToBstr(name).Get(), type.Put(), &code))) return {};
    return {code, std::move(type)};
}

short NetInvokeKind(AssignKind use, bool throughType)
{
    const short access = use == AssignKind::Read ? kInvokeGet : IsLet(use) ? kInvokeLet : 0;
    return throughType ? access + kInvokeThroughType : access;
}

TypeMask NetValidate(TypeMask type, std::wstring_view member, AssignKind use, bool throughType,
                     std::span<const TypeMask> argumentTypes, std::span<KV_* const> argumentNames)
{
    std::vector<int32_t> codes;
    // The assigned value comes first, and its type is not known yet.
    if (IsLet(use)) codes.push_back(AsCode(KV_BOX));
    for (const TypeMask argumentType : argumentTypes) codes.push_back(AsCode(argumentType));
    const SafeArray types = codes.empty() ? SafeArray() : MakeInt32Array(codes);
    if (!codes.empty() && !types) return {};
    return TypeMask(AskBridge<LONG>(&_NetUtil::Validate, AsCode(type), ToBstr(member).Get(),
                                    NetInvokeKind(use, throughType), types.Get(), MakeNameArray(argumentNames).Get()));
}

SafeArray MakeNameArray(std::span<KV_* const> names)
{
    if (names.empty()) return {};
    SafeArray array(SafeArrayCreateVector(VT_BSTR, 0, names.size()));
    if (const ArrayAccess access(array.Get()); access) {
        BSTR* slot = access.Data<BSTR>();
        for (const KV_* name : names) *slot++ = ToBstr(name->GetName()).Detach();
    }
    return array;
}

void WriteBackBoxArgs(CodeUnit& unit, SafeArray arguments, size_t count, bool hasAssignedValue)
{
    if (const ArrayAccess access(arguments.Get()); access) {
        for (size_t i = 0; i < count; ++i) {
            ComPtr<_Box> box = Adopt(std::exchange(access.Data<_Box*>()[i], nullptr));
            if (i == 0 && hasAssignedValue) continue;
            KV_Value& argument = unit.Values().FromTop(count - 1 - i);
            // An array with bounds takes no assignment.
            if (argument.IsRef() && !argument.GetTypeMask().IsFixedArray()) argument.SetBoxedObject(std::move(box));
        }
    }
    unit.PopValues(count);
}

ComPtr<_Box> NetCreateCOMException(int32_t number, std::wstring_view source, std::wstring_view message,
                                   std::wstring_view helpFile, int32_t helpContext)
{
    return Adopt(AskBridge<_Box*>(&_NetUtil::CreateCOMException, number, Bstr(source).Get(), Bstr(message).Get(),
                                  Bstr(helpFile).Get(), helpContext));
}

void NetRaiseError(_Box* exception)
{
    if (_NetUtil* bridge = Bridge()) HResultToError(bridge, bridge->RaiseError(exception), exception);
}

ComPtr<_Box> NetManageDelegates(_Box*& cache, TypeMask type, IDispatch* macroDelegate)
{
    return Adopt(DemandOfBridge<_Box*>(&_NetUtil::ManageNetDelegates, &cache, AsCode(type), AsCode(macroDelegate)));
}

ComPtr<_Box> NetManageDelegates2(_Box*& cache, _Box* eventSource, std::wstring_view eventName, IDispatch* macroDelegate)
{
    return Adopt(DemandOfBridge<_Box*>(&_NetUtil::ManageNetDelegates2, &cache, eventSource, ToBstr(eventName).Get(),
                                       AsCode(macroDelegate)));
}

void NetReleaseDelegates(_Box* cache)
{
    _NetUtil* bridge = cache ? Bridge() : nullptr;
    if (!bridge) return;
    if (const HRESULT result = bridge->ReleaseNetDelegates(cache); FAILED(result)) HResultToError(bridge, result);
}

ComPtr<IDispatch> NetLoadAssembly(std::wstring_view name)
{
    return Adopt(AskBridge<IDispatch*>(&_NetUtil::LoadAssembly, ToBstr(name).Get()));
}

ComPtr<IDispatch> NetLoadAssemblyFile(std::wstring_view path)
{
    return Adopt(AskBridge<IDispatch*>(&_NetUtil::LoadAssemblyFile, ToBstr(path).Get()));
}

ComPtr<_NetContext> CreateNetContext(_NetContext* parent)
{
    return Adopt(AskBridge<_NetContext*>(&_NetUtil::CreateNetContext, parent));
}

AssemblyAddition NetContextAddAssembly(_NetContext* context, bool system, bool user, IDispatch* assembly)
{
    if (!context) return AssemblyAddition::NotAdded;
    VARIANT_BOOL added = VARIANT_FALSE;
    if (FAILED(context->AddAssembly(system, user, Variant(assembly), &added))) return AssemblyAddition::Failed;
    return added ? AssemblyAddition::Added : AssemblyAddition::NotAdded;
}

bool NetContextAddImport(_NetContext* context, std::wstring_view prefix)
{
    VARIANT_BOOL accepted = VARIANT_FALSE;
    return !context || (SUCCEEDED(context->AddImport(ToBstr(prefix).Get(), &accepted)) && accepted == VARIANT_TRUE);
}

void NetContextDetach(_NetContext* context)
{
    if (context) context->Detach();
}

bool CleanupNetBridge(_NetUtil* bridge) { return !bridge || bridge->Cleanup() == S_OK; }

} // namespace kvb
