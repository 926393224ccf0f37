// What a project remembers under a module's name, also while no such module is loaded.
#pragma once

#include "engine/codeunit/modules/handler_registry.h"
#include "engine/codeunit/modules/macro.h"

namespace kvb {

class ExtensionScope;

/// Made by `KV_Project::GetMacrosite`. Whatever it holds for a module that is yet to come holds a reference to it.
class KV_Macrosite final : public KV_, Pinned {
public:
    KV_Macrosite(KV_Project& project, std::wstring_view name);

    void AddRef() { ++refCount_; }
    void Release();

    CodeUnit& Code() const;
    KV_Project& Project() const { return *project_; }
    WideText GetName() const override { return name_; }
    OwnedWString GetQualifiedName() const;
    void Rename(std::wstring_view name) { name_ = name; }
    /// Null while no module is attached.
    KV_Macro* GetMacro() const override { return macro_; }
    void Attach(KV_Macro* macro) { macro_ = macro; }
    void Dump(DumpWriter& parent) const override;

    ExtensionScope& Extensions() const { return *extensions_; }
    HandlerRegistry& Handlers() { return handlers_; }

    KV_Prototype* FindHandlerPrototype(std::wstring_view name) const { return handlers_.Find(name); }
    bool BindHandlerPrototype(KV_UserBlock& procedure);
    /// The module is being destroyed.
    void UnbindHandlers(KV_Macro& macro);

    // The breakpoints that outlast the module.
    BreakState SetBreakpoint(int line, BreakRequest request);
    bool HasBreakpoint(int line) const;
    /// 0 past the last one.
    int GetBreakLine(int index) const;
    void BreakpointsText(TextBuffer& out) const;
    /// Sets them on the attached module.
    void ApplyBreakpoints() const;

private:
    ~KV_Macrosite() override;

    ComPtr<KV_Project> project_;
    OwnedWString name_;
    KV_Macro* macro_ = nullptr;
    int refCount_ = 1;
    std::unique_ptr<ExtensionScope> extensions_;
    HandlerRegistry handlers_;
    /// Holds a reference to the site while it is not empty.
    std::vector<int> breakLines_;
};

} // namespace kvb
