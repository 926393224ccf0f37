// The answer to a host that asks which types the extensions supply.
#include "engine/core/extension_types.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_lib.h"

namespace kvb {
namespace {

void AppendTypeEntry(TextBuffer& names, const ExtensionTypeList::Entry& entry)
{
    if (entry.type->IsSystem()) names.AppendChar(L'$');
    if (!entry.type->IsInstanceBound()) names.AppendChar(L'~');
    names.Append(entry.Qualifier()).Append(entry.type->GetName()).AppendChar(L'\0');
}

} // namespace

OwnedWString ExtensionTypeList::Entry::Qualifier() const
{
    return library ? Concat(library->GetName(), L'.') : OwnedWString();
}

Variant WriteExtensionTypes(const ExtensionTypeList& list, TextBuffer& names)
{
    Variant table;
    table.vt = VT_ARRAY | VT_UNKNOWN;
    const int32_t lower[] = {0, 0};
    const int32_t upper[] = {1, static_cast<int32_t>(list.Entries().size()) - 1};
    if (list.Entries().empty() || !RedimArray(ArrayRef(&table.parray, KV_UNKNOWN), ArrayBounds(lower, upper)))
        return table;

    auto* column = static_cast<IUnknown**>(table.parray->pvData);
    for (const ExtensionTypeList::Entry& entry : list.Entries()) {
        if (!entry.type->IsHidden()) {
            AppendTypeEntry(names, entry);
            column[0] = ComPtr<IUnknown>(entry.type->GetTypeInfo()).Detach();
            if (entry.library) column[1] = ComPtr<IUnknown>(entry.library->GetTypeLib()).Detach();
        }
        column += 2;
    }
    return table;
}

} // namespace kvb
