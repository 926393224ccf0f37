// The layout of records, and the operations on a whole record.
#include "engine/declarations/types/record_type.h"

#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/parsing.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/dialect.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/record_info.h"
#include "engine/runtime/files/stream.h"

#include <algorithm>
#include <cstring>

namespace kvb {

namespace {

// Rounds up to a multiple: with alignment 4, offset 5 gives 8 and 8 stays 8. An alignment of 0 or
// 1 leaves the offset alone, which also avoids a division by zero.
constexpr uint32_t AlignUp(uint32_t offset, uint32_t alignment)
{
    return alignment > 1 ? (offset + alignment - 1) / alignment * alignment : offset;
}

std::byte* BytesAt(void* record, uint32_t offset) { return static_cast<std::byte*>(record) + offset; }

const std::byte* BytesAt(const void* record, uint32_t offset) { return static_cast<const std::byte*>(record) + offset; }

} // namespace

// The field is added even when the answer is false. For example, a 4-byte field after a 2-byte one
// goes to offset 4, and the record then ends at 8.
bool RecordLayout::Add(std::unique_ptr<KV_RecElem> field)
{
    const uint32_t offset = AlignUp(end_, field->GetTypeMask().GetAlignment());
    const bool fits = offset + field->GetSize() <= kMaxRecordSize;
    // A field that does not fit is laid over the first, so that the sizes of a rejected record cannot overflow.
    AddAt(std::move(field), fits ? offset : 0);
    return fits;
}

void RecordLayout::AddAt(std::unique_ptr<KV_RecElem> field, uint32_t offset)
{
    // Taken by value up front, because `field` is empty after the move below.
    const TypeMask type = field->GetTypeMask();
    // The natural alignment places a field in both layouts.
    const uint32_t ansiOffset = AlignUp(ansiEnd_, type.GetAlignment());
    field->SetOffsets(offset, ansiOffset);
    // Prescribed offsets may overlap or run backwards, so the end is the furthest reached so far.
    // The layout for external calls ignores them and simply appends.
    end_ = std::max(end_, offset + field->GetSize());
    ansiEnd_ = ansiOffset + field->GetAnsiSize();
    alignment_ = std::max(alignment_, type.GetAlignment());
    ansiAlignment_ = std::max(ansiAlignment_, type.GetAnsiAlignment());
    fields_.push_back(std::move(field));
    // The name list points to the object that `fields_` now owns.
    if (!type.IsNone()) names_.Append(fields_.back().get());
}

KV_RecDefType::KV_RecDefType(TypeTable& table, const GUID& guid, KV_Macro* macro, TypeHeading heading)
    : KV_DefType(table, guid, macro, std::move(heading))
{
}

KV_RecDefType::~KV_RecDefType() = default;

Token KV_RecDefType::GetToken() const { return Token::Type; }

// Derived types call this once the fields are complete. A prescribed extent overrides the natural
// size and alignment, but not those for external calls. Otherwise the end is padded, so that
// records in an array stay aligned: an end of 6 with alignment 4 gives size 8.
void KV_RecDefType::AdoptLayout(RecordLayout layout, std::optional<Extent> extent)
{
    shape_.alignment = extent ? extent->alignment : layout.alignment_;
    shape_.size = extent ? extent->size : AlignUp(layout.end_, layout.alignment_);
    shape_.ansiAlignment = layout.ansiAlignment_;
    shape_.ansiSize = AlignUp(layout.ansiEnd_, layout.ansiAlignment_);
    for (auto& field : layout.fields_) {
        // Entries without a type occupy no data, so they are kept as members but stay out of
        // `fields_` and the shape.
        if (!field->GetTypeMask().IsNone()) {
            shape_.packedSize += field->SumSizePart();
            shape_.holdsText |= field->HoldsText();
            shape_.fitsVariant &= field->CanBeInVariant();
            shape_.plain &= field->IsPlainCopy();
            // The raw pointer must be taken before `AddElem` gets the object. It stays valid
            // because the type owns its members.
            fields_.push_back(field.get());
        }
        AddElem(std::move(field));
    }
    // Such a record is copied bytewise between the layouts, with whatever gaps a type library has put in it.
    if (shape_.plain && !shape_.holdsText) shape_.ansiSize = shape_.size;
}

void KV_RecDefType::CopyData(void* destination, const void* source) const
{
    // `IsPlainCopy` also prepares the fields of a record that loads them on first use, so it has
    // to come before `shape_` and `fields_` are read directly. The other copy and clear operations
    // depend on this too. `memmove` allows the two records to overlap.
    if (IsPlainCopy()) return void(std::memmove(destination, source, shape_.size));
    for (const KV_RecElem* field : fields_)
        field->CopyData(BytesAt(destination, field->GetOffset()), BytesAt(source, field->GetOffset()));
}

void KV_RecDefType::CopyToAnsi(void* ansiDestination, const void* source) const
{
    // Text needs conversion, so a record that holds it goes field by field even if it is otherwise
    // plain.
    if (IsPlainCopy() && !shape_.holdsText) return void(std::memcpy(ansiDestination, source, shape_.size));
    for (const KV_RecElem* field : fields_)
        field->CopyToAnsi(BytesAt(ansiDestination, field->GetAnsiOffset()), BytesAt(source, field->GetOffset()));
}

void KV_RecDefType::CopyFromAnsi(void* ansiSource, void* destination) const
{
    if (IsPlainCopy() && !shape_.holdsText) {
        std::memcpy(destination, ansiSource, shape_.size);
        // The source is used up by the transfer. In a plain record that means no more than zeroing
        // it.
        return ClearAnsiData(ansiSource);
    }
    for (const KV_RecElem* field : fields_)
        field->CopyFromAnsi(BytesAt(ansiSource, field->GetAnsiOffset()), BytesAt(destination, field->GetOffset()));
}

void KV_RecDefType::ClearData(void* record) const
{
    if (IsPlainCopy()) return void(std::memset(record, 0, shape_.size));
    for (const KV_RecElem* field : fields_) field->ClearData(BytesAt(record, field->GetOffset()));
}

void KV_RecDefType::ClearAnsiData(void* ansiRecord) const
{
    // With text the two layouts can differ in size, hence `ansiSize` and not `size`.
    if (IsPlainCopy()) return void(std::memset(ansiRecord, 0, shape_.ansiSize));
    for (const KV_RecElem* field : fields_) field->ClearAnsiData(BytesAt(ansiRecord, field->GetAnsiOffset()));
}

bool KV_RecDefType::StreamData(KV_Stream& stream, Transfer direction, void* record) const
{
    // No accessor of the shape is called here, so the fields have to be prepared explicitly.
    PrepareElems();
    const StreamRecordScope scope(stream);
    // Stops at the first field that fails. Fields before it have already been transferred, and
    // those after it are not touched.
    return scope && std::ranges::all_of(fields_, [&](const KV_RecElem* field) {
               return field->StreamData(stream, direction, BytesAt(record, field->GetOffset()));
           });
}

// Made on first request and then kept, so all callers share one object and its list of pins. A
// null result is not remembered, and the conditions are tested again next time.
IRecordInfo* KV_RecDefType::GetRecordInfo()
{
    if (!recordInfo_ && g_platform.records && CanBeInVariant()) recordInfo_ = std::make_unique<RecordInfo>(*this);
    return recordInfo_.get();
}

KV_UserRecDefType::KV_UserRecDefType(Parsing& parsing, TypeHeading heading, RecordLayout layout)
    : KV_RecDefType(parsing.Code().Types(), NewGuid(), &parsing.Macro(), std::move(heading))
{
    AdoptLayout(std::move(layout));
}

// The module pointer is cleared when the module goes, and a type that outlives it has no
// description to offer.
ComPtr<ITypeInfo> KV_UserRecDefType::GetResolvedTypeInfo() { return GetMacro() ? RecordTypeInfo(*this) : nullptr; }

} // namespace kvb
