// The records of type libraries.
#include "base/type_descriptions.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/imported_type.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/typelib_import/type_queries.h"

namespace kvb {

// Makes a record type from the description in a type library, and reads its fields only when they
// are first needed. The constructor resolves aliases and registers the type; the first access to
// the members goes through PrepareElems, which runs LoadFields once and remembers the outcome. The
// fields keep the offsets, size and alignment that the library states, so that the record has the
// layout its COM callers use.
KV_ExtRecDefType::KV_ExtRecDefType(CodeUnit& code, std::wstring_view name, KV_Macrosite* site, ITypeInfo* description)
    : KV_RecDefType(code.Types(), GetTypeInfoGuid(description), nullptr, {Access::Private, OwnedWString(name)}),
      code_(code), site_(site), description_(description), resolved_(ResolveAliasTypeInfo(description))
{
    code.Types().AddImported(*this);
}

KV_ExtRecDefType::~KV_ExtRecDefType() = default;

void KV_ExtRecDefType::AppendNames(TextBuffer& out) const { AppendImportedNames(out, GetName(), resolved_.Get()); }

void KV_ExtRecDefType::PrepareElems() const
{
    // A failure is remembered, and each later access raises the error without reading the library
    // again.
    if (state_ == LoadState::Failed) return RaiseError(Error::TypeMismatch);
    if (state_ != LoadState::NotLoaded) return;
    auto& self = const_cast<KV_ExtRecDefType&>(*this);
    // Set before the fields are read: if reading them leads back to this record, the inner call
    // returns at once instead of loading without end.
    self.state_ = LoadState::Loading;
    self.state_ = self.LoadFields() ? LoadState::Loaded : LoadState::Failed;
}

bool KV_ExtRecDefType::LoadFields()
{
    const TypeAttr attributes(resolved_.Get());
    if (!Table() || !attributes || attributes->cbSizeInstance > kMaxRecordSize) return false;
    const Extent extent{attributes->cbSizeInstance, attributes->cbAlignment};
    RecordLayout layout;
    bool complete = true;
    for (UINT i = 0; i < attributes->cVars; ++i) {
        const VarDesc variable(resolved_.Get(), i);
        // A field that fails does not end the loop. The others are still laid out and adopted, and
        // only the result tells that the record is incomplete.
        complete &= variable && LoadField(*variable, extent.size, layout);
    }
    AdoptLayout(std::move(layout), extent);
    return complete;
}

/// A field of a type that the language lacks is left out, and that is no failure.
bool KV_ExtRecDefType::LoadField(const VARDESC& variable, uint32_t recordSize, RecordLayout& layout) const
{
    OwnedWString name = GetTypeMemberName(resolved_.Get(), variable.memid);
    if (name.empty() || variable.varkind != VAR_PERINSTANCE) return false;
    const DescribedType type =
        TypeDescToTypeMask(site_.Get(), resolved_.Get(), variable.elemdescVar.tdesc, KV_MAXDIM, false);
    if (type.mask.IsNone() || type.byRef || variable.oInst > kMaxRecordSize) return true;
    if (type.mask.IsFixedArray() && !EmbeddedArrayFits(type.mask.Element(), type.bounds)) return false;
    auto field = MakeRecElem(code_, {std::move(name), type.mask}, type.bounds);
    // The field must end within the record: 4 bytes at offset 6 of an 8-byte record would end at
    // 10, and loading fails.
    if (variable.oInst + field->GetSize() > recordSize) return false;
    layout.AddAt(std::move(field), variable.oInst);
    return true;
}

} // namespace kvb
