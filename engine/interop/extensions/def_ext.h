// The extension that makes an object visible: a host's, a .NET value, or a global object of a type library.
#pragma once

#include "engine/interop/extensions/ext.h"
#include "engine/interop/extensions/name_match.h"
#include "engine/interop/typelib_import/member_check.h"

namespace kvb {

class KV_Block;
class KV_DefLib;

/// What a `KV_DefExt` is made of. All is lent.
struct ExtensionObject {
    KV_Macrosite* site = nullptr;
    KV_DefLib* library = nullptr;
    std::wstring_view name = {};
    /// Members follow the name and a dot. Otherwise they are names of their own that begin with the name.
    bool qualified = false;
    IDispatch* object = nullptr;
    _Box* box = nullptr;
    KV_Macro* ownerMacro = nullptr;
    /// That of the object, or a coclass.
    ITypeInfo* type = nullptr;
    ScanFlags flags = {};
};

class KV_DefExt final : public KV_Ext {
public:
    KV_DefExt(CodeUnit& code, KV_Project& project, const ExtensionObject& definition);
    ~KV_DefExt() override;

    KV_DefExt* AsDefExt() override { return this; }
    WideText GetName() const override { return prefix_; }
    bool IsObject() const override { return qualified_; }
    ScanFlags GetScanMode() const override { return flags_; }
    KV_DefLib* Library() const { return library_; }
    /// As it was given at installation.
    ITypeInfo* GetTypeInfo() const { return type_.Get(); }
    /// The definition of an equal extension, to share a library's with another project or site.
    ExtensionObject Definition() const;

    // Running.

    /// The object, which for a module-specific extension is the current instance's. Lent; null for a box, and after
    /// raising when it cannot be created.
    IDispatch* EnsureObject();
    /// Lets go of an object that was created on first use.
    void DropObject();
    void SetDispatch(IDispatch* object) override;
    /// Pushes the object.
    bool Execute(CodeUnit& code) override;
    void GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result) override;
    void LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source) override;

    // Compiling.

    /// What a name that stands alone means here: the object, or one of its members after the prefix.
    NameMatch LookupName(WideText identifier);
    NameMatch LookupMember(WideText name);
    /// The member as a block to bind early, or as a declaration of the owner module; null when it is bound late.
    KV_* FindMember(WideText name) override;
    void AddMember(KV_& block) override;
    /// Raises the compile errors of the use.
    TypeMask MemberResultType(const MemberUse& use);
    /// Looks every member up ahead of time.
    void FillMemberCache();
    void ClearMemberCache();

    ITypeInfo* GetDispTypeInfo() const override { return dispatchType_.Get(); }
    ITypeInfo* GetVtblTypeInfo() const override { return vtableType_.Get(); }
    ITypeComp* GetDispTypeComp() const override;
    ITypeComp* GetVtblTypeComp() const override;
    /// The binders are fetched on demand; this lets go of them.
    void DropTypeComps();

    // Text.

    void WriteSource(TextBuffer& out) const override;
    void AppendNames(TextBuffer& out) const;
    void AppendCompletionNames(TextBuffer& out, _NetContext* context, int32_t kind) const override;
    void Dump(DumpWriter& parent) const override;

private:
    NameMatch SearchMember(WideText name);
    void LoadNetMemberNames();
    void LoadDefaultMember();
    void CreateObjectOfCoclass();

    KV_DefLib* library_;
    OwnedWString prefix_;
    bool qualified_;
    ScanFlags flags_;
    ComPtr<ITypeInfo> type_;
    ComPtr<ITypeInfo> coclass_;
    ComPtr<ITypeInfo> dispatchType_;
    /// Of a dual interface, when early binding is allowed.
    ComPtr<ITypeInfo> vtableType_;
    mutable ComPtr<ITypeComp> dispatchBinder_;
    mutable ComPtr<ITypeComp> vtableBinder_;
    bool inProcess_ = false;
    bool netNamesLoaded_ = false;

    bool defaultMemberPending_ = false;
    KV_Block* defaultGet_ = nullptr;
    KV_Block* defaultLet_ = nullptr;
    NodePool blockPool_;
    NamedObjectList<KV_Block> blocks_;
    MatchCache matches_;
};

} // namespace kvb
