// A code unit as hosts see it: the COM object around `KV_CodeImp`.
#pragma once

#include "engine/codeunit/unit_scope.h"
#include "engine/core/unit/code_unit.h"

#include <deque>

namespace kvb {

class HandlerInvokeState;
class KV_CodeImp;
class NetBridge;
class QueuedEvent;

/// Interface ids that are made for each code unit, by which it recognises its own objects.
struct PrivateIdentities {
    GUID delegate{};
    /// Also of generated type information.
    GUID moduleObject{};
    GUID eventSink{};
};

/// How `HostCallDrive` runs a call that has been pushed.
enum class DriveMode {
    NewRun,   ///< The code unit was idle.
    InRun,    ///< It was running.
    StepInto, ///< Pauses at the procedure's first statement.
};

class KV_Code final : public _CodeUnit, Pinned {
public:
    /// Null when the engine's type library cannot be had. `netUtil` may be null.
    static ComPtr<KV_Code> Create(IUnknown* netUtil);

    KV_CodeImp& Imp() const { return *imp_; }
    /// The code unit as the engine's lower folders know it.
    CodeUnit& Unit() const { return *unit_; }
    int Id() const { return m_id; }
    DWORD ThreadId() const { return threadId_; }
    bool IsOwnerThread() const { return GetCurrentThreadId() == threadId_; }
    const PrivateIdentities& Identities() const { return identities_; }
    void Dump(DumpWriter& writer) const;

    // All lent.
    IDispatch* BasicObject() const { return basicObject_.Get(); }
    IDispatch* ErrObject() const { return errObject_.Get(); }
    /// Null while no bridge runs. Unlike `KV_CodeImp::GetNetUtil` it starts none.
    _NetUtil* NetUtil() const;

    NetBridge& Bridge() const { return *bridge_; }
    /// Has the bridge release what it no longer needs. True also without a bridge.
    bool CleanupBridge();

    bool IsEventMode() const { return m_fEventMode; }
    bool IsDesignMode() const { return m_fDesignMode; }
    bool IsDesignModeVisible() const { return m_fDesignModeVisible; }

    /// Loads the hidden code if it has changed. False when that fails.
    bool CheckHiddenCode();

    // The host's calls into macro code

    /// False, and nothing is counted, while a command waits for the calls to end.
    bool EnterHostCall();
    /// Carries out a command that has waited; answers false when there was one.
    bool LeaveHostCall();
    bool HasActiveHostCalls() const { return m_activehandlers != 0; }
    int HostCallCount() const { return m_activehandlers; }
    /// The innermost one, or null.
    HandlerInvokeState* ActiveHostCall() const { return activeHostCall_; }
    /// Without a record, only sets the run going; with one, returns when that call has ended.
    void HostCallDrive(DriveMode mode, HandlerInvokeState* call);

    // Work for the owner's thread. The first may be called from any thread.

    void QueueEvent(std::unique_ptr<QueuedEvent> event);
    /// Null when there is none. Posts another message when more are waiting.
    std::unique_ptr<QueuedEvent> TakeEvent();
    void RunQueuedAction();

    /// Decides what of a notification reaches the host.
    void FilterNotification(Notification code);
    /// Answers whether the timer runs.
    bool SetEndNotifyTimer(bool on);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** type) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

    STDMETHODIMP get_Callback(IDispatch** result) override;
    STDMETHODIMP get_CallersLine(short depth, BSTR* result) override;
    STDMETHODIMP get_Caption(BSTR* result) override;
    STDMETHODIMP put_Caption(BSTR value) override;
    STDMETHODIMP get_CurrentLine(BSTR* result) override;
    STDMETHODIMP get_DefaultCallBack(IDispatch** result) override;
    STDMETHODIMP get_DoEvents(VARIANT_BOOL* result) override;
    STDMETHODIMP put_DoEvents(VARIANT_BOOL value) override;
    STDMETHODIMP get_ErrorDesc(BSTR* result) override;
    STDMETHODIMP put_ErrorDesc(BSTR value) override;
    STDMETHODIMP get_ErrorLimit(short* result) override;
    STDMETHODIMP put_ErrorLimit(short value) override;
    STDMETHODIMP get_ErrorLine(BSTR* result) override;
    STDMETHODIMP get_ErrorLineNum(LONG* result) override;
    STDMETHODIMP get_ErrorMacroName(BSTR* result) override;
    STDMETHODIMP get_ErrorOffset(short* result) override;
    STDMETHODIMP get_Evaluate(BSTR expr, short depth, BSTR* result) override;
    STDMETHODIMP put_Evaluate(BSTR expr, short depth, BSTR value) override;
    STDMETHODIMP get_EvaluateObject(BSTR expr, short depth, IDispatch** result) override;
    STDMETHODIMP get_Evaluating(VARIANT_BOOL* result) override;
    STDMETHODIMP get_ExtensionType(short index, IUnknown** result) override;
    STDMETHODIMP get_ExtensionTypeName(short index, BSTR* result) override;
    STDMETHODIMP get_Fire(VARIANT_BOOL debugging, IDispatch** result) override;
    STDMETHODIMP get_HelpFile(BSTR* result) override;
    STDMETHODIMP get_IsActive(VARIANT_BOOL* result) override;
    STDMETHODIMP get_IsIdle(VARIANT_BOOL* result) override;
    STDMETHODIMP get_IsPaused(VARIANT_BOOL* result) override;
    STDMETHODIMP get_IsStopped(VARIANT_BOOL* result) override;
    STDMETHODIMP get_Keywords(BSTR* result) override;
    STDMETHODIMP get_LineNum(LONG* result) override;
    STDMETHODIMP put_LineNum(LONG value) override;
    STDMETHODIMP get_MacroName(BSTR* result) override;
    STDMETHODIMP get_StackDepth(short* result) override;
    STDMETHODIMP put_StackDepth(short value) override;
    STDMETHODIMP get_Version(BSTR* result) override;
    STDMETHODIMP AddExtension(BSTR prefix, VARIANT_BOOL* result) override;
    STDMETHODIMP Call0(BSTR subName, VARIANT_BOOL* result) override;
    STDMETHODIMP Call1(BSTR subName, VARIANT* arg1, VARIANT_BOOL* result) override;
    STDMETHODIMP Call2(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT_BOOL* result) override;
    STDMETHODIMP Call3(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT_BOOL* result) override;
    STDMETHODIMP Call4(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT* arg4,
                       VARIANT_BOOL* result) override;
    STDMETHODIMP Call5(BSTR subName, VARIANT* arg1, VARIANT* arg2, VARIANT* arg3, VARIANT* arg4, VARIANT* arg5,
                       VARIANT_BOOL* result) override;
    STDMETHODIMP Continue(VARIANT_BOOL* result) override;
    STDMETHODIMP Halt(VARIANT_BOOL* result) override;
    STDMETHODIMP HaltAll(VARIANT_BOOL* result) override;
    STDMETHODIMP Load(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP Run(short depth, VARIANT_BOOL* result) override;
    STDMETHODIMP SetCallBack(IDispatch* callback) override;
    STDMETHODIMP Start(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP Step(VARIANT_BOOL* result) override;
    STDMETHODIMP Stop(VARIANT_BOOL* result) override;
    STDMETHODIMP ToggleBreak(BSTR macroName, LONG lineNum, VARIANT_BOOL* result) override;
    STDMETHODIMP Unload(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP get_BlockedKeywords(BSTR* result) override;
    STDMETHODIMP put_BlockedKeywords(BSTR value) override;
    STDMETHODIMP get_LoadedMacroName(short index, BSTR* result) override;
    STDMETHODIMP CreateHandler(BSTR prototype, _Handler** result) override;
    STDMETHODIMP get_IsMacro(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP Shutdown(VARIANT_BOOL* result) override;
    STDMETHODIMP RemoveExtensions(BSTR prefix, VARIANT_BOOL* result) override;
    STDMETHODIMP get_Prototypes(BSTR prefix, BSTR* result) override;
    STDMETHODIMP Rename(BSTR oldMacroName, BSTR newMacroName, VARIANT_BOOL* result) override;
    STDMETHODIMP get_MacroKeywords(BSTR macroName, BSTR* result) override;
    STDMETHODIMP CreateHandlers(BSTR prefix, IDispatch* eventObj, _Handlers** result) override;
    STDMETHODIMP get_IsMacroActive(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP Macro(BSTR macroName, VARIANT_BOOL newInstance, IDispatch** result) override;
    STDMETHODIMP get_BreakLineNum(BSTR macroName, short index, LONG* result) override;
    STDMETHODIMP AddExtensionEx(BSTR prefix, IDispatch* extObj, VARIANT_BOOL* result) override;
    STDMETHODIMP get_ExtensionTypeEx(BSTR macro, short index, IUnknown** result) override;
    STDMETHODIMP get_ExtensionTypeNameEx(BSTR macro, short index, BSTR* result) override;
    STDMETHODIMP get_ExtensionTypes(BSTR macro, VARIANT* types, BSTR* result) override;
    STDMETHODIMP get_ErrorNumber(LONG* result) override;
    STDMETHODIMP get_ErrorSource(BSTR* result) override;
    STDMETHODIMP get_ErrorHelpFile(BSTR* result) override;
    STDMETHODIMP get_ErrorHelpContext(LONG* result) override;
    STDMETHODIMP Special(LONG kind, LONG arg, LONG* result) override;
    STDMETHODIMP ProjectCreate(BSTR projectName, VARIANT_BOOL* result) override;
    STDMETHODIMP ProjectDestroy(BSTR projectName, VARIANT_BOOL* result) override;
    STDMETHODIMP get_IsProject(BSTR projectName, VARIANT_BOOL* result) override;
    STDMETHODIMP put_HelpFile(BSTR value) override;
    STDMETHODIMP get_DesignMode(VARIANT_BOOL* result) override;
    STDMETHODIMP put_DesignMode(VARIANT_BOOL value) override;
    STDMETHODIMP get_DesignModeVisible(VARIANT_BOOL* result) override;
    STDMETHODIMP put_DesignModeVisible(VARIANT_BOOL value) override;
    STDMETHODIMP get_EventMode(VARIANT_BOOL* result) override;
    STDMETHODIMP put_EventMode(VARIANT_BOOL value) override;
    STDMETHODIMP get_EventModeLoaded(VARIANT_BOOL* result) override;
    STDMETHODIMP get_HiddenCode(BSTR* result) override;
    STDMETHODIMP put_HiddenCode(BSTR value) override;
    STDMETHODIMP get_Paused(VARIANT_BOOL* result) override;
    STDMETHODIMP put_Paused(VARIANT_BOOL value) override;
    STDMETHODIMP get_Running(VARIANT_BOOL* result) override;
    STDMETHODIMP put_Running(VARIANT_BOOL value) override;
    STDMETHODIMP Action(BSTR param, LONG id) override;
    STDMETHODIMP LoadHiddenCode(VARIANT_BOOL* result) override;
    STDMETHODIMP RunFile(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP RunThis(BSTR code, VARIANT_BOOL* result) override;
    STDMETHODIMP SyntaxCheck(BSTR macroName, VARIANT_BOOL* result) override;
    STDMETHODIMP UnloadHiddenCode(VARIANT_BOOL* result) override;
    STDMETHODIMP MacroCaption(BSTR macroName, BSTR* result) override;
    STDMETHODIMP MacroNetNames(BSTR macroName, LONG flags, BSTR prefix, BSTR imports, BSTR* result) override;
    STDMETHODIMP Query(BSTR command, SAFEARRAY** arguments, _Result** result) override;
    STDMETHODIMP CreateBox(VARIANT value, IDispatch** result) override;

private:
    friend class CodeUnitLink;
    friend class DebugCommands;
    friend class HandlerInvokeState;
    friend class UnitList;

    struct QueuedAction {
        OwnedWString text;
        int32_t id;
    };
    /// What a start of the host's target has come to.
    enum class TargetStart { Failed, Ready, StepInto };
    enum class StepRequest { Starting = -1, None, Requested };

    KV_Code();
    ~KV_Code();
    bool Initialize(IUnknown* netUtil);
    void TearDown();
    /// Fails once the last reference has gone, except for the thread that is destroying the code unit.
    ComPtr<KV_Code> TryAddRef();

    HRESULT command(RunCommand command, int argument, RunStatus wanted, VARIANT_BOOL* result);
    HRESULT callbyname(BSTR subName, std::initializer_list<VARIANT*> arguments, VARIANT_BOOL* result);
    bool StartMacro(const wchar_t* operation, std::wstring_view nameAndArguments, bool run);
    bool TryStartMacro(const wchar_t* operation, std::wstring_view nameAndArguments, bool run);
    bool LoadModule(const wchar_t* operation, MacroCommand command, std::wstring_view name);
    bool RemoveModule(const wchar_t* operation, std::wstring_view name);
    bool ServesEvents(std::wstring_view name) const;
    TargetStart StartTarget(std::wstring_view name, bool stepInto);
    void StepAndPause(int depth);
    void RunTarget(std::wstring_view name);
    void EndTarget(std::wstring_view name);
    void RequestPause();
    bool IsPausedOrStarting() const;
    void ChangeDesignMode(bool on);
    void ChangeDesignModeVisible(bool on);
    void ChangeEventMode(bool on);
    void DispatchDebugCommand(std::wstring_view text, int32_t id);
    void PostToOwner(UINT message) const;
    void QueueAction(std::wstring_view text, int32_t id);
    void DriveInRun(DriveMode mode, HandlerInvokeState& call);
    void AwaitHostCall(HandlerInvokeState& call);

    /// First, so that the library may be unloaded only when all the rest is gone.
    EngineUse use_;
    const int m_id;
    LONG m_refs = 1;
    const DWORD threadId_ = GetCurrentThreadId();
    DWORD destroyingThread_ = 0;
    HWND timerWindow_ = nullptr;
    std::shared_ptr<KV_Code*> anchor_;
    bool isCounted_ = false;

    ComPtr<ITypeInfo> classType_;
    ComPtr<ITypeInfo> dispatchType_;
    std::unique_ptr<KV_CodeImp> imp_;
    /// The same object as `imp_`, as its base: what a lower folder may know of it.
    CodeUnit* unit_ = nullptr;
    ComPtr<IDispatch> defaultCallback_;
    ComPtr<IDispatch> basicObject_;
    ComPtr<IDispatch> errObject_;
    std::unique_ptr<NetBridge> bridge_;
    PrivateIdentities identities_;

    OwnedWString m_remainder;
    bool m_hiddencodechanged = false;
    int m_activehandlers = 0;
    HandlerInvokeState* activeHostCall_ = nullptr;
    bool m_fEventMode = false;
    bool m_fDesignMode = true;
    bool m_fDesignModeVisible = false;
    bool m_fDesignModeBusy = false;
    bool m_fPaused = false;
    StepRequest m_iStepInto = StepRequest::None;

    std::deque<QueuedAction> actions_;
    std::deque<std::unique_ptr<QueuedEvent>> events_;
};

/// Null when it is gone.
ComPtr<KV_Code> FindCodeUnitById(int id);
/// Null for an object that is no code unit of this engine.
ComPtr<KV_Code> FindCodeUnit(const _CodeUnit* object);

// For the timer window: each runs one piece of the code unit's queued work.
void RunQueuedActions(int codeUnitId);
void RunQueuedEvents(int codeUnitId);

/// The engine's own DoEvents: dispatches the thread's messages while the code unit is running.
void PumpMessages(_CodeUnit& unit);
void PumpMessagesWhile(_CodeUnit& unit, FunctionRef<bool()> goOn);

} // namespace kvb
