// Reading the text of an extension and installing what it asks for.
#include "engine/interop/extensions/installer.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/features.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/references.h"
#include "engine/interop/host_objects/event_sink.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"
#include "engine/interop/typelib_import/import.h"
#include "engine/interop/typelib_import/type_queries.h"

namespace kvb {

namespace {

// Compared without regard to case, and taken off before a project or module is read from the text.
constexpr std::wstring_view kWithEventsPrefix = L"{WithEvents}";
/// The handler part of an extension whose procedures bear the bare names of the events.
constexpr std::wstring_view kNoHandlerPrefix = L" ";

// What applies when no form character precedes the name.
constexpr ScanFlags kPlainForm = Scan::Object | Scan::Types | Scan::ReferredTypes | Scan::NotOwnType | Scan::Constants;
constexpr ScanFlags kWholeLibrary = Scan::AllTypes | Scan::Constants;

/// The characters that may stand before the name of an extension object.
constexpr std::pair<wchar_t, ScanFlags> kObjectForms[] = {
    {L'-', Scan::Object},
    {L'%', Scan::Object},
    {L'.', Scan::Object | Scan::Types},
    {L'=', kPlainForm.Without(Scan::NotOwnType)},
    {L'+', kWholeLibrary | Scan::Object | Scan::Types},
    {L'*', kWholeLibrary | Scan::Types | Scan::NotOwnType},
    {L'~', Scan::Types},
};

// On a mismatch the text stays untouched, so several prefixes can be tried in turn.
bool TakePrefix(std::wstring_view& text, std::wstring_view prefix)
{
    if (!StartsWithNoCase(text, prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// Takes "_*" or "_Event" off the end of a handler part, and answers for which events the host's editor is offered.
DISPID TakeEventSelector(std::wstring_view& handlerPart, ITypeInfo* sourceType)
{
    // Splits at the last underscore. "Doc_*" leaves "Doc" and answers kEditAnyEvent. If the answer
    // is kEditNoEvent, the underscore belongs to the handler part and nothing is taken off.
    const size_t underscore = handlerPart.rfind(L'_');
    if (underscore == handlerPart.npos) return kEditNoEvent;
    const OwnedWString selector(handlerPart.substr(underscore + 1));
    const DISPID event = selector == L"*" ? kEditAnyEvent : FindTypeMemberId(sourceType, selector);
    if (event != kEditNoEvent) handlerPart = handlerPart.substr(0, underscore);
    return event;
}

ComPtr<ITypeInfo> SourceTypeOf(IDispatch* object, ITypeInfo* coclass)
{
    // The object is asked first. The coclass helps when there is no object, or when the object
    // does not tell its event interface.
    ComPtr<ITypeInfo> source = object ? GetObjectEventTypeInfo(object) : nullptr;
    return source || !coclass ? source : GetCoclassEventTypeInfo(coclass);
}

void ListenToEvents(CodeUnit& code, KV_DefExt& extension, std::wstring_view handlerPart)
{
    TraceScope& trace = CurrentTrace(code);
    // "Doc" gives "Doc_", the start of the procedures' names. An empty part or the single blank
    // gives no prefix, so the procedures bear the events' bare names.
    const auto prefixOf = [](std::wstring_view part) {
        return part.empty() || part == kNoHandlerPrefix ? OwnedWString() : Concat(part, L'_');
    };

    ComPtr<ITypeInfo> source;
    DISPID editEvent = kEditNoEvent;
    ComPtr<KV_Handlers> handlers;
    // A box is described by its type name alone, so it has neither a source type nor an event for
    // the editor.
    if (extension.GetBox()) {
        const OwnedWString typeName = BoxTypeName(extension.GetBox(), true);
        trace.Note(L"NetTypeName=", typeName);
        handlers = CreateHandlersForNetSource(code, extension.Site(), typeName, prefixOf(handlerPart));
    } else {
        source = SourceTypeOf(extension.GetDispatch(), extension.GetTypeInfo());
        // No events then, but the extension itself stays defined.
        if (!source) return trace.Note(L"Source TypeInfo not available");
        trace.NoteGuid(L"Source.TypeInfo.UUID=", GetTypeInfoGuid(source.Get()));
        trace.Note(L"Source.TypeInfo.Name=", NameOf(source.Get()).View());
        // Must come before the handlers are made, because it shortens the handler part: "Doc_*"
        // has to give the prefix "Doc_" and not "Doc_*_".
        editEvent = TakeEventSelector(handlerPart, source.Get());
        handlers = CreateHandlersFromTypeInfo(code, extension.Site(), prefixOf(handlerPart), source.Get());
    }
    trace.NotePointer(L"Handlers=", handlers.Get());
    extension.CreateSink(handlers.Get(), source.Get(), editEvent);
}

/// One call of `InstallExtension`, from the form characters on. `text_` is what is still to be read.
class Installation {
public:
    Installation(CodeUnit& code, KV_Macrosite* site, ScanFlags origin, std::wstring_view text, IDispatch* object,
                 TraceScope& trace)
        : code_(code), site_(site), scope_(ScopeOf(*code.SelectedProject(), site)), trace_(trace), origin_(origin),
          text_(text), box_(QueryBox(object)), object_(box_ ? nullptr : object), newInstance_(code.NewMacroobject())
    {
    }

    bool Run(bool withEvents)
    {
        // Stands before the check below, so an assembly can be added even at the site of a
        // finished module.
        if (!box_ && TakePrefix(text_, L"#")) return AddAssembly();
        if (!IsAllowedNow()) return false;
        if (box_) return DefineBox(withEvents);
        // Sets a factory on a type that is known already and defines no name.
        if (object_ && TakePrefix(text_, L"^")) return SetClassFactory();

        if (text_.starts_with(L'(')) {
            // On success the text goes on behind the parenthesis, with the object and flags
            // already settled; no form character is read then.
            if (!ReadTypeInParentheses()) return false;
        } else if (!withEvents) {
            // Has to be tested before the plain "!", which would otherwise take the library's text
            // for a declaration.
            if (text_.starts_with(L"!{")) return AddLibrary(text_.substr(1), Scan::HideInterfaces);
            if (text_.starts_with(L'{')) return AddLibrary(text_, {});
            if (TakePrefix(text_, L"!")) return !newInstance_ && DeclareImplements();
            ReadFormCharacter();
        }
        // Without events, a form that lacks Scan::Object, such as "*" or "~", is done once its
        // types are imported and defines no name.
        return withEvents ? DefineEventSource() : ImportTypes() && (!flags_.Has(Scan::Object) || DefineNamedObject());
    }

private:
    // Returns false so that a refusal can end a condition or a return statement.
    bool Refuse(std::wstring_view reason)
    {
        trace_.Event(TraceVerb::None, reason);
        return false;
    }

    ImportTarget Target(ScanFlags flags) const { return {code_, site_, flags | origin_}; }

    bool IsAllowedNow()
    {
        // While an instance is being made, its own module's site is the one place accepted,
        // because the text then just hands that instance its object.
        if (newInstance_) {
            return site_ == &newInstance_->Macro().Site() ||
                   Refuse(L"Only module specific extension for the current NewInstance is allowed.");
        }
        // A project-wide extension has no site and passes. At a site, a module that is still being
        // parsed passes too, while a finished one was compiled without the new names.
        const KV_Macro* existing = site_ ? site_->GetMacro() : nullptr;
        return !existing || existing->GetParsing() ||
               Refuse(L"Module specific extension not allowed for a module that already exists.");
    }

    // "#" with the assembly as the object, "#name", or "#name, Path=file"
    bool AddAssembly()
    {
        constexpr std::wstring_view kPathKey = L"Path=";
        ComPtr<IDispatch> assembly = object_;
        // A path wins over the name before it: for "#Name, Path=file" just the file is loaded.
        // With nothing behind the "#", the object passed in is taken as the assembly.
        if (const size_t path = text_.find(kPathKey); path != text_.npos)
            assembly = NetLoadAssemblyFile(text_.substr(path + kPathKey.size()));
        else if (!text_.empty())
            assembly = NetLoadAssembly(text_);
        if (!assembly) return Refuse(L"Unknown assembly name.");
        return scope_.AddAssembly(GroupOf(origin_), origin_.Has(Scan::System), assembly.Get()) ||
               Refuse(L"Not an assembly.");
    }

    // [library "."] type
    KV_Type* FindDataType(std::wstring_view name) const
    {
        // Splits at the first dot, so "Lib.Shape" asks the library "Lib" for "Shape".
        const size_t dot = name.find(L'.');
        for (ExtensionScope* scope : {&scope_, &code_.SelectedProject()->Extensions()}) {
            if (dot == name.npos) {
                if (KV_Type* type = scope->FindDataType(name)) return type;
            } else if (const KV_DefLib* library = scope->FindLibrary(name.substr(0, dot))) {
                // The first scope that knows the library decides, even if the type is not in it;
                // the project's scope is not asked any more.
                return library->FindType(name.substr(dot + 1));
            }
        }
        return nullptr;
    }

    // "^" type "." (name | number)
    bool SetClassFactory()
    {
        // Splits at the last dot, because the type may be qualified itself: "Lib.Shape.5" gives
        // the type "Lib.Shape" and the member "5".
        const size_t dot = text_.rfind(L'.');
        KV_Type* type = dot == text_.npos ? nullptr : FindDataType(text_.substr(0, dot));
        if (!type) return false;

        const OwnedWString name(text_.substr(dot + 1));
        // A leading digit means the text is the member's id, so "5" becomes 5. A name is looked up
        // in the type first and then, if unknown there, in the object.
        DISPID member = iswdigit(name[0]) ? ToInt(name) : FindTypeMemberId(type->GetDispTypeInfo(), name);
        if (member == DISPID_UNKNOWN) member = FindDispatchId(object_.Get(), name);
        return member != DISPID_UNKNOWN && type->SetClassFactory(object_.Get(), member);
    }

    // "!" type "Implements" type
    bool DeclareImplements()
    {
        TextParseScope text(code_, text_, false);
        KV_Parse& parser = text.Parser();
        // A failed parse is read from the trial at the end and turns into a false answer.
        const QuietTrial trial(code_);
        const TypeMask derived = ParseTypeRefMember(parser, site_, 0, TypeClause::Name).mask;
        // Stops before the second type is read unless the first is an object type and the keyword
        // follows.
        if (!derived.IsObject() || !parser.IsToken(Token::Implements)) return false;
        const TypeMask base = ParseTypeRefMember(parser, site_, 0, TypeClause::Name).mask;
        KV_Type* type = derived.GetType(code_);
        return !trial.Failed() && type && type->AcceptsTypeMask(base);
    }

    bool AddLibrary(std::wstring_view reference, ScanFlags flags)
    {
        // An instance installs no library; its text counts as done so that the other extensions
        // can follow.
        if (newInstance_) return true;
        const ReferencedLibrary found = LoadTypeLibFromText(object_.Get(), OwnedWString(reference));
        return NoteLibrary(found.library.Get()) && InstallLibrary(Target(flags | kWholeLibrary | Scan::TypeInfoOnly),
                                                                  found.library.Get(), object_.Get(), found.name);
    }

    // Also serves as the null check: the callers go on to install just when it returns true.
    bool NoteLibrary(ITypeLib* library)
    {
        if (!library) return Refuse(L"TypeLib not available");
        trace_.NoteGuid(L"TypeLib.UUID=", GetTypeLibGuid(library));
        trace_.Note(L"TypeLib.Name=", GetTypeLibName(library));
        return true;
    }

    void ReadFormCharacter()
    {
        // The mark is still in the text here; the loop below takes it off and sets the flags.
        if (text_.starts_with(L'%')) WrapObject();
        // When no character matches, flags_ keeps the plain form and the text stays whole. "Doc"
        // thus brings types and constants along, while "-Doc" defines the object alone.
        for (const auto& [character, flags] : kObjectForms) {
            if (!text_.starts_with(character)) continue;
            flags_ = flags;
            return text_.remove_prefix(1);
        }
    }

    void WrapObject()
    {
        ComPtr<IDispatch> wrapper = WrapReDispatch(object_.Get());
        // Not a failure: the object is then used as it was passed.
        if (!wrapper) return trace_.Note(L"ExtObj does not implement the IReDispatch interface");
        trace_.NotePointer(L"ExtObj(wrapped)=", wrapper.Get());
        object_ = std::move(wrapper);
    }

    // "(" coclass library ")" | "(" type ")"
    bool ReadTypeInParentheses()
    {
        // For "(IShape)Doc" the parenthesis closes at 7, the inside is the six characters
        // "IShape", and "Doc" remains as the name.
        const size_t close = text_.rfind(L')');
        if (close == text_.npos) return false;
        const std::wstring_view inside = text_.substr(1, close - 1);
        text_.remove_prefix(close + 1);
        // Replaces the plain form, so with an explicit type nothing is imported unless the event
        // form asks for it.
        flags_ = Scan::Object;

        if (const size_t brace = inside.rfind(L'{'); brace != inside.npos)
            return ReadCoclass(inside.substr(0, brace), inside.substr(brace));

        const KV_Type* type = FindDataType(inside);
        // The object is replaced by its interface of that type. If the type or the interface is
        // missing, it becomes null and the installation goes on without an object.
        object_ = type ? Query<IDispatch>(object_, type->TypeGuid()) : nullptr;
        if (object_)
            trace_.NotePointer(L"ExtObj(revised)=", object_.Get());
        else
            trace_.Note(L"Interface not available");
        return true;
    }

    bool ReadCoclass(std::wstring_view name, std::wstring_view reference)
    {
        // The object may be what leads to the library, so it must not be dropped before this.
        coclassLibrary_ = LoadTypeLibFromText(object_.Get(), OwnedWString(reference)).library;
        if (!coclassLibrary_) return Refuse(L"TypeLib not available");
        coclass_ = FindCoclassByName(coclassLibrary_.Get(), name);
        if (!coclass_) return Refuse(L"Coclass not available");

        // Unless a file or "@" follows the braces, the object has only served to find the library.
        const std::wstring_view tail = reference.substr(reference.find(L'}') + 1);
        if (tail.starts_with(L'@')) return true;
        // With nothing behind the closing brace, as in "(Shape{...})Doc", the object is dropped
        // here and the coclass stands in for it.
        if (tail.size() <= 1 || tail.starts_with(L'#')) object_.Reset();
        if (object_) return true;
        // There is no object now and one will have to be created from the coclass, hence the check
        // that this is possible.
        flags_ |= Scan::TypeInfoOnly;
        return IsCoclassCreatable(coclass_.Get()) || Refuse(L"Coclass not createable");
    }

    // ["-" | "."] name ["_" ("*" | event)]
    bool DefineEventSource()
    {
        // Drops the plain form but keeps what ReadCoclass may have set, since an event source can
        // lack its object so far.
        flags_ = (flags_ & Scan::TypeInfoOnly) | Scan::Object;
        if (TakePrefix(text_, L".")) {
            flags_ |= Scan::Types;
        } else if (!TakePrefix(text_, L"-")) {
            // Without a form character the whole library is wanted. An instance skips this, as it
            // installs no library.
            flags_ |= kWholeLibrary;
            if (!newInstance_ && !AddLibraryOfEventSource()) return false;
        }

        // Works on a copy: "Doc_*" gives the name "Doc", while text_ goes on whole as the handler
        // part, from which ListenToEvents takes the selector again.
        std::wstring_view name = text_;
        TakeEventSelector(name, SourceTypeOf(object_.Get(), coclass_.Get()).Get());
        return ImportTypes() && DefineObject(name, true, text_);
    }

    bool AddLibraryOfEventSource()
    {
        const ComPtr<ITypeLib> library = coclassLibrary_ ? coclassLibrary_ : GetObjectTypeLib(object_.Get());
        if (!NoteLibrary(library.Get())) return false;
        const GUID guid = GetTypeLibGuid(library.Get());
        // Looks at the site and then at the project, so a library that is visible already is not
        // installed twice.
        return scope_.FindLibraryByGuid(guid) || code_.SelectedProject()->Extensions().FindLibraryByGuid(guid) ||
               InstallLibrary(Target(kWholeLibrary | Scan::TypeInfoOnly), library.Get(), object_.Get(), {});
    }

    bool ImportTypes()
    {
        type_ = coclass_ ? coclass_ : GetDispatchTypeInfo(object_.Get());
        if (!type_) {
            trace_.Note(L"TypeInfo not available");
            // Missing type information is fatal just for the form that asks for types and nothing
            // else; an object can be defined without it.
            return flags_ != Scan::Types;
        }
        // Skips the imports, because an instance takes over an object and no types.
        if (newInstance_) return true;

        trace_.NoteGuid(L"TypeInfo.UUID=", GetTypeInfoGuid(type_.Get()));
        trace_.Note(L"TypeInfo.Name=", NameOf(type_.Get()).View());
        // The library of a module object describes a module that may go at any time.
        if (MacroObjectFromDispatch(code_, object_.Get())) return true;
        if (flags_.Has(Scan::Types) && !ImportObjectTypes(Target(flags_), object_.Get(), type_.Get())) return false;
        // Constants are an extra here; their result does not affect the answer.
        if (const ComPtr<ITypeLib> library = flags_.Has(Scan::Constants) ? GetTypeLibOf(type_.Get()) : nullptr)
            InstallConstants(Target(flags_), library.Get());
        return true;
    }

    bool DefineBox(bool withEvents)
    {
        trace_.Note(L"Type.Name=", BoxTypeName(box_.Get(), true));
        if (!withEvents) return DefineNamedObject();
        // A box with events is qualified in any case, so a closing dot adds nothing and would
        // spoil the handlers' prefix.
        if (text_.ends_with(L'.')) text_.remove_suffix(1);
        return DefineObject(text_, true, text_);
    }

    // [handler part ":"] name ["."]
    bool DefineNamedObject()
    {
        const bool qualified = text_.ends_with(L'.');
        // Taken off before the colon is sought, so that the dot ends up in neither part.
        if (qualified) text_.remove_suffix(1);
        const size_t colon = text_.find(L':');
        if (colon == text_.npos) return DefineObject(text_, qualified, {});
        // "Doc_*:App" gives the name "App" and the handler part "Doc_*". In ":App" the blank
        // stands for handlers with bare event names, whereas "App" alone has an empty part and
        // listens to nothing.
        return DefineObject(text_.substr(colon + 1), qualified, colon == 0 ? kNoHandlerPrefix : text_.substr(0, colon));
    }

    bool DefineObject(std::wstring_view name, bool qualified, std::wstring_view handlerPart)
    {
        // The extension exists from the module's compilation, so the instance just receives the
        // object; no type or sink is made here.
        if (newInstance_) return newInstance_->SetExtensionObject(name, object_.Get());

        // Set if the object is an instance of one of our own modules, which the extension then
        // remembers as its owner.
        const KV_Macroobject* owner = MacroObjectFromDispatch(code_, object_.Get());
        const ExtensionObject definition{.site = site_,
                                         .name = name,
                                         .qualified = qualified,
                                         .object = object_.Get(),
                                         .box = box_.Get(),
                                         .ownerMacro = owner ? &owner->Macro() : nullptr,
                                         .type = type_.Get(),
                                         .flags = flags_.Without(Scan::Object) | origin_};
        // An object without a name cannot lend one to its procedures, so it gets no handlers.
        return DefineExtensionObject(code_, definition, name.empty() ? std::wstring_view() : handlerPart);
    }

    CodeUnit& code_;
    KV_Macrosite* site_;
    ExtensionScope& scope_;
    TraceScope& trace_;
    /// Whether it is a system extension, and whether a reference.
    ScanFlags origin_;
    // Holds until a form character, a parenthesis or the event form replaces it.
    ScanFlags flags_ = kPlainForm;
    std::wstring_view text_;
    // Has to stay declared before object_, whose initialiser reads it. Just one of the two is set:
    // a .NET object lands here and leaves object_ null.
    ComPtr<_Box> box_;
    ComPtr<IDispatch> object_;
    // Null unless an instance is being made. Several steps are skipped while it is set.
    KV_Macroobject* newInstance_;
    ComPtr<ITypeLib> coclassLibrary_;
    ComPtr<ITypeInfo> coclass_;
    ComPtr<ITypeInfo> type_;
};

bool AddProjectExtension(CodeUnit& code, KV_Project& project, std::wstring_view text, ScanFlags origin)
{
    KV_Project* other = TakeProjectPrefix(code, text);
    // Nothing is added when the two projects are already linked in this way.
    if (!other || other->IsReachable(project)) return false;
    project.ClearCaches();
    // Of the origin just Scan::Reference is passed on, so a removal that spares system extensions
    // still removes this one.
    project.Extensions().AddExtension(std::make_unique<KV_ProjectExt>(code, project, *other, origin & Scan::Reference));
    return true;
}

// ("$Feature" | "$$Feature") name [Boolean word]
/// Nothing when the text is not of this form.
std::optional<bool> ApplyFeatureText(CodeUnit& code, std::wstring_view text)
{
    // Either character means that a project or module part comes first, so the text cannot be a
    // feature setting.
    if (text.find_first_of(L">|") != text.npos) return std::nullopt;
    const auto afterDefault = MatchLeadingWord(L"$$Feature", text);
    const auto setting = afterDefault ? afterDefault : MatchLeadingWord(L"$Feature", text);
    if (!setting) return std::nullopt;

    for (int index = 0; index < kFeatureCount; ++index) {
        const auto feature = static_cast<Feature>(index);
        const auto word = MatchLeadingWord(FeatureName(feature), *setting);
        if (!word) continue;
        const std::optional<bool> on = ParseBooleanWord(*word);
        // Without a readable Boolean word the text is a question, and the answer is the feature's
        // present state.
        return on ? SetFeature(code, feature, *on, afterDefault.has_value()) : GetFeature(code, feature);
    }
    // False and not nothing: the text had the form but named no known feature, and the caller must
    // not install it as an extension.
    return false;
}

} // namespace

KV_Project* TakeProjectPrefix(CodeUnit& code, std::wstring_view& text)
{
    const size_t mark = text.find_first_of(L">*");
    // A "*" ahead of the ">" means that the text starts with no project. "Lib>Doc" gives "Lib>"
    // and leaves "Doc"; "*Lib>Doc" stays whole and belongs to the default project.
    if (mark == text.npos || text[mark] != L'>') return &code.DefaultProject();

    const std::wstring_view prefix = text.substr(0, mark + 1);
    // The prefix is taken off even if it names no project. The view made above stays valid, since
    // just the caller's view moves.
    text.remove_prefix(prefix.size());
    const std::wstring_view name = ProjectNameFromPrefix(prefix).name;
    if (name.empty()) return &code.DefaultProject();
    KV_Project* project = code.FindProject(name);
    // A name that is not known yet creates its project.
    return project ? project : ProjectCreate(code, prefix);
}

bool AddExtension(CodeUnit& code, WideText text, IDispatch* object)
{
    std::wstring_view rest = text;
    const bool withEvents = TakePrefix(rest, kWithEventsPrefix);
    // Features come first, since their "$" would otherwise be read as the mark of a system
    // extension.
    if (const std::optional<bool> answer = withEvents ? std::nullopt : ApplyFeatureText(code, rest)) return *answer;

    // A project's name and nothing else names what is to be added, not where.
    const bool onlyProject = !object && rest.find(L'>') + 1 == rest.size();
    // For "Other>" the mark is at 5, and 5 + 1 equals the length, so the text stays whole for
    // AddProjectExtension. The selection must live until the end, because InstallExtension asks
    // the code unit for the selected project.
    const ProjectSelection selection(onlyProject ? &code.DefaultProject() : TakeProjectPrefix(code, rest));
    const std::optional<OwnedWString> moduleName = code.Host().TakeMacroPathPart(rest);
    return InstallExtension(code, moduleName, OwnedWString(rest), object, withEvents);
}

bool InstallExtension(CodeUnit& code, std::optional<WideText> moduleName, WideText fullText, IDispatch* object,
                      bool withEvents)
{
    KV_Project* project = code.SelectedProject();
    if (!project) return false;
    const CrashGuard guard(code, L"CodeUnit::installdisp");

    std::wstring_view text = fullText;
    ScanFlags origin;
    origin.Set(Scan::Reference, code.Settings().userextension_ != 0);
    // The system mark counts for project-wide extensions alone; with a module name the "$" stays
    // in the text.
    if (!moduleName && TakePrefix(text, L"$")) {
        origin |= Scan::System;
    } else if (TakePrefix(text, kReferencePrefix)) {
        origin |= Scan::Reference;
        while (TakePrefix(text, L" ")) {
        }
    }
    // Without an object, just a text that starts with one of these four characters can find its
    // own library, assembly or type. Anything else must name a project.
    if (!object && text.find_first_of(L"!#({") != 0) return AddProjectExtension(code, *project, text, origin);

    // Held here because the site's scope does not hold it before the first addition.
    const ComPtr<KV_Macrosite> site = moduleName ? project->GetMacrosite(*moduleName) : nullptr;
    // An addition at a site empties the caches of its own scope; a project-wide one concerns the
    // project's other caches too.
    if (!site) project->ClearCaches();

    const wchar_t* operation = withEvents                    ? L"AddExtensionWithEvents"
                               : origin.Has(Scan::Reference) ? L"AddReference"
                                                             : L"AddExtension";
    TraceScope trace(code, operation, site.Get(), text);
    trace.NotePointer(L"ExtObj=", object);
    const bool installed = Installation(code, site.Get(), origin, text, object, trace).Run(withEvents);
    trace.ToResults();
    trace.NoteBool(L"Result=", installed);
    return installed;
}

bool DefineExtensionObject(CodeUnit& code, const ExtensionObject& definition, std::wstring_view handlerPart)
{
    KV_Project* project = code.SelectedProject();
    if (!project) return false;
    if (definition.library) {
        // The library may outlive this project, but never the code unit's own.
        ExtensionObject libraryOwn = definition;
        libraryOwn.site = nullptr;
        // Made in addition to the one below: this one answers behind the library's name and a dot,
        // the other answers the bare name.
        definition.library->AddExtension(std::make_unique<KV_DefExt>(code, code.DefaultProject(), libraryOwn));
    }

    auto made = std::make_unique<KV_DefExt>(code, *project, definition);
    // Stays valid after the move, as the scope takes over the pointer and not the object.
    KV_DefExt& extension = *made;
    ScopeOf(*project, definition.site).AddExtension(std::move(made));

    // The closing character keeps the two kinds apart: "Doc." for a qualified object and "Doc!"
    // for one whose members are used without its name.
    const OwnedWString typeName = Concat(definition.name, definition.qualified ? L'.' : L'!');
    if (definition.type && !DefineObjectType({code, definition.site, definition.flags}, typeName, definition.type))
        return false;
    // Comes last, because the sink is advised on the object that the extension holds.
    if (!handlerPart.empty()) ListenToEvents(code, extension, handlerPart);
    return true;
}

bool InstallStandardExtensions(CodeUnit& code, bool startNet)
{
    ITypeLib* library = code.Thread().EngineTypeLib();
    if (!library) return false;
    // Detach hands the reference over to the code unit. This must precede the import below, which
    // fills these constants.
    code.SetEngineConstants(KV_DefConst::CreateBuiltIn(code, library).Detach());
    ImportEnumTypes({code, nullptr, Scan::System | Scan::Constants}, *code.EngineConstants());

    const KV_Code& unit = code.Owner();
    // The "$" marks each as a system extension, which a removal can spare. "$.Err." then reads as
    // the form "." with types, the name "Err" and a closing dot that makes it qualified. The chain
    // stops at the first failure.
    const bool installed = AddExtension(code, L"$-", unit.BasicObject()) &&
                           AddExtension(code, L"$-KVB.", unit.BasicObject()) &&
                           AddExtension(code, L"$.Err.", unit.ErrObject());
    // Runs even after a failure above, and does not influence the result.
    if (startNet) code.Host().EnsureNetReference();
    return installed;
}

} // namespace kvb
