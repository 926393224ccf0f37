// The flat functions that create code units, and those that reach fire objects and handlers through IDispatch.
#include "base/variant.h"

#include <korvane/codeunit.h>

namespace {

constexpr DISPID kCall0Id = 3;
constexpr UINT kMostCallArguments = 5;

namespace fire_member {
enum : DISPID { Busy = 1, Call, Eval, Result, Succeeded };
}

namespace handler_member {
enum : DISPID { Exists, Call, Evaluate, Start, StepInto, Prototype = 8, ProcName, IsModuleLoaded };
}

namespace handlers_member {
enum : DISPID { Item = 0, Index = 3 };
}

_Handler* FetchHandler(_Handlers* handlers, DISPID member, OA_ArgBlock& key)
{
    kvb::ExcepInfo exception;
    return static_cast<_Handler*>(OA_InvokeDisp(handlers, member, &key, &exception));
}

} // namespace

KVB_API(_CodeUnit*) CU_CreateCodeUnitW(LPCWSTR text) { return KV_CreateCodeUnitW(text, nullptr); }

KVB_API(_CodeUnit*) CU_CreateCodeUnitA(LPCSTR text) { return KV_CreateCodeUnitA(text, nullptr); }

KVB_API(_CodeUnit*) CU_CreateCodeUnitExW(LPCWSTR text, IUnknown* netUtil) { return KV_CreateCodeUnitW(text, netUtil); }

KVB_API(_CodeUnit*) CU_CreateCodeUnitExA(LPCSTR text, IUnknown* netUtil) { return KV_CreateCodeUnitA(text, netUtil); }

KVB_API(void) CU_Yield() { KV_Yield(); }

KVB_API(void) CU_UsesMultipleThreads(int) {}

KVB_API(int) CU_Call(_CodeUnit* unit, OA_ArgBlock* arguments)
{
    if (!arguments) return 0;
    // The first item is the procedure's name.
    if (arguments->count >= 1 && arguments->count <= 1 + kMostCallArguments)
        return OA_InvokeBOOL(unit, kCall0Id + arguments->count - 1, arguments, nullptr);
    OA_ArgRelease(arguments);
    return 0;
}

KVB_API(int) CU_FireBusy(IDispatch* fire) { return OA_InvokeBOOL(fire, fire_member::Busy, nullptr, nullptr); }

KVB_API(int) CU_FireCall(IDispatch* fire, OA_ArgBlock* arguments)
{
    return OA_InvokeBOOL(fire, fire_member::Call, arguments, nullptr);
}

KVB_API(int) CU_FireEval(IDispatch* fire, OA_ArgBlock* arguments)
{
    return OA_InvokeBOOL(fire, fire_member::Eval, arguments, nullptr);
}

KVB_API(int) CU_FireResult(IDispatch* fire, VARIANT* result)
{
    return OA_InvokeVariant(fire, fire_member::Result, nullptr, nullptr, result);
}

KVB_API(int) CU_FireSucceeded(IDispatch* fire) { return OA_InvokeBOOL(fire, fire_member::Succeeded, nullptr, nullptr); }

KVB_API(int) CU_HandlerCall(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception)
{
    return OA_Invoke(handler, handler_member::Call, arguments, exception);
}

KVB_API(int) CU_HandlerEvaluate(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception, VARIANT* result)
{
    return OA_InvokeVariant(handler, handler_member::Evaluate, arguments, exception, result);
}

KVB_API(int) CU_HandlerStart(_Handler* handler, OA_ArgBlock* arguments, EXCEPINFO* exception)
{
    return OA_Invoke(handler, handler_member::Start, arguments, exception);
}

KVB_API(int) CU_HandlerExists(_Handler* handler)
{
    return OA_InvokeBOOL(handler, handler_member::Exists, nullptr, nullptr);
}

KVB_API(int) CU_HandlerStepInto(_Handler* handler)
{
    return OA_InvokeBOOL(handler, handler_member::StepInto, nullptr, nullptr);
}

KVB_API(void) CU_HandlerStepIntoPut(_Handler* handler, VARIANT_BOOL value)
{
    OA_ArgBlock arguments;
    OA_ArgStart(1, &arguments);
    OA_ArgAddBOOL(&arguments, value);
    OA_InvokePut(handler, handler_member::StepInto, &arguments, nullptr);
}

KVB_API(BSTR) CU_HandlerPrototypeW(_Handler* handler)
{
    return OA_InvokeBSTRW(handler, handler_member::Prototype, nullptr, nullptr);
}

KVB_API(BSTR) CU_HandlerPrototypeA(_Handler* handler)
{
    return OA_InvokeBSTRA(handler, handler_member::Prototype, nullptr, nullptr);
}

KVB_API(BSTR) CU_HandlerProcNameW(_Handler* handler)
{
    return OA_InvokeBSTRW(handler, handler_member::ProcName, nullptr, nullptr);
}

KVB_API(BSTR) CU_HandlerProcNameA(_Handler* handler)
{
    return OA_InvokeBSTRA(handler, handler_member::ProcName, nullptr, nullptr);
}

KVB_API(int) CU_HandlerIsModuleLoaded(_Handler* handler)
{
    return OA_InvokeBOOL(handler, handler_member::IsModuleLoaded, nullptr, nullptr);
}

KVB_API(_Handler*) CU_HandlersItem(_Handlers* handlers, LPCWSTR name)
{
    OA_ArgBlock key;
    OA_ArgStart(1, &key);
    OA_ArgAddStringW(&key, name);
    return FetchHandler(handlers, handlers_member::Item, key);
}

KVB_API(_Handler*) CU_HandlersIndex(_Handlers* handlers, short index)
{
    OA_ArgBlock key;
    OA_ArgStart(1, &key);
    OA_ArgAddI2(&key, index);
    return FetchHandler(handlers, handlers_member::Index, key);
}
