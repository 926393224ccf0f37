// The shapes of the procedures that a host wants to call, and their binding to a module's procedures.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/root.h"
#include "engine/declarations/types/type.h"

#include <memory>
#include <vector>

namespace kvb {

class KV_Handler;
class KV_Macrosite;
class KV_Parse;
class KV_Project;
class KV_UserBlock;

/// The shape of a procedure. It does not change once it has been parsed.
struct KV_Entrypoint {
    static constexpr int kNoPosition = -2;
    /// Added to the index of a position that is given in pixels.
    static constexpr int kPixelPosition = 256;

    struct Value {
        TypeMask type;
        /// The type library that qualified the type's name, if any.
        OwnedWString library = {};
        ComPtr<KV_Type> typeObject = {};
    };

    struct Parameter : Value {
        OwnedWString name;
        bool byRef = false;
        bool optional = false;
    };

    OwnedWString name;
    /// No type for a Sub.
    Value result;
    std::vector<Parameter> parameters;
    /// The last parameter is a ParamArray.
    bool hasParamArray = false;
    /// The parameter that is an X position; the Y position follows it.
    int oleXIndex = kNoPosition;
    /// In .NET the procedure needs no Handles clause.
    bool handlesOptional = false;
    DISPID memberId = 0;
    /// It came with a macro's references and not from the host.
    bool userGroup = false;
};

using EntrypointRef = std::shared_ptr<const KV_Entrypoint>;

/// The entry points of one event interface, kept by a project or a site so that they are parsed only once.
struct KV_Entrypoints {
    GUID source;
    std::vector<EntrypointRef> entries;
};

/// While it has an owner, a prototype is registered with its site or, without one, with its project.
class KV_Prototype : public KV_, Pinned {
public:
    ~KV_Prototype() override;

    WideText GetName() const final { return name_; }
    const KV_Entrypoint& GetEntrypoint() const { return *entrypoint_; }
    const EntrypointRef& ShareEntrypoint() const { return entrypoint_; }
    KV_Project& GetProject() const { return *project_; }
    KV_Macrosite* GetSite() const { return site_.Get(); }
    KV_Handler* Owner() const { return owner_; }

    /// Null gives up the registration.
    virtual void SetOwner(KV_Handler* owner);
    virtual bool IsClone() const = 0;
    virtual bool GetHandlesOptional() const { return false; }
    /// Binds the owner to the procedure if that has the right shape; otherwise raises what is wrong.
    virtual bool MatchBlock(KV_UserBlock&) { return false; }
    virtual OwnedWString GetPrototypeText() const { return {}; }

protected:
    KV_Prototype(KV_Project& project, KV_Macrosite* site, EntrypointRef entrypoint, std::wstring_view name);

    void Connect(KV_UserBlock& procedure);

private:
    ComPtr<KV_Project> project_;
    ComPtr<KV_Macrosite> site_;
    EntrypointRef entrypoint_;
    OwnedWString name_;
    KV_Handler* owner_ = nullptr;
};

class KV_ActualPrototype final : public KV_Prototype {
public:
    /// `name` is the one that the procedure must have.
    KV_ActualPrototype(KV_Project& project, KV_Macrosite* site, EntrypointRef entrypoint, std::wstring_view name)
        : KV_Prototype(project, site, std::move(entrypoint), name)
    {
    }

    bool IsClone() const override { return false; }
    bool GetHandlesOptional() const override { return GetEntrypoint().handlesOptional; }
    /// A prototype of the project also binds its owner to a procedure of that name that a loaded module defines.
    void SetOwner(KV_Handler* owner) override;
    bool MatchBlock(KV_UserBlock& procedure) override;
    OwnedWString GetPrototypeText() const override;
};

/// Stands, for a further instance of a module, for a prototype that its site has already.
class KV_ClonedPrototype final : public KV_Prototype {
public:
    explicit KV_ClonedPrototype(const KV_Prototype& original);

    bool IsClone() const override { return true; }
    /// Also binds the owner to the original's procedure.
    void SetOwner(KV_Handler* owner) override;
};

struct PrototypeRequest {
    KV_Project& project;
    KV_Macrosite* site = nullptr;
    /// Answer a clone of the site's prototype of that name.
    bool matchExisting = false;
    /// A reserved word may be the name.
    bool anyWordAsName = false;
    bool userGroup = false;
    DISPID memberId = 0;
};

/// Reads the header of a Sub or Function at the parser's position. Null, with the reason in the trace, when it is bad.
std::unique_ptr<KV_Prototype> ParseHandlerPrototype(KV_Parse& parser, const PrototypeRequest& request);

} // namespace kvb
