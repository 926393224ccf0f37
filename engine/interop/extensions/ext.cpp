/*
 * Ties one object of the host, a COM interface or a .NET box, to the sink that receives its
 * events. Setting an object drops the sink, so the sink has to be created or copied after the
 * object is set. Disconnecting stops the events but keeps the object, while releasing lets go of
 * both.
 */
#include "engine/interop/extensions/ext.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/dump_writer.h"
#include "engine/interop/host_objects/event_sink.h"

namespace kvb {

KV_Ext::KV_Ext(CodeUnit& code, KV_Project& project, KV_Macrosite* site, KV_Macro* ownerMacro)
    : code_(code), project_(project), site_(site), ownerMacro_(ownerMacro)
{
}

// The sink is not copied; CopySink supplies one. The original must outlive the copy, which asks it
// for its name.
KV_Ext::KV_Ext(const KV_Ext* original)
    : code_(original->code_), project_(original->project_), site_(original->site_), guid_(original->guid_),
      object_(original->object_), box_(original->box_), original_(original), ownerMacro_(original->ownerMacro_)
{
}

KV_Ext::~KV_Ext() { DropSink(); }

void KV_Ext::SetDispatch(IDispatch* object)
{
    if (box_) return;
    DropSink();
    // Held as the interface in guid_. An object that lacks it leaves object_ null.
    object_ = Query<IDispatch>(object, guid_);
}

void KV_Ext::SetBox(_Box* box)
{
    if (object_) return;
    DropSink();
    box_ = ComPtr(box);
}

void KV_Ext::CreateSink(KV_Handlers* handlers, ITypeInfo* sourceType, DISPID editEvent)
{
    AdviseOrDrop(CreateSinkdisp(handlers, sourceType, editEvent));
}

void KV_Ext::CopySink(const KV_Ext& other)
{
    if (!sink_ && other.sink_) AdviseOrDrop(other.sink_->Clone());
}

void KV_Ext::AdviseOrDrop(ComPtr<KV_Sinkdisp> sink)
{
    // A type-info-only extension may have no object yet. Its sink is then kept without being
    // advised, and Readvise connects it later.
    const bool objectComesLater = !object_ && GetScanMode().Has(Scan::TypeInfoOnly);
    if (sink && (objectComesLater || sink->Advise(object_.Get(), box_.Get()))) sink_ = std::move(sink);
}

void KV_Ext::Readvise()
{
    if (sink_) sink_->Advise(object_.Get(), box_.Get());
}

void KV_Ext::Unadvise()
{
    if (sink_) sink_->Unadvise();
}

void KV_Ext::DropSink()
{
    // Moved out first, so that sink_ is already null if unadvising leads back here.
    if (const ComPtr<KV_Sinkdisp> sink = std::move(sink_)) sink->Unadvise();
}

void KV_Ext::ConnectMacroObject(KV_Macroobject& instance, bool connect)
{
    if (sink_ && box_) sink_->Handlers().RegisterNetEvents(&instance, box_.Get(), connect);
}

void KV_Ext::SetSinkConnected(KV_Macroobject* instance)
{
    if (sink_) sink_->SetConnected(instance);
}

void KV_Ext::Disconnect()
{
    // At a site the sink survives without a connected instance, so SetSinkConnected can give it
    // another. A project-wide one is dropped.
    if (site_)
        SetSinkConnected(nullptr);
    else
        DropSink();
    ownerMacro_ = nullptr;
}

void KV_Ext::ReleaseObject()
{
    DropSink();
    ownerMacro_ = nullptr;
    object_.Reset();
    box_.Reset();
}

void KV_Ext::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Ext");
    section.Field(L"project.id").AppendObjectName(project_.IsDefault() ? nullptr : &project_, L"(global)");
    section.Field(L"macrosite.id").AppendObjectName(site_.Get(), L"(global)");
    section.Field(L"guid").AppendGuid(guid_);
    section.Field(L"disp").AppendDispatchRef(object_.Get());
    section.Field(L"box").AppendNetObjectRef(box_.Get());
    section.AddressField(L"sinkdisp", sink_.Get());
    section.Field(L"themacro.id").AppendObjectName(ownerMacro_, L"(none)");
    if (sink_) sink_->Dump(section);
}

// Passes no site, so it counts for the whole project, and holds a reference to the visible
// project.
KV_ProjectExt::KV_ProjectExt(CodeUnit& code, KV_Project& project, KV_Project& visible, ScanFlags flags)
    : KV_Ext(code, project, nullptr, nullptr), visible_(&visible), flags_(flags)
{
}

KV_ProjectExt::~KV_ProjectExt() = default;

WideText KV_ProjectExt::GetName() const { return visible_->GetName(); }

void KV_ProjectExt::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"ProjectExt");
    section.Field(L"name", GetName());
    KV_Ext::Dump(section);
}

} // namespace kvb
