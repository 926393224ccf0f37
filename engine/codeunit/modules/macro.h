// A module: one source text, loaded into a project.
#pragma once

#include <algorithm>

#include "base/com_ptr.h"
#include "engine/codeunit/modules/name_cache.h"
#include "engine/core/containers.h"
#include "engine/core/dialect.h"
#include "engine/core/node_pool.h"
#include "engine/declarations/variables/var.h"

#include <memory>
#include <optional>

namespace kvb {

class KV_Block;
class KV_BreakStmt;
class KV_Macroobject;
class KV_Macrosite;
class KV_Project;
class KV_Type;
class KV_UserBlock;

enum class MacroKind {
    /// Started for its Main, and gone when that run is over.
    AutoUnload,
    /// Named by another module's '#Uses.
    Used,
    Loaded,
    /// Kept only by its instances.
    LoadedInstance,
};

enum class InstanceKind {
    None,
    Class,
    /// An object module with a default instance.
    Predeclared,
    /// The same, and the host has read its properties.
    Designed,
};

enum class LoadResult { AllocFailed = -2, NotFound, SyntaxErrors, Okay };

enum class StartResult { Refused = -1, Failed, Started };

enum class BreakRequest { Clear = -1, Toggle, Set };
/// Of a line, after a request. `Impossible` when it has no statement to stop at.
enum class BreakState { Cleared = -1, Impossible, Set };

/// What the compile of a module leaves behind, in the module's pool.
struct KV_MacroImp {
    /// Runs the initialisers of the module's variables.
    KV_UserBlock* initBlock = nullptr;
    /// Main, or the Initialize sub.
    KV_UserBlock* initializeBlock = nullptr;
    KV_UserBlock* terminateBlock = nullptr;
    /// The module-level statements in source order.
    KV_IdxsImp<KV_Block> blocks;
    /// Everything that has a module-level name. A member's position is its number.
    KV_IdxsImp<KV_> members;
    KV_IdxsImp<KV_Block> events;
    KV_IdxsImp<KV_UserBlock> procedures;
    KV_IdxsImp<KV_Type> types;
    /// With the Static locals.
    VarList variables;
    KV_* defaultProperty = nullptr;
    /// Of the variables of one instance, in bytes.
    uint32_t allocSize = 0;
};

/// A module is destroyed when it is neither referenced nor loaded.
class KV_Macro final : public KV_, Pinned {
public:
    // The member numbers that are no position.
    static constexpr int kDefaultMember = -1;
    static constexpr int kNoMember = -2;

    /// The creator has the first reference.
    KV_Macro(KV_Project& project, std::wstring_view name, std::wstring_view text, MacroKind kind, bool eventCode);

    CodeUnit& Code() const { return code_; }
    KV_Project& Project() const { return *project_; }
    KV_Macrosite& Site() const { return *site_; }
    NodePool& Pool() { return pool_; }
    /// Null once the module has been compiled.
    Parsing* GetParsing() const { return parsing_.get(); }
    /// Null until then.
    const KV_MacroImp* GetMacroImp() const { return imp_; }

    WideText GetName() const override { return name_; }
    /// With the project's prefix.
    OwnedWString GetQualifiedName() const;
    /// The module and its site take another name.
    void Rename(std::wstring_view name);
    TypeMask GetTypeMask() const override;
    void WriteSource(TextBuffer& out) const override;
    void WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const override;
    void Dump(DumpWriter& parent) const override;

    MacroKind Kind() const { return kind_; }
    bool IsLoaded() const { return loaded_; }
    /// Whether another module may name it in '#Uses: not when it cannot outlast a started module.
    bool IsUsable() const;
    bool IsEventCode() const { return eventCode_; }
    /// The command line that the module was started with.
    WideText StartArgument() const { return startArgument_; }

    // What the source says about the module
    Dialect Language() const { return language_; }
    void SetLanguage(Dialect dialect);
    InstanceKind GetInstanceKind() const { return instanceKind_; }
    bool HasInstanceKind() const { return instanceKind_ != InstanceKind::None; }
    bool IsClassModule() const { return instanceKind_ == InstanceKind::Class; }
    bool IsObjectModule() const { return instanceKind_ >= InstanceKind::Predeclared; }
    WideText ObjectName() const { return objectName_; }
    /// These two are null only until the header has been read.
    KV_Type* ObjectType() const { return objectType_.Get(); }
    KV_Macroobject* DefaultInstance() const { return defaultInstance_.get(); }
    void InitInstanceKind(std::wstring_view objectName, InstanceKind kind);
    /// The lines of the header and of the '#Reference block after it, which an editor does not show: a line number
    /// that an editor gives counts from the first line after them.
    int LineOffset() const { return std::max(settings.headerLines, settings.lastReferenceLine); }

    struct Settings {
        /// The debugger does not step into it.
        bool hidden = false;
        /// Other projects do not see its members.
        bool projectPrivate = false;
        /// Option Compare Text or Binary.
        std::optional<bool> compareText;
        OwnedWString helpFile;
        OwnedWString helpDescription;
        int32_t helpContext = 0;
        int headerLines = 0;
        /// The last of the leading '#Reference lines.
        int lastReferenceLine = 0;
        /// The number of the text's first line: 0 above a line that the engine has put in a Main of its own, which is
        /// then the line 1 that its host gave.
        int firstLine = 1;
    };
    Settings settings;

    // The identities of the interfaces that are generated for hosts.
    const GUID& InterfaceGuid() const { return interfaceGuid_; }
    const GUID& EventsGuid() const { return eventsGuid_; }

    // Life
    void AddRef() { ++refCount_; }
    void Release();
    /// The references of those who hold one of its instances from outside.
    void AddInstanceRef();
    void ReleaseInstanceRef();
    bool MakeLoaded();
    void Unload();
    /// Pushes Main. Uses up the creator's reference.
    StartResult StartDefaultInstance(std::wstring_view argument);
    /// Tells the host that the module, and those that it owns, have begun.
    void NotifyBegin();
    void NotifyEnd() { SetBegun(false); }
    /// Tells the host, unless it knows.
    void SetBegun(bool begun);
    /// Whether the host is being told that the module has begun.
    bool IsNotifyingBegin() const { return beginNotifications_ > 0; }

    // Other modules
    /// Those that its directives name, and those that name it.
    const NamedObjectList<KV_Macro>& UsesMacros() const { return usesMacros_; }
    /// The default instances that stand for class and object modules among those.
    const NamedObjectList<KV_Macroobject>& UsesMacroobjects() const { return usesMacroobjects_; }
    /// For the root of a load: every module that it reaches through directives.
    const NamedObjectList<KV_Macro>& OwnedMacros() const { return ownedMacros_; }
    void AddUses(KV_Macro& used);
    /// Owns `used` and, in turn, what that uses. False when it is not owned anew.
    bool AddOwned(KV_Macro& used);
    void AddUsesRefs(KV_Macro& root);
    /// This module's code names something of `used`.
    void AddLoadedDependency(KV_Macro& used);
    /// Initialises the default instances of the owned modules, and appends each with an outside reference.
    bool LockOwnedInstances(std::vector<KV_Macroobject*>& locked);
    /// Frees the variables of its default instance and of those of the modules that it owns.
    void ReleaseModuleVars();

    // Lookups. A miss is null.
    KV_* FindDeclaration(std::wstring_view name) const;
    KV_* FindPublicMember(std::wstring_view name) const;
    KV_* FindPublicEnumMember(std::wstring_view name) const;
    KV_Type* FindPublicType(std::wstring_view name) const;
    /// A name that the modules it uses supply.
    KV_* FindUsed(std::wstring_view name);
    /// Any name that its code may use outside a procedure, except for built-ins and extensions.
    KV_* FindGlobal(std::wstring_view name);
    void RememberMisses(bool on) { nameCache_.RememberMisses(on); }

    // Members and events by number
    int GetMemberCount() const;
    int GetMemberIndex(std::wstring_view name) const;
    int GetMemberIndexOf(const KV_& member) const;
    KV_* GetMemberByIndex(int index) const;
    KV_* GetDefaultProperty() const;
    TypeMask GetDefaultTypeMask() const;
    int GetEventCount() const;
    bool HasEvents() const { return GetEventCount() > 0; }
    KV_Block* GetEventByIndex(int index) const;
    void CollectPublicData(std::vector<KV_Block*>& procedures, std::vector<KV_Var*>& variables) const;
    /// Each name and a blank.
    void PublicNamesText(TextBuffer& out) const;
    /// Each name and a line feed.
    void UsesText(TextBuffer& out) const;

    // Breakpoints. Lines are counted as an editor shows them; line 0 clears all.
    BreakState SetBreakpoint(int line, BreakRequest request);
    bool HasBreakpoint(int line) const;
    /// 0 past the last one.
    int GetBreakLine(int index) const;
    void BreakpointsText(TextBuffer& out) const;

private:
    friend class ModuleCompiler;

    ~KV_Macro() override;

    void DestroyIfUnused();
    void DestroyCode();
    void ForgetUses();
    void ReleaseOwned();
    void ReleaseOwnedModules();
    /// Whether the host has loaded this module, or one that uses it. It does not end with a macro that used it too.
    bool IsKeptByHost() const;
    /// This module and all that its code may lead to, except for started ones.
    std::vector<const KV_Macro*> ReachableModules() const;
    void PassOwnershipOn();
    KV_* FindInUses(std::wstring_view name) const;
    KV_Macroobject* FindObjectModule(std::wstring_view name) const;
    std::span<KV_* const> Members() const;

    CodeUnit& code_;
    ComPtr<KV_Project> project_;
    ComPtr<KV_Macrosite> site_;
    OwnedWString name_;
    MacroKind kind_;
    InstanceKind instanceKind_ = InstanceKind::None;
    Dialect language_;
    OwnedWString objectName_;
    OwnedWString startArgument_;
    GUID interfaceGuid_;
    GUID eventsGuid_;

    NodePool pool_;
    std::unique_ptr<Parsing> parsing_;
    KV_MacroImp* imp_ = nullptr;
    ComPtr<KV_Type> objectType_;
    std::unique_ptr<KV_Macroobject> defaultInstance_;
    std::vector<std::unique_ptr<KV_BreakStmt>> breakpoints_;

    NamedObjectList<KV_Macro> ownedMacros_;
    NamedObjectList<KV_Macro> usesMacros_;
    NamedObjectList<KV_Macroobject> usesMacroobjects_;
    NamedObjectList<KV_Macro> loadedDependencies_;
    NameCache nameCache_;

    int refCount_ = 1;
    int instanceRefCount_ = 0;
    /// How many started modules own this one.
    int ownedRefCount_ = 0;
    int beginNotifications_ = 0;
    bool loaded_ = false;
    bool usable_;
    bool eventCode_;
    bool begun_ = false;
    bool dying_ = false;
};

/// A section with a line for each item.
void DumpNames(DumpWriter& parent, std::wstring_view title, std::span<KV_* const> items);

struct ParsedModule {
    LoadResult result;
    /// Null unless the result is okay. The caller has a reference, except to a module of the kind `Loaded`.
    KV_Macro* macro;
};

/// Reads and compiles a module of the selected project, with those that it uses.
ParsedModule ParseModule(CodeUnit& code, std::wstring_view name, bool eventCode, MacroKind kind);

} // namespace kvb
