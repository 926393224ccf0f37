// The base of all extensions, and the extension through which one project sees another.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/root.h"
#include "engine/interop/extensions/scan_flags.h"

struct _Box;
struct _NetContext;

namespace kvb {

class KV_DefExt;
class KV_Handlers;
class KV_Macroobject;
class KV_Macrosite;
class KV_Project;
class KV_Sinkdisp;

/// Holds a COM object or a .NET box, never both, and the sink that listens to it. A plain `KV_Ext` is a module
/// instance's own copy of a module-specific extension.
class KV_Ext : public KV_, Pinned {
public:
    /// The copy for a new instance. It shares the object until `SetDispatch` gives it its own.
    explicit KV_Ext(const KV_Ext* original);
    ~KV_Ext() override;

    WideText GetName() const override { return original_->GetName(); }
    SymbolKind GetSymbolKind() const final { return SymbolKind::Extension; }
    void Dump(DumpWriter& parent) const override;

    virtual KV_DefExt* AsDefExt() { return nullptr; }
    /// Whether the name stands for the object, so that members follow a dot.
    virtual bool IsObject() const { return original_ && original_->IsObject(); }
    /// The project that the extension makes visible.
    virtual KV_Project* GetProject() const { return nullptr; }
    virtual ScanFlags GetScanMode() const { return {}; }
    /// Adds what a completion list of the .NET dialect shows for the extension.
    virtual void AppendCompletionNames(TextBuffer&, _NetContext*, int32_t /*kind*/) const {}

    /// Null for an extension of the whole project.
    KV_Macrosite* Site() const { return site_.Get(); }
    /// Set if the object is really an instance of a module of ours.
    KV_Macro* GetOwnerMacro() const { return ownerMacro_; }

    // The object. Each setter does nothing while the other kind is held, and otherwise drops the sink.

    IDispatch* GetDispatch() const { return object_.Get(); }
    _Box* GetBox() const { return box_.Get(); }
    virtual void SetDispatch(IDispatch* object);
    void SetBox(_Box* box);

    // Events.

    /// Keeps the new sink only if the object accepts it.
    void CreateSink(KV_Handlers* handlers, ITypeInfo* sourceType, DISPID editEvent);
    void CopySink(const KV_Ext& other);
    /// Lets the instance's procedures handle the events of a .NET object, or no longer.
    void ConnectMacroObject(KV_Macroobject& instance, bool connect);
    /// The instance in which events are handled; null for none.
    void SetSinkConnected(KV_Macroobject* instance);
    void Disconnect();
    /// Lets go of everything outside the engine. Code that was compiled against the extension then finds Nothing.
    void ReleaseObject();

protected:
    KV_Ext(CodeUnit& code, KV_Project& project, KV_Macrosite* site, KV_Macro* ownerMacro);

    void DropSink();
    /// For an object that is created on first use and may be dropped again, while the sink stays.
    void Readvise();
    void Unadvise();

    CodeUnit& code_;
    KV_Project& project_;
    ComPtr<KV_Macrosite> site_;
    /// The interface as which the object is held.
    GUID guid_ = IID_IDispatch;
    ComPtr<IDispatch> object_;
    ComPtr<_Box> box_;

private:
    void AdviseOrDrop(ComPtr<KV_Sinkdisp> sink);

    const KV_Ext* original_ = nullptr;
    ComPtr<KV_Sinkdisp> sink_;
    KV_Macro* ownerMacro_;
};

class KV_ProjectExt final : public KV_Ext {
public:
    KV_ProjectExt(CodeUnit& code, KV_Project& project, KV_Project& visible, ScanFlags flags);
    ~KV_ProjectExt() override;

    WideText GetName() const override;
    KV_Project* GetProject() const override { return visible_.Get(); }
    ScanFlags GetScanMode() const override { return flags_; }
    void Dump(DumpWriter& parent) const override;

private:
    ComPtr<KV_Project> visible_;
    ScanFlags flags_;
};

} // namespace kvb
