#include "engine/interop/extensions/type_list.h"

#include "engine/declarations/types/type.h"

namespace kvb {

TypeList::~TypeList()
{
    for (NamedObjectList<KV_Type>* list : {&types_, &replaced_})
        while (!list->IsEmpty()) list->Pop()->Release();
}

void TypeList::Add(KV_Type& type)
{
    KV_Type* namesake = Find(type.GetName());
    if (namesake == &type) return;
    if (namesake) replaced_.Append(namesake);
    types_.AddOrReplace(&type);
    type.AddRef();
}

KV_Type* TypeList::Find(std::wstring_view name) const { return types_.FindByName(name); }

void TypeList::MoveTo(TypeList& other, bool keepSystemTypes)
{
    const NamedObjectList<KV_Type> named = std::exchange(types_, {});
    const NamedObjectList<KV_Type> hidden = std::exchange(replaced_, {});
    for (KV_Type* type : named) (keepSystemTypes && type->IsSystem() ? types_ : other.types_).Append(type);
    for (KV_Type* type : hidden) {
        if (!keepSystemTypes || !type->IsSystem())
            other.replaced_.Append(type);
        else
            (Find(type->GetName()) ? replaced_ : types_).Append(type);
    }
}

} // namespace kvb
