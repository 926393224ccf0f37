// What all types do alike, and the table that gives them their ids.
#include "engine/declarations/types/type.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/parsing.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type_table.h"

namespace kvb {

namespace {

/// A module's reference to a type that it declares. It lives in the module's pool.
class DefinedType : Pinned {
public:
    // Takes over one reference, which keeps the type alive at least as long as the module's pool.
    explicit DefinedType(ComPtr<KV_Type> type) : type_(std::move(type)) {}
    // Values may still hold the type, so it is detached from the dying module before this
    // reference is dropped.
    ~DefinedType() { type_->DetachFromModule(); }

private:
    ComPtr<KV_Type> type_;
};

} // namespace

// The table only stores the address here, as the derived part of the object does not exist yet.
// Both GUIDs start out equal.
KV_Type::KV_Type(TypeTable& table, const GUID& guid, KV_Macro* macro)
    : typeGuid_(guid), actualGuid_(guid), id_(table.Register(*this)), table_(&table), macro_(macro)
{
}

KV_Type::~KV_Type()
{
    generated_.Detach();
    // The pointer is null for a type without an id, and for one that has outlived its table.
    if (table_) table_->Unregister(*this);
}

void KV_Type::DetachFromModule()
{
    generated_.Detach();
    macro_ = nullptr;
}

// An id is a position in one unit's table, so the same mask can mean another type in another unit.
// With no unit selected the answer is false.
bool KV_Type::IsOfSelectedUnit() const
{
    CodeUnit* code = PeekSelectedUnit();
    return code && &code->Types() == table_;
}

TypeMask KV_Type::ResolveMemberType(CodeUnit&, const MemberUse&) { return Failure<TypeMask>(Error::TypeMismatch); }

void KV_Type::WriteInfo(DumpWriter& writer) const
{
    writer.Field(L"name", GetName());
    GetTypeMask().Dump(writer);
    writer.Field(L"macro", macro_ ? macro_->GetName() : L"none");
    writer.Field(L"createable", IsCreatable());
    writer.Field(L"hidden", IsHidden());
    writer.Field(L"isenumtype", IsEnumType());
    writer.Field(L"isarecdeftype", GetTypeMask().IsRecord());
    writer.Field(L"system", IsSystem());
    writer.Field(L"typeguid").AppendGuid(typeGuid_);
    writer.Field(L"typeguidactual").AppendGuid(actualGuid_);
}

void KeepType(Parsing& parsing, ComPtr<KV_Type> type) { MakeNode<DefinedType>(parsing, std::move(type)); }

void DefineType(Parsing& parsing, ComPtr<KV_Type> type)
{
    // The pointer is copied and not moved, because the next line still needs the type.
    KeepType(parsing, type);
    parsing.AddDefType(*type);
}

TypeTable::~TypeTable()
{
    // Types that are still referenced outlive the table. Clearing their pointer keeps their
    // destructors from unregistering in freed memory.
    for (KV_Type* survivor : types_)
        if (survivor) survivor->table_ = nullptr;
}

// Counting live types is enough to bound the ids: `Register` fills the lowest gap, so a new id is
// never above the count.
bool TypeTable::HasRoom() const { return count_ < KV_TYPEDESC; }

KV_Type* TypeTable::FindByGuid(const GUID& guid, const KV_Type* skipped) const
{
    // Without this, a search with an empty GUID would hit any imported type that has none.
    if (guid == GUID{}) return nullptr;
    for (KV_Type* type : imported_)
        if (type != skipped && (type->TypeGuid() == guid || type->ActualGuid() == guid)) return type;
    return nullptr;
}

// No slot below `firstFree_` is empty, so the search starts there. With ids 0 to 2 in use and 1
// released, the next type gets 1, and the one after it is appended as 3.
int TypeTable::Register(KV_Type& type)
{
    while (firstFree_ < types_.size() && types_[firstFree_]) ++firstFree_;
    if (firstFree_ == types_.size()) types_.push_back(nullptr);
    types_[firstFree_] = &type;
    ++count_;
    return static_cast<int>(firstFree_++);
}

void TypeTable::Unregister(KV_Type& type)
{
    const auto id = static_cast<size_t>(type.Id());
    types_[id] = nullptr;
    --count_;
    // Restores that rule before the empty tail is cut off. If 1 and then 3 of the ids 0 to 3 are
    // released, `firstFree_` stays 1 and the table shrinks to 3 slots. Ids of living types never
    // change.
    if (id < firstFree_) firstFree_ = id;
    while (types_.size() > firstFree_ && !types_.back()) types_.pop_back();
    std::erase(imported_, &type);
}

void TypeTable::DumpCounters(DumpWriter& writer) const
{
    writer.Field(L"ntypedesc_", count_);
    // This is where the next search begins; the slot itself may be taken.
    writer.Field(L"ntypedescmin_", firstFree_);
    writer.Field(L"ntypedesclim_", types_.size());
    writer.Field(L"ntypedescmax_", types_.capacity());
}

} // namespace kvb
