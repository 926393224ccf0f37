// Callback objects over a host's C functions, and calls of any callback object by name.
#include "automation/strings.h"
#include "base/com_ptr.h"
#include "base/lock.h"

#include <new>
#include <utility>

namespace kvb {
namespace {

void AddArgument(OA_ArgBlock& block, IDispatch* value) { OA_ArgAddDisp(&block, value); }
void AddArgument(OA_ArgBlock& block, short value) { OA_ArgAddI2(&block, value); }
void AddArgument(OA_ArgBlock& block, const char* value) { OA_ArgAddStringA(&block, value); }
void AddArgument(OA_ArgBlock& block, const wchar_t* value) { OA_ArgAddStringW(&block, value); }

/// Calls a member with one of the OA_Invoke functions; answers zero when the callback lacks the member.
template <class Invoke, class... Args>
auto CallMember(Invoke invoke, IDispatch* callback, const wchar_t* name, Args... args)
{
    const DISPID member = OA_GetDispatchIDW(callback, name);
    OA_ArgBlock block;
    OA_ArgStart(sizeof...(args), &block);
    (AddArgument(block, args), ...);
    return invoke(member == DISPID_UNKNOWN ? nullptr : callback, member, &block, nullptr);
}

} // namespace

/// Sends each call to the host's function or else to the forward object.
class HostFunctions {
public:
    HostFunctions(IDispatch* forward, const CB_Functions2& functions, void* user)
        : forward_(forward), host_(functions), user_(user)
    {
    }

    void DebugPrint(IDispatch* unit, const char* text) const
    {
        host_.DebugPrint ? host_.DebugPrint(unit, text, user_) : CB_DebugPrintA(forward_.Get(), unit, text);
    }
    void DoEvents(IDispatch* unit) const
    {
        host_.DoEvents ? host_.DoEvents(unit, user_) : CB_DoEvents(forward_.Get(), unit);
    }
    BSTR MapMacroName(IDispatch* unit, const char* name, const char* base) const
    {
        return host_.MapMacroName ? host_.MapMacroName(unit, name, base, user_)
                                  : CB_MapMacroNameA(forward_.Get(), unit, name, base);
    }
    void Notify(IDispatch* unit, short type) const
    {
        host_.Notify ? host_.Notify(unit, type, user_) : CB_Notify(forward_.Get(), unit, type);
    }
    BSTR ReadMacro(IDispatch* unit, const char* name) const
    {
        return host_.ReadMacro ? host_.ReadMacro(unit, name, user_) : CB_ReadMacroA(forward_.Get(), unit, name);
    }
    HWND Window() const { return host_.Window ? host_.Window(user_) : CB_Window(forward_.Get()); }

private:
    ComPtr<IDispatch> forward_;
    CB_Functions2 host_;
    void* user_;
};

// The virtual functions of these two are the function tables behind the definitions, so their order is the same. They
// are exported, and so have names that the export list can use.
#define KVB_SYMBOL(name) asm("_" #name)

struct OA_CallBack final {
    static constexpr char kDefinition[] = "=CallBack\nDebugPrint CodeUnit*,Text$\nDoEvents CodeUnit*\n"
                                          "Notify CodeUnit*,Type%\nReadMacro$(CodeUnit*,MacroName$)\nWindow&=\n";

    explicit OA_CallBack(HostFunctions functions) : host(std::move(functions)) {}

    virtual void __stdcall DebugPrint(IDispatch* unit, const char* text) KVB_SYMBOL(OA_CallBack_DebugPrint);
    virtual void __stdcall DoEvents(IDispatch* unit) KVB_SYMBOL(OA_CallBack_DoEvents);
    virtual void __stdcall Notify(IDispatch* unit, short type) KVB_SYMBOL(OA_CallBack_Notify);
    virtual BSTR __stdcall ReadMacro(IDispatch* unit, const char* name) KVB_SYMBOL(OA_CallBack_ReadMacro);
    virtual HWND __stdcall Window() KVB_SYMBOL(OA_CallBack_Window);

    HostFunctions host;
    OA_CallBack* nextLive = nullptr;
};

struct OA_CallBack2 final {
    static constexpr char kDefinition[] = "=CallBack2\nDebugPrint CodeUnit*,Text$\nDoEvents CodeUnit*\n"
                                          "MapMacroName$(CodeUnit*,MacroName$,BaseName$)\n"
                                          "Notify CodeUnit*,Type%\nReadMacro$(CodeUnit*,MacroName$)\nWindow&=\n";

    explicit OA_CallBack2(HostFunctions functions) : host(std::move(functions)) {}

    virtual void __stdcall DebugPrint(IDispatch* unit, const char* text) KVB_SYMBOL(OA_CallBack2_DebugPrint);
    virtual void __stdcall DoEvents(IDispatch* unit) KVB_SYMBOL(OA_CallBack2_DoEvents);
    virtual BSTR __stdcall MapMacroName(IDispatch* unit, const char* name, const char* base)
        KVB_SYMBOL(OA_CallBack2_MapMacroName);
    virtual void __stdcall Notify(IDispatch* unit, short type) KVB_SYMBOL(OA_CallBack2_Notify);
    virtual BSTR __stdcall ReadMacro(IDispatch* unit, const char* name) KVB_SYMBOL(OA_CallBack2_ReadMacro);
    virtual HWND __stdcall Window() KVB_SYMBOL(OA_CallBack2_Window);

    HostFunctions host;
    OA_CallBack2* nextLive = nullptr;
};

#undef KVB_SYMBOL

void OA_CallBack::DebugPrint(IDispatch* unit, const char* text) { host.DebugPrint(unit, text); }
void OA_CallBack::DoEvents(IDispatch* unit) { host.DoEvents(unit); }
void OA_CallBack::Notify(IDispatch* unit, short type) { host.Notify(unit, type); }
BSTR OA_CallBack::ReadMacro(IDispatch* unit, const char* name) { return host.ReadMacro(unit, name); }
HWND OA_CallBack::Window() { return host.Window(); }

void OA_CallBack2::DebugPrint(IDispatch* unit, const char* text) { host.DebugPrint(unit, text); }
void OA_CallBack2::DoEvents(IDispatch* unit) { host.DoEvents(unit); }
BSTR OA_CallBack2::MapMacroName(IDispatch* unit, const char* name, const char* base)
{
    return host.MapMacroName(unit, name, base);
}
void OA_CallBack2::Notify(IDispatch* unit, short type) { host.Notify(unit, type); }
BSTR OA_CallBack2::ReadMacro(IDispatch* unit, const char* name) { return host.ReadMacro(unit, name); }
HWND OA_CallBack2::Window() { return host.Window(); }

namespace {

/// The callback objects of one kind that are alive. Their release functions are exported, and leave alone what is not
/// one of them.
template <class CallBack>
class LiveCallBacks {
public:
    static void Add(CallBack& object)
    {
        const Lock hold(lock_);
        object.nextLive = std::exchange(first_, &object);
    }

    /// False when the object is not on the list.
    static bool Remove(const void* object)
    {
        const Lock hold(lock_);
        for (CallBack** link = &first_; *link; link = &(*link)->nextLive) {
            if (*link != object) continue;
            *link = (*link)->nextLive;
            return true;
        }
        return false;
    }

private:
    static inline CriticalSection lock_;
    static inline CallBack* first_ = nullptr;
};

template <class CallBack>
IDispatch* CreateCallBack(HostFunctions functions, OA_ReleaseProc destroy)
{
    const auto type = Adopt(OA_CreateTypeA(CallBack::kDefinition));
    auto* instance = new (std::nothrow) CallBack(std::move(functions));
    IDispatch* object = instance ? OA_CreateDispatch(type.Get(), destroy, instance, nullptr) : nullptr;
    if (object)
        LiveCallBacks<CallBack>::Add(*instance);
    else
        delete instance;
    return object;
}

template <class CallBack>
void DestroyCallBack(void* instance)
{
    if (LiveCallBacks<CallBack>::Remove(instance)) delete static_cast<CallBack*>(instance);
}

} // namespace

KVB_API(IDispatch*) CB_CreateCallBack(IDispatch* forward, const CB_Functions* functions, void* user)
{
    const CB_Functions given = functions ? *functions : CB_Functions{};
    const CB_Functions2 all{given.DebugPrint, given.DoEvents, nullptr, given.Notify, given.ReadMacro, given.Window};
    return CreateCallBack<OA_CallBack>({forward, all, user}, OA_DestroyCallBack);
}

KVB_API(IDispatch*) CB_CreateCallBack2(IDispatch* forward, const CB_Functions2* functions, void* user)
{
    return CreateCallBack<OA_CallBack2>({forward, functions ? *functions : CB_Functions2{}, user}, OA_DestroyCallBack2);
}

KVB_API(void) OA_DestroyCallBack(void* instance, void*) { DestroyCallBack<OA_CallBack>(instance); }

KVB_API(void) OA_DestroyCallBack2(void* instance, void*) { DestroyCallBack<OA_CallBack2>(instance); }

KVB_API(void) CB_DebugPrintA(IDispatch* callback, IDispatch* codeUnit, LPCSTR text)
{
    CallMember(OA_Invoke, callback, L"DebugPrint", codeUnit, text);
}

KVB_API(void) CB_DebugPrintW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR text)
{
    CallMember(OA_Invoke, callback, L"DebugPrint", codeUnit, text);
}

KVB_API(void) CB_DoEvents(IDispatch* callback, IDispatch* codeUnit)
{
    CallMember(OA_Invoke, callback, L"DoEvents", codeUnit);
}

KVB_API(void) CB_Notify(IDispatch* callback, IDispatch* codeUnit, short type)
{
    CallMember(OA_Invoke, callback, L"Notify", codeUnit, type);
}

KVB_API(BSTR) CB_ReadMacroA(IDispatch* callback, IDispatch* codeUnit, LPCSTR macroName)
{
    return CallMember(OA_InvokeBSTRA, callback, L"ReadMacro", codeUnit, macroName);
}

KVB_API(BSTR) CB_ReadMacroW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR macroName)
{
    return CallMember(OA_InvokeBSTRW, callback, L"ReadMacro", codeUnit, macroName);
}

KVB_API(BSTR) CB_MapMacroNameW(IDispatch* callback, IDispatch* codeUnit, LPCWSTR macroName, LPCWSTR baseName)
{
    if (OA_GetDispatchIDW(callback, L"MapMacroName") == DISPID_UNKNOWN) return OA_SysAllocString(macroName);
    return CallMember(OA_InvokeBSTRW, callback, L"MapMacroName", codeUnit, macroName, baseName);
}

KVB_API(BSTR) CB_MapMacroNameA(IDispatch* callback, IDispatch* codeUnit, LPCSTR macroName, LPCSTR baseName)
{
    return OA_2BSTRA(CB_MapMacroNameW(callback, codeUnit, ToWide(macroName).Text(), ToWide(baseName).Text()));
}

KVB_API(HWND) CB_Window(IDispatch* callback)
{
    return reinterpret_cast<HWND>(CallMember(OA_InvokeIP, callback, L"Window"));
}

} // namespace kvb
