// Making a handler for each event of a source.
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/extensions/name_resolution.h"
#include "engine/interop/host_objects/handlers.h"
#include "engine/interop/net/net_calls.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

KVB_API(void) KV_AdjustTypeName(ITypeLib* library, BSTR* name, void* site)
{
    using namespace kvb;
    Boundary([&] {
        KV_Project* project = GetThreadInfo().m_pprojectselected;
        if (!project || !library || !name) return;
        const GUID guid = GetTypeLibGuid(library);
        const KV_DefLib* known = ScopeOf(*project, static_cast<KV_Macrosite*>(site)).FindLibraryByGuid(guid);
        if (!known) known = project->Extensions().FindLibraryByGuid(guid);
        if (known) SysReAllocString(name, Concat(known->GetName(), L'.', BstrView(*name)).c_str());
    });
}

namespace kvb {

namespace {

constexpr size_t kMaxHandlers = 512;
constexpr std::wstring_view kLineEnd = L"\r\n";

class HandlersBuilder {
public:
    HandlersBuilder(const HandlerPlace& place, std::wstring_view prefix)
        : place_(place), project_(place.site ? place.site->Project() : *place.code.SelectedProject()), prefix_(prefix),
          trace_(place.code, L"CreateHandlers", place.site, prefix)
    {
    }

    /// Each line is the name of an event and its parameters in parentheses.
    ComPtr<KV_Handlers> FromLines(std::wstring_view lines)
    {
        ForEachPiece(lines, kLineEnd, [&](std::wstring_view line) {
            trace_.Note(L"Event=", line);
            if (IsFull()) return;
            Add(line.substr(0, line.find(L'(')), entries_.size() + 1,
                NewHandler(place_, Concat(L"Sub ", prefix_, line), 0, true));
        });
        return Finish();
    }

    ComPtr<KV_Handlers> FromTypeInfo(ITypeInfo* source)
    {
        HandlerRegistry& registry = place_.site ? place_.site->Handlers() : project_.Handlers();
        const GUID guid = GetTypeInfoGuid(source);
        if (const KV_Macro* macro = MacroOfEventTypeInfo(place_.code, source)) {
            for (int index = 0; index < macro->GetEventCount(); ++index)
                AddLike(EntrypointOf(*macro->GetEventByIndex(index)));
        } else if (const KV_Entrypoints* known = registry.FindEntrypoints(guid)) {
            for (const EntrypointRef& entry : std::vector(known->entries)) AddLike(*entry);
        } else {
            ListMembers(source);
            if (guid != GUID_NULL && guid != IID_IDispatch && !place_.instance && complete_)
                registry.AddEntrypoints({guid, ShapesOfEntries()});
        }
        return Finish();
    }

private:
    bool IsFull() const { return entries_.size() == kMaxHandlers; }

    void Add(std::wstring_view eventName, DISPID event, ComPtr<KV_Handler> handler)
    {
        if (handler)
            entries_.push_back({OwnedWString(eventName), event, std::move(handler)});
        else
            complete_ = false;
    }

    ComPtr<KV_Handlers> Finish()
    {
        return entries_.empty() ? nullptr : MakeCom<KV_Handlers>(prefix_, std::move(entries_));
    }

    /// The events of a module need no detour through text, where the names of its types might not be known.
    KV_Entrypoint EntrypointOf(const KV_Block& event) const
    {
        KV_Entrypoint shape;
        shape.name = event.GetName();
        shape.memberId = event.GetMemberId();
        for (int index = 0; index < event.GetArgCount(); ++index) {
            KV_Entrypoint::Parameter& parameter = shape.parameters.emplace_back();
            parameter.name = event.GetArgName(index);
            parameter.type = event.GetArgType(index);
            parameter.byRef = event.IsArgByRef(index);
        }
        return shape;
    }

    /// `shape` is named after the event alone.
    void AddLike(KV_Entrypoint shape)
    {
        if (IsFull()) return;
        const OwnedWString eventName = std::exchange(shape.name, prefix_ + shape.name);
        const DISPID event = shape.memberId;
        shape.userGroup = place_.IsUserGroup();

        std::unique_ptr<KV_Prototype> prototype;
        if (place_.instance) {
            if (const KV_Prototype* original = place_.site->FindHandlerPrototype(shape.name))
                prototype = std::make_unique<KV_ClonedPrototype>(*original);
        } else if (place_.site || !IsProjectGlobalName(place_.code, shape.name)) {
            const auto shared = std::make_shared<const KV_Entrypoint>(std::move(shape));
            prototype = std::make_unique<KV_ActualPrototype>(project_, place_.site, shared, shared->name);
        }
        if (prototype) Add(eventName, event, MakeCom<KV_Handler>(place_.code, place_.instance, std::move(prototype)));
    }

    std::vector<EntrypointRef> ShapesOfEntries() const
    {
        std::vector<EntrypointRef> shapes;
        for (const KV_Handlers::Entry& entry : entries_) {
            KV_Entrypoint shape = entry.handler->Prototype()->GetEntrypoint();
            shape.name = entry.eventName;
            shapes.push_back(std::make_shared<const KV_Entrypoint>(std::move(shape)));
        }
        return shapes;
    }

    void ListMembers(ITypeInfo* source)
    {
        for (UINT index = 0; !IsFull(); ++index) {
            const Bstr member = Bstr::Adopt(
                OA_GetTypeDescW(source, index, ToNumber(place_.Language()), FALSE, KV_AdjustTypeName, place_.site));
            if (member.IsEmpty()) return;
            trace_.Note(L"Method=", member.View());
            AddMember(member);
        }
    }

    // "0x" id ":" name [" " parameters | "(" parameters ")" result]
    void AddMember(WideText member)
    {
        const std::wstring_view text = member.substr(member.find(L':') + 1);
        const bool assignsProperty = std::wstring_view(L"<=>").find(member.back()) != text.npos;
        if (text.empty() || text.front() == L'_' || assignsProperty) return;

        constexpr int kHexadecimal = 16;
        const auto event = static_cast<DISPID>(wcstoul(member.c_str(), nullptr, kHexadecimal));
        const std::wstring_view name = text.substr(0, text.find_first_of(L" ("));
        const std::wstring_view rest = text.substr(name.size());
        const OwnedWString prototype = rest.starts_with(L'(') ? Concat(L"Function ", prefix_, text)
                                                              : Concat(L"Sub ", prefix_, name, L'(', rest, L')');
        Add(name, event, NewHandler(place_, prototype, event, true));
    }

    const HandlerPlace& place_;
    KV_Project& project_;
    OwnedWString prefix_;
    TraceScope trace_;
    std::vector<KV_Handlers::Entry> entries_;
    /// An event that failed for this prefix may not fail for the next, so only a complete list is kept for reuse.
    bool complete_ = true;
};

/// The events of the class with that name; null when it has none.
ComPtr<ITypeInfo> EventsOfNamedType(const HandlerPlace& place, std::wstring_view name, TraceScope& trace)
{
    TextParseScope scope(place.code, name, false);
    const QuietTrial quiet(place.code);
    const TypeMask mask = ParseTypeRefMember(scope.Parser(), place.site, 0, TypeClause::PrototypeName).mask;
    KV_Type* type = mask.IsObject() && mask != KV_OBJECT ? mask.GetType(place.code) : nullptr;
    ComPtr<ITypeInfo> events = type ? TypeInfoOfType(*type) : nullptr;
    if (events) {
        trace.NoteGuid(L"Source.TypeInfo.UUID=", GetTypeInfoGuid(events.Get()));
        trace.Note(L"Source.TypeInfo.Name=", NameOf(events.Get()).View());
    } else {
        trace.Event(TraceVerb::None, L"Unknown or invalid type.");
    }
    return events;
}

/// ["{" type "}"] [project ">"] [module "|"] prefix [CR LF event lines]
struct HandlersRequest {
    explicit HandlersRequest(std::wstring_view text) : prefix(text)
    {
        if (const size_t close = prefix.find(L'}'); prefix.starts_with(L'{') && close != prefix.npos) {
            typeName = prefix.substr(1, close - 1);
            prefix.remove_prefix(close + 1);
        }
        if (const size_t lineEnd = prefix.find(kLineEnd); lineEnd != prefix.npos) {
            eventLines = prefix.substr(lineEnd + kLineEnd.size());
            prefix = prefix.substr(0, lineEnd);
        }
    }

    std::wstring_view prefix;
    std::optional<std::wstring_view> typeName;
    std::optional<std::wstring_view> eventLines;
};

ComPtr<KV_Handlers> ServeRequest(const HandlerPlace& place, const HandlersRequest& request, ComPtr<ITypeInfo> source,
                                 TraceScope& trace)
{
    const auto refuse = [&](std::wstring_view reason) {
        trace.Event(TraceVerb::None, reason);
        return nullptr;
    };
    if (request.typeName) {
        trace.Note(L"Type=", *request.typeName);
        if (request.eventLines)
            trace.Event(TraceVerb::None, L"Source type defined by prefix.");
        else if (ComPtr<ITypeInfo> named = EventsOfNamedType(place, *request.typeName, trace))
            source = std::move(named);
    }

    if (place.IsForeignToNewInstance())
        return refuse(L"Only module specific handlers for the current NewInstance are allowed.");
    if (place.IsTooLate() && !request.typeName)
        return refuse(L"Module specific handlers not allowed for a module that already exists.");
    if (!source && !request.eventLines) return refuse(L"No source type info.");

    HandlersBuilder builder(place, request.prefix);
    return request.eventLines ? builder.FromLines(*request.eventLines) : builder.FromTypeInfo(source.Get());
}

} // namespace

ComPtr<KV_Handlers> CreateHandlersFromTypeInfo(CodeUnit& code, KV_Macrosite* site, WideText prefix,
                                               ITypeInfo* sourceType)
{
    const HandlerPlace place{code, site};
    return sourceType ? HandlersBuilder(place, prefix).FromTypeInfo(sourceType) : nullptr;
}

ComPtr<KV_Handlers> CreateHandlersForNetSource(CodeUnit& code, KV_Macrosite* site, WideText typeName, WideText prefix)
{
    _NetContext* context = ScopeOf(*code.SelectedProject(), site).NetContext();
    const OwnedWString lines = NetContextNames(context, kNetEventSignatures, Concat(typeName, L'|', prefix), {});
    const HandlerPlace place{.code = code, .site = site, .netSource = true};
    return HandlersBuilder(place, prefix).FromLines(lines);
}

ComPtr<KV_Handlers> CreateHandlers(CodeUnit& code, WideText prefix, ITypeInfo* sourceType)
{
    HandlersRequest request(prefix);
    const ProjectSelection selection(TakeProjectPrefix(code, request.prefix));
    if (!selection.Get()) return nullptr;
    const std::optional<OwnedWString> moduleName = code.Host().TakeMacroPathPart(request.prefix);
    const ComPtr<KV_Macrosite> site = moduleName ? selection.Get()->GetMacrosite(*moduleName) : nullptr;

    TraceScope trace(code, L"CreateHandlers", site.Get(), request.prefix);
    ComPtr<KV_Handlers> handlers =
        ServeRequest({code, site.Get(), code.NewMacroobject()}, request, ComPtr(sourceType), trace);
    trace.ToResults();
    trace.NotePointer(L"Result=", handlers.Get());
    return handlers;
}

} // namespace kvb
