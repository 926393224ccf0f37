// What a module instance shows to the outside: extensions, members, delegates and events.
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/ext.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/module_objects/macro_dispatch.h"

#include <algorithm>

namespace kvb {

void KV_Macroobject::AdoptSiteExtensions()
{
    exts_.Clear();
    for (KV_Ext* extension : macro_.Site().Extensions().Extensions()) exts_.Append(extension);
}

bool KV_Macroobject::CopyExtensions()
{
    AllocVars();
    for (const KV_Ext* original : macro_.DefaultInstance()->exts_)
        exts_.Append(copiedExts_.emplace_back(std::make_unique<KV_Ext>(original)).get());
    return !exts_.IsEmpty();
}

KV_Ext* KV_Macroobject::OriginalExtension(int position) const
{
    const NamedObjectList<KV_Ext>& originals = macro_.DefaultInstance()->exts_;
    return position >= 0 && position < originals.Count() && position < exts_.Count() ? originals[position] : nullptr;
}

bool KV_Macroobject::SetExtensionObject(std::wstring_view name, IDispatch* object)
{
    const int position = macro_.DefaultInstance()->exts_.IndexOfName(name);
    const KV_Ext* original = OriginalExtension(position);
    if (!original) return false;
    exts_[position]->SetDispatch(object);
    exts_[position]->CopySink(*original);
    return true;
}

KV_Ext& KV_Macroobject::MapExtension(KV_Ext& extension) const
{
    const int position = macro_.DefaultInstance()->exts_.IndexOf(&extension);
    return OriginalExtension(position) ? *exts_[position] : extension;
}

void KV_Macroobject::ConnectExtensions(bool connect)
{
    const bool net = macro_.Language() == Dialect::Net;
    if (net) {
        for (KV_Ext* extension : macro_.Project().Extensions().Extensions())
            extension->ConnectMacroObject(*this, connect);
    }
    for (KV_Ext* extension : exts_) {
        extension->SetSinkConnected(connect ? this : nullptr);
        if (net) extension->ConnectMacroObject(*this, connect);
    }
}

int KV_Macroobject::MemberIndexOfExtension(int position) const
{
    const KV_Ext* original = OriginalExtension(position);
    return original && original->IsObject() ? macro_.GetMemberCount() + position : KV_Macro::kNoMember;
}

KV_* KV_Macroobject::GetMemberByIndex(int index) const
{
    const int position = index - macro_.GetMemberCount();
    if (position < 0) return macro_.GetMemberByIndex(index);
    return MemberIndexOfExtension(position) == index ? exts_[position] : nullptr;
}

int KV_Macroobject::GetMemberIndex(std::wstring_view name) const
{
    const int index = macro_.GetMemberIndex(name);
    return index != KV_Macro::kNoMember ? index
                                        : MemberIndexOfExtension(macro_.DefaultInstance()->exts_.IndexOfName(name));
}

KV_* KV_Macroobject::FindPublicMember(std::wstring_view name) const { return macro_.FindPublicMember(name); }

void KV_Macroobject::RemoveDelegate(KV_Macrodisp& delegate) { std::erase(delegates_, &delegate); }

KV_Macrodisp* KV_Macroobject::FindDelegate(const KV_& member) const
{
    const auto found = std::ranges::find_if(
        delegates_, [&](const KV_Macrodisp* delegate) { return delegate->DelegateTarget() == &member; });
    return found == delegates_.end() ? nullptr : *found;
}

int KV_Macroobject::AdviseSink(IUnknown* sink)
{
    auto slot = std::ranges::find(sinks_, ComPtr<IUnknown>());
    if (slot == sinks_.end()) slot = sinks_.emplace(slot);
    *slot = ComPtr(sink);
    return static_cast<int>(slot - sinks_.begin());
}

bool KV_Macroobject::UnadviseSink(int slot)
{
    if (slot < 0 || slot >= GetEventSinkCount() || !sinks_[slot]) return false;
    // The sink may advise another as it dies.
    const ComPtr<IUnknown> released = std::move(sinks_[slot]);
    return true;
}

ComPtr<IDispatch> KV_Macroobject::GetEventSink(int slot) const
{
    if (slot < 0 || slot >= GetEventSinkCount()) return nullptr;
    const ComPtr<IDispatch> events = Query<IDispatch>(sinks_[slot], macro_.EventsGuid());
    return events ? events : Query<IDispatch>(sinks_[slot]);
}

} // namespace kvb
