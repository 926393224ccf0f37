// An instance of a module: its variables, and whatever else running code keeps for it.
#pragma once

#include "base/com_ptr.h"
#include "engine/codeunit/modules/directory_search.h"
#include "engine/core/containers.h"
#include "engine/core/root.h"
#include "engine/runtime/files/stream_table.h"

#include <memory>

namespace kvb {

class KV_Ext;
class KV_Macrodisp;
class KV_UserBlock;

/// Dumps show these numbers.
enum class InitState { Failed = -3, Running, Pushed, NotInitialized, Initialized, Terminating };

enum class InitResult { Failed = -1, Pushed, Done };

/// The default instance belongs to its module. Any other is destroyed with its last execution reference.
class KV_Macroobject final : public KV_, Pinned {
public:
    explicit KV_Macroobject(KV_Macro& macro);
    ~KV_Macroobject() override;

    KV_Macro& Macro() const { return macro_; }
    bool IsDefaultInstance() const { return isDefault_; }
    InitState GetInitState() const { return initState_; }
    bool IsDisconnected() const { return disconnected_; }

    WideText GetName() const override;
    KV_Macro* GetMacro() const override { return &macro_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::ModuleObject; }
    TypeMask GetTypeMask() const override;
    void Dump(DumpWriter& parent) const override;

    // Life
    /// The first reference initialises the instance. On failure there is no reference to give back.
    bool AcquireExec() { return ++execRefCount_ > 1 || AcquireFirst(); }
    bool IsAcquired() const { return execRefCount_ > 0; }
    void ReleaseExec()
    {
        if (--execRefCount_ == 0) TerminateInstance();
    }
    /// The references of those who hold the instance from outside.
    bool AddDispatchRef();
    void ReleaseDispatchRef();
    /// Runs the initialisers unless that has been done. Unless `now`, they may be pushed on the run stack instead.
    InitResult CallInitialize(bool now);
    /// The frame of pushed initialisers has ended.
    void FinishInitialize(bool succeeded);
    /// Cuts all connections to the outside.
    void FinalCleanup();
    /// A module keeps one default instance for good, so a new user may find it ended. It then starts afresh.
    void Reconnect();
    /// After a change in what its module owns.
    void RelockOwned();
    /// Main has returned, and the variables of its module go with it.
    void EndMain();
    /// A call that still reaches the instance neither starts it, which would run Main again, nor ends it.
    void HoldUntilDestroyed() { execRefCount_ = 1; }

    // Variables
    /// Null while there are none.
    std::byte* Storage() const { return storage_.get(); }
    /// Code may name the variables of an instance that has not been initialised, or whose run is over.
    std::byte* RequireStorage()
    {
        if (!storage_) [[unlikely]]
            ReviveVars();
        return storage_.get();
    }
    bool HasVars() const { return varsAllocated_; }
    void AllocVars();
    void FreeVars();

    // Module-specific extensions
    /// For the default instance: the site's own extensions.
    void AdoptSiteExtensions();
    /// Gives a further instance copies of the default instance's. False when there are none.
    bool CopyExtensions();
    bool SetExtensionObject(std::wstring_view name, IDispatch* object);
    /// This instance's copy of an extension of the default instance.
    KV_Ext& MapExtension(KV_Ext& extension) const;
    /// The host's object that belongs to this instance. Lent.
    IDispatch* CloneDispatch() const { return cloneDispatch_.Get(); }
    void SetCloneDispatch(ComPtr<IDispatch> object) { cloneDispatch_ = std::move(object); }

    // Members by number: those of the module, then the extensions that carry an object.
    KV_* GetMemberByIndex(int index) const;
    int GetMemberIndex(std::wstring_view name) const;
    KV_* FindPublicMember(std::wstring_view name) const;

    // The COM objects that stand for the instance and for its procedures. They add and remove themselves.
    KV_Macrodisp* Macrodisp() const { return macrodisp_; }
    void SetMacrodisp(KV_Macrodisp* object) { macrodisp_ = object; }
    void AddDelegate(KV_Macrodisp& delegate) { delegates_.push_back(&delegate); }
    void RemoveDelegate(KV_Macrodisp& delegate);
    KV_Macrodisp* FindDelegate(const KV_& member) const;

    // Those who listen to the module's events.
    /// Answers the slot.
    int AdviseSink(IUnknown* sink);
    bool UnadviseSink(int slot);
    /// With the free ones.
    int GetEventSinkCount() const { return static_cast<int>(sinks_.size()); }
    /// Null for a free slot.
    ComPtr<IDispatch> GetEventSink(int slot) const;

    /// Whether calls through references to the instance go through `IDispatch::Invoke`, like those from outside.
    bool ForcesInvoke() const { return forcesInvoke_; }
    void SetForcesInvoke(bool on) { forcesInvoke_ = on; }

    StreamTable& Streams() { return streams_; }
    /// The Dir built-in: without a pattern, the next match.
    OwnedWString Dir(const wchar_t* pattern, DWORD attributes) { return search_.Dir(pattern, attributes); }

private:
    friend class KV_Project;

    CodeUnit& Code() const;
    bool IsClassTemplate() const;
    bool AcquireFirst();
    bool InitializeInstance();
    bool InitializeStarted();
    bool LockOwned();
    void UnlockOwned();
    /// The last execution reference has gone.
    void TerminateInstance();
    /// Runs the Terminate sub and frees what the instance holds.
    void ReleaseInstance();
    void Trace(const wchar_t* operation) const;
    /// Null unless this instance has its own copy of the extension at that position.
    KV_Ext* OriginalExtension(int position) const;
    int MemberIndexOfExtension(int position) const;
    InitResult RunInitializers(KV_UserBlock* init, KV_UserBlock* initialize, bool now);
    void ConstructVars();
    void ReviveVars();
    void Terminate();
    void ConnectExtensions(bool connect);
    void ReleaseDelegates();
    void ReleaseModuleObject();

    KV_Macro& macro_;
    std::unique_ptr<std::byte[]> storage_;
    int execRefCount_ = 0;
    InitState initState_ = InitState::NotInitialized;
    bool disconnected_ = false;
    bool varsAllocated_ = false;
    bool forcesInvoke_ = false;
    bool isDefault_;
    bool ownedMacrosLocked_ = false;
    std::vector<KV_Macroobject*> lockedInstances_;

    /// The project's chain of the instances that were made by New or by the host.
    bool chained_ = false;
    KV_Macroobject* previous_ = nullptr;
    KV_Macroobject* next_ = nullptr;

    KV_Macrodisp* macrodisp_ = nullptr;
    std::vector<KV_Macrodisp*> delegates_;
    NamedObjectList<KV_Ext> exts_;
    std::vector<std::unique_ptr<KV_Ext>> copiedExts_;
    ComPtr<IDispatch> cloneDispatch_;
    std::vector<ComPtr<IUnknown>> sinks_;
    StreamTable streams_;
    DirectorySearch search_;
};

} // namespace kvb
