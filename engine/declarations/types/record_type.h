// Record types: the layout of their fields, and the operations on a whole record.
#pragma once

#include "engine/declarations/types/record_elem.h"

#include <optional>

namespace kvb {

class KV_Macrosite;
class RecordInfo;

/// Collects fields and places each after the one before it, in the natural layout and in that of external calls.
class RecordLayout {
public:
    /// False when the record has become too large.
    bool Add(std::unique_ptr<KV_RecElem> field);
    /// For a field whose natural offset is prescribed.
    void AddAt(std::unique_ptr<KV_RecElem> field, uint32_t offset);
    bool HasField(std::wstring_view name) const { return names_.FindByName(name); }

private:
    friend class KV_RecDefType;

    std::vector<std::unique_ptr<KV_RecElem>> fields_;
    NamedObjectList<KV_RecElem> names_;
    uint32_t end_ = 0;
    uint32_t alignment_ = 1;
    uint32_t ansiEnd_ = 0;
    uint32_t ansiAlignment_ = 1;
};

class KV_RecDefType : public KV_DefType {
public:
    KV_RecDefType* AsRecDefType() final { return this; }
    Token GetToken() const final;
    TypeMask GetTypeMask() const final { return TypeMask(TypeKind::Record, Id()); }

    KV_RecElem* FindField(std::wstring_view name) const { return static_cast<KV_RecElem*>(FindElem(name)); }

    uint32_t GetSize() const { return Shape().size; }
    uint32_t GetAlignment() const { return Shape().alignment; }
    uint32_t GetAnsiSize() const { return Shape().ansiSize; }
    uint32_t GetAnsiAlignment() const { return Shape().ansiAlignment; }
    /// The `Len` of a record.
    uint32_t SumElemSizes() const { return Shape().packedSize; }
    bool HasStringFields() const { return Shape().holdsText; }
    bool CanBeInVariant() const { return Shape().fitsVariant; }
    bool IsPlainCopy() const { return Shape().plain; }

    // As the operations of `TypeMask` that have these names.
    void CopyData(void* destination, const void* source) const;
    void CopyToAnsi(void* ansiDestination, const void* source) const;
    void CopyFromAnsi(void* ansiSource, void* destination) const;
    void ClearData(void* record) const;
    void ClearAnsiData(void* ansiRecord) const;
    bool StreamData(KV_Stream& stream, Transfer direction, void* record) const;

    /// Lent, and a reference to it is one to the type. Null when the record cannot travel in a Variant.
    IRecordInfo* GetRecordInfo();
    /// The description of the record, past any aliases.
    virtual ComPtr<ITypeInfo> GetResolvedTypeInfo() = 0;

protected:
    /// The size and alignment that a type library prescribes.
    struct Extent {
        uint32_t size;
        uint32_t alignment;
    };

    KV_RecDefType(TypeTable& table, const GUID& guid, KV_Macro* macro, TypeHeading heading);
    ~KV_RecDefType() override;

    void AdoptLayout(RecordLayout layout, std::optional<Extent> extent = std::nullopt);

private:
    struct RecordShape {
        uint32_t size = 0;
        uint32_t alignment = 1;
        uint32_t ansiSize = 0;
        uint32_t ansiAlignment = 1;
        uint32_t packedSize = 0;
        bool holdsText = false;
        bool fitsVariant = true;
        bool plain = true;
    };

    const RecordShape& Shape() const
    {
        PrepareElems();
        return shape_;
    }

    RecordShape shape_;
    /// Without the blank lines and comments.
    std::vector<const KV_RecElem*> fields_;
    std::unique_ptr<RecordInfo> recordInfo_;
};

/// A Type or Structure of a module's source, or the record of a user dialog. Hand a new one to `DefineType`.
class KV_UserRecDefType : public KV_RecDefType {
public:
    KV_UserRecDefType(Parsing& parsing, TypeHeading heading, RecordLayout layout);

    ComPtr<ITypeInfo> GetResolvedTypeInfo() final;
};

/// A record of a type library. Its fields are read on first use; if they cannot be, later uses raise an error.
class KV_ExtRecDefType final : public KV_RecDefType {
public:
    KV_ExtRecDefType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description);

    SymbolKind GetSymbolKind() const override { return SymbolKind::ExternalType; }
    ITypeInfo* GetTypeInfo() const override { return description_.Get(); }
    void AppendNames(TextBuffer& out) const override;
    ComPtr<ITypeInfo> GetResolvedTypeInfo() override { return resolved_; }

private:
    enum class LoadState { NotLoaded, Loading, Loaded, Failed };

    ~KV_ExtRecDefType() override;

    void PrepareElems() const override;
    bool LoadFields();
    bool LoadField(const VARDESC& variable, uint32_t recordSize, RecordLayout& layout) const;

    CodeUnit& code_;
    ComPtr<KV_Macrosite> site_;
    ComPtr<ITypeInfo> description_;
    ComPtr<ITypeInfo> resolved_;
    LoadState state_ = LoadState::NotLoaded;
};

} // namespace kvb
