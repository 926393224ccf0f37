// Types that are declared with members, and what those members have in common.
#pragma once

#include "engine/core/containers.h"
#include "engine/declarations/module/access.h"
#include "engine/declarations/types/type.h"

#include <memory>

namespace kvb {

struct KV_Elemdata {
    /// Empty, like the type, for a member that only keeps a blank line or a comment.
    OwnedWString name = {};
    TypeMask type = {};
    /// With its leading apostrophe.
    OwnedWString comment = {};
};

class KV_Elem : public KV_ {
public:
    WideText GetName() const final { return data_.name; }
    TypeMask GetTypeMask() const override { return data_.type; }
    void WriteSource(TextBuffer& out) const final;
    void WriteNameWithSuffix(TextBuffer& out) const;

    /// A field replaces the record on top of the value stack by a reference to itself; a constant is pushed.
    virtual void PushValue(CodeUnit& code) = 0;
    virtual uint32_t GetOffset() const { return 0; }

protected:
    explicit KV_Elem(KV_Elemdata data) : data_(std::move(data)) {}

    TypeMask DeclaredType() const { return data_.type; }
    virtual void WriteTypeClause(TextBuffer& out) const = 0;

private:
    KV_Elemdata data_;
};

/// The lines that open and close the declaration of a type.
struct TypeHeading {
    Access access = Access::None;
    OwnedWString name = {};
    OwnedWString leadingComment = {};
    OwnedWString trailingComment = {};
};

class KV_DefType : public KV_Type {
public:
    KV_DefType* AsDefType() final { return this; }
    WideText GetName() const final { return heading_.name; }
    bool IsPublic() const final { return heading_.access != Access::Private; }
    void WriteSource(TextBuffer& out) const final;

    // The members, with the blank lines and comments between them.
    KV_Elem* FindElem(std::wstring_view name) const { return Elems().FindByName(name); }
    int IndexOfElem(const KV_Elem& elem) const { return Elems().IndexOf(&elem); }
    /// Without the blank lines and comments.
    std::vector<KV_Elem*> CollectTypedElems() const;

protected:
    KV_DefType(TypeTable& table, const GUID& guid, KV_Macro* macro, TypeHeading heading);

    const NamedObjectList<KV_Elem>& Elems() const
    {
        PrepareElems();
        return elems_;
    }
    void AddElem(std::unique_ptr<KV_Elem> elem);
    void SetTrailingComment(OwnedWString comment) { heading_.trailingComment = std::move(comment); }
    /// For a type that learns its members on first use.
    virtual void PrepareElems() const {}

private:
    TypeHeading heading_;
    NamedObjectList<KV_Elem> elems_;
    std::vector<std::unique_ptr<KV_Elem>> ownedElems_;
};

} // namespace kvb
