// A group of modules of one code unit, with what the host and their references have added to it.
#pragma once

#include "engine/codeunit/modules/handler_registry.h"
#include "engine/codeunit/modules/macro.h"

namespace kvb {

class ExtensionScope;

struct ProjectName {
    std::wstring_view name;
    bool hidden;
};

/// Reads "name>...", "<name>..." for a hidden project, or a name that begins with "*".
ProjectName ProjectNameFromPrefix(std::wstring_view text);

/// A new named project, which lives until its load is ended. Null when the name is empty or taken.
KV_Project* ProjectCreate(CodeUnit& code, std::wstring_view prefix);

/// Counted. Its modules, sites and prototypes hold references to it.
class KV_Project final : public KV_, Pinned {
public:
    static ComPtr<KV_Project> CreateDefault(CodeUnit& code);

    void AddRef() { ++refCount_; }
    void Release();

    CodeUnit& Code() const { return code_; }
    /// Empty for the default project.
    WideText GetName() const override { return name_; }
    /// "name>", or empty.
    OwnedWString GetNamePrefix() const;
    void Rename(std::wstring_view name) { name_ = name; }
    bool IsDefault() const { return name_.empty(); }
    bool IsHidden() const { return hidden_; }
    void Dump(DumpWriter& parent) const override;

    /// While it is set, Terminate subs are not run.
    bool disconnected = false;
    /// How many loads of the whole project are open, and whether it has been loaded.
    int loadCount = 0;
    bool loadFlag = false;
    /// The module whose end ends the load.
    KV_Macro* startMacro = nullptr;

    /// Loads the projects that it refers to and the modules that its text names. With `start`, the first of those is
    /// left in `startMacro`, with its creator's reference.
    bool Load(bool start);
    /// `ended` is being destroyed, or null. Unloads everything if it is the start module.
    void EndLoad(KV_Macro* ended);

    // Modules and sites
    /// In the order of their creation.
    const NamedObjectList<KV_Macro>& Macros() const { return macros_; }
    const NamedObjectList<KV_Macrosite>& Macrosites() const { return macrosites_; }
    KV_Macro* FindMacro(std::wstring_view name) const;
    KV_Macrosite* FindMacrosite(std::wstring_view name) const;
    /// Makes the site if there is none.
    ComPtr<KV_Macrosite> GetMacrosite(std::wstring_view name);
    void AddMacro(KV_Macro& macro) { macros_.Append(&macro); }
    void RemoveMacro(KV_Macro& macro);
    void RemoveMacrosite(KV_Macrosite& site);
    void AddLoaded(KV_Macro& macro);
    void RemoveLoaded(KV_Macro& macro);

    // Instances
    /// A further instance of a class or object module, without a reference; null after raising.
    KV_Macroobject* CreateMacroobject(KV_Macro& macro, std::wstring_view text);
    /// Initialises the instance, enters it in the chain and answers its COM object. A failure destroys it.
    ComPtr<IDispatch> AddNewMacroobject(KV_Macroobject& instance);
    /// Takes it out of the chain and gives back its outside reference.
    void RemoveNewMacroobject(KV_Macroobject& instance);
    /// The instance in the chain that belongs to that object of the host.
    KV_Macroobject* FindNewMacroobject(IDispatch* hostObject) const;
    /// Disconnects the instances of a module, or of all, and unloads it.
    void TerminateInstances(KV_Macro* macro);

    // Names. A miss is null.
    /// The type that this project offers to other projects under that name.
    KV_Type* FindInProject(std::wstring_view name) const;
    /// What the loaded modules offer to the project's own code.
    KV_* FindGlobalMember(std::wstring_view name) const;
    KV_* FindGlobalCached(std::wstring_view name);
    /// The same for the code of other projects, which does not see private modules.
    KV_* FindExported(std::wstring_view name);
    /// A name outside the module: of a referenced project, a loaded module or a built-in.
    KV_* ResolveName(std::wstring_view name, Token token);
    /// A type of a referenced project, the module being compiled, a loaded module or the project's extensions.
    KV_Type* ResolveGlobal(std::wstring_view name);
    /// Whether `other` is this project or one that it references, however indirectly.
    bool IsReachable(const KV_Project& other) const;
    void RememberMisses(bool on) { globalNames_.RememberMisses(on); }
    /// After the extensions, the features or the loaded modules have changed.
    void ClearCaches();

    ExtensionScope& Extensions() const { return *extensions_; }

    // Handlers
    HandlerRegistry& Handlers() { return handlers_; }
    bool BindHandlerPrototype(KV_UserBlock& procedure);
    /// The prototypes of a module's site or, for an empty name, of the project.
    void HandlerNamesText(TextBuffer& out, std::wstring_view moduleName, std::wstring_view prefix) const;

    // Breakpoints, by the name of the module
    BreakState SetBreakpoint(std::wstring_view name, int line, BreakRequest request);
    bool HasBreakpoint(std::wstring_view name, int line) const;
    int GetBreakLine(std::wstring_view name, int index) const;
    void ClearBreakpoints();
    /// A line for that module or, for an empty name, for each one that has breakpoints.
    void BreakpointsText(TextBuffer& out, std::wstring_view name) const;

private:
    friend KV_Project* ProjectCreate(CodeUnit&, std::wstring_view);

    KV_Project(CodeUnit& code, ProjectName name);
    ~KV_Project() override;

    /// Those whose public names all the project's code sees.
    std::vector<KV_Macro*> GlobalModules() const;
    KV_Type* FindModuleType(std::wstring_view name, bool withPrivateModules) const;
    void ForgetNames();
    bool LoadReferencedProjects();
    bool LoadOwnModules(bool start);
    void UnloadModules();
    void EndReferencedLoads();
    void CleanUpChain(const KV_Macro* macro);

    CodeUnit& code_;
    OwnedWString name_;
    bool hidden_;
    /// A named project holds a reference to itself until its load is ended.
    bool alive_ = false;
    int refCount_ = 1;

    NamedObjectList<KV_Macro> macros_;
    NamedObjectList<KV_Macrosite> macrosites_;
    NamedObjectList<KV_Macro> globalMacros_;
    NamedObjectList<KV_Macroobject> globalMacroobjects_;
    KV_Macroobject* firstNew_ = nullptr;
    KV_Macroobject* lastNew_ = nullptr;
    /// Where a walk of the chain goes on; it moves when that instance leaves.
    KV_Macroobject* nextNew_ = nullptr;

    /// Those that this project's load has loaded.
    std::vector<ComPtr<KV_Project>> loadedProjects_;

    NameCache globalNames_;
    std::unique_ptr<ExtensionScope> extensions_;
    HandlerRegistry handlers_;
};

/// Makes a project, or none, the thread's selected one for a scope, and keeps it alive meanwhile.
class [[nodiscard]] ProjectSelection : Pinned {
public:
    explicit ProjectSelection(KV_Project* project);
    ~ProjectSelection();

    /// Selects another for the rest of the scope.
    void Select(KV_Project* project);
    /// Selects the project that `path` names, and answers the module's name as the host maps it from `baseName`.
    OwnedWString SelectForMacro(CodeUnit& code, std::wstring_view path, std::wstring_view baseName = {});
    KV_Project* Get() const { return project_.Get(); }

private:
    KV_Project* saved_;
    ComPtr<KV_Project> project_;
};

} // namespace kvb
