// Contexts, libraries and types: loading them from the code unit's extension types and from a sheet's declarations,
// the pool they live in, duplicate merging, the scope rules and type lookup.
#include "ide/dialogs/browse_model/browse_model.h"

#include "ide/editor/model/sheet.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <new>

namespace kvb::ide {
namespace {

// Custom data of the engine's generated type libraries.
constexpr GUID kGroupNameData = {0xF394E180, 0xB2BA, 0x11D1, {0xA2, 0x71, 0x00, 0x60, 0x08, 0x35, 0x0D, 0x19}};
// Read as a number by BuildLibraryType: 2 or more makes a type open to every filter, and a type
// without this data counts as open too.
constexpr GUID kOpenLevelData = {0xF394E183, 0xB2BA, 0x11D1, {0xA2, 0x71, 0x00, 0x60, 0x08, 0x35, 0x0D, 0x19}};
// Holds group names separated by line feeds; IsVisibleFrom searches them when the asking type does
// not come from a sheet.
constexpr GUID kVisibleGroupsData = {0xF394E184, 0xB2BA, 0x11D1, {0xA2, 0x71, 0x00, 0x60, 0x08, 0x35, 0x0D, 0x19}};
/// The engine's built-in functions, `_BasicObject`.
constexpr GUID kBuiltinsIid = {0xB20ABCE2, 0x3858, 0x11D6, {0x8F, 0x7F, 0x00, 0x00, 0x86, 0x1E, 0xF0, 0x1D}};

constexpr int kResolveDepthLimit = 16; // alias and coclass chains of a library with cycles end here
constexpr WORD kTypeFlagHidden = 0x10;
constexpr WORD kTypeFlagRestricted = 0x200;
constexpr int kExtensionsString = 592; // "(extensions)"

/// Type attributes held for the length of a scope.
class TypeAttr {
public:
    // Accepts null. The pointer is borrowed without a reference, so the type information must
    // outlive this object. Test the object as a bool before using the arrow, since a failed call
    // leaves no attributes.
    explicit TypeAttr(ITypeInfo* info) : info_(info)
    {
        if (info_ && FAILED(info_->GetTypeAttr(&attr_))) attr_ = nullptr;
    }
    ~TypeAttr()
    {
        if (attr_) info_->ReleaseTypeAttr(attr_);
    }
    // A copy would release the same attributes twice.
    TypeAttr(const TypeAttr&) = delete;
    TypeAttr& operator=(const TypeAttr&) = delete;
    const TYPEATTR* operator->() const { return attr_; }
    explicit operator bool() const { return attr_ != nullptr; }

private:
    ITypeInfo* info_;
    TYPEATTR* attr_ = nullptr;
};

// Builds an object in the context's pool. Null means that the pool could not supply the storage or
// that the constructor threw, so callers must check. Freeing the pool runs no destructors; the
// Destroy methods do that.
template <class T, class... Args>
T* NewInPool(BrowseContext& context, Args&&... args)
{
    void* storage = context.Allocate(sizeof(T));
    if (!storage) return nullptr;
    try {
        return new (storage) T(std::forward<Args>(args)...);
    } catch (...) {
        return nullptr; // the storage stays in the pool, which is freed as a whole
    }
}

} // namespace

// ---- Free functions ----

WString TakeBstr(BSTR owned)
{
    // A null BSTR gives an empty string, and the BSTR is used up either way.
    WString result(owned ? owned : L"");
    SysFreeString(owned);
    return result;
}

// Gives GUID_NULL for a null library or when the attributes cannot be read, so a library entry
// without a type library compares equal to GUID_NULL.
GUID TypeLibGuid(ITypeLib* library)
{
    GUID guid = GUID_NULL;
    TLIBATTR* attr = nullptr;
    if (library && SUCCEEDED(library->GetLibAttr(&attr)) && attr) {
        guid = attr->guid;
        library->ReleaseTLibAttr(attr);
    }
    return guid;
}

// A coclass has a CLSID rather than an interface IID, so its default interface is followed until
// something other than a coclass turns up. Whatever cannot be resolved counts as plain IDispatch.
GUID TypeInfoInterfaceIid(ITypeInfo* typeInfo, int depth)
{
    if (!typeInfo || depth > kResolveDepthLimit) return IID_IDispatch;
    TypeAttr attr(typeInfo);
    if (!attr) return IID_IDispatch;
    if (attr->typekind != TKIND_COCLASS) return attr->guid;
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        INT flags = 0;
        // The mask covers the default, source and restricted bits, and only default alone passes.
        // A default event interface has flags 1 + 2 = 3 and is skipped.
        if (FAILED(typeInfo->GetImplTypeFlags(i, &flags)) || (flags & 7) != IMPLTYPEFLAG_FDEFAULT) continue;
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> implemented;
        if (SUCCEEDED(typeInfo->GetRefTypeOfImplType(i, &ref)) &&
            SUCCEEDED(typeInfo->GetRefTypeInfo(ref, implemented.Put())))
            return TypeInfoInterfaceIid(implemented.Get(), depth + 1);
    }
    return IID_IDispatch;
}

// Follows aliases to the type they stand for. A type that is no alias, or whose attributes cannot
// be read, comes back itself with a new reference. Null means an alias of a basic type, a broken
// reference or a chain that is too deep; BuildLibraryType treats all of these as basic.
ComPtr<ITypeInfo> ResolveAliasTypeInfo(ITypeInfo* typeInfo, VARTYPE* basic, int depth)
{
    if (!typeInfo || depth > kResolveDepthLimit) return nullptr;
    TypeAttr attr(typeInfo);
    if (!attr || attr->typekind != TKIND_ALIAS) return ComPtr<ITypeInfo>(typeInfo);
    const VARTYPE vt = attr->tdescAlias.vt;
    if (vt == VT_USERDEFINED) {
        ComPtr<ITypeInfo> target;
        if (FAILED(typeInfo->GetRefTypeInfo(attr->tdescAlias.hreftype, target.Put()))) return nullptr;
        return ResolveAliasTypeInfo(target.Get(), basic, depth + 1);
    }
    // Pointers and arrays leave basic untouched, so a caller that reads it must set it beforehand.
    if (vt != VT_EMPTY && vt != VT_PTR && vt != VT_SAFEARRAY && vt != VT_CARRAY && basic) *basic = vt;
    return nullptr;
}

WString JoinQualifiedName(const wchar_t* prefix, const wchar_t* suffix)
{
    WString result;
    if (!prefix || !*prefix) return WString(suffix);
    if (!suffix || !*suffix) return WString(prefix);
    // A suffix that starts with ! or ( is attached directly, and a prefix that already ends in a
    // dot gets no second one: both "Shop" and "Shop." joined with "Price" give "Shop.Price".
    if (*suffix == L'!' || *suffix == L'(' || LastChar(prefix) == L'.')
        result.InitConcat(prefix, suffix);
    else
        result.InitConcat3(prefix, L".", suffix);
    return result;
}

// ---- The context ----

BrowseContext::BrowseContext(EditorFrame* owner, Sheet* forSheet, const wchar_t* name)
    : frame(owner), sheet(forSheet), moduleName(name)
{
}

// Hands out pool storage that stays in place until FreePool; single blocks cannot be returned.
// Objects larger than one chunk are refused with null.
void* BrowseContext::Allocate(std::size_t size)
{
    // Rounds up to a multiple of 8 to keep the next block aligned: 20 becomes 27 and then 24.
    size = (size + 7) & ~std::size_t{7};
    if (size > Chunk::kStorage) return nullptr;
    // Only the newest chunk is tried, so what is left in older ones stays unused.
    if (!pool_ || pool_->used + size > Chunk::kStorage) {
        Chunk* chunk = new (std::nothrow) Chunk();
        if (!chunk) return nullptr;
        chunk->next = pool_;
        pool_ = chunk;
    }
    void* storage = pool_->storage + pool_->used;
    pool_->used += static_cast<std::uint32_t>(size);
    return storage;
}

// Runs no destructor for the objects inside. Libraries and types must have been destroyed before,
// or their strings and COM references would leak.
void BrowseContext::FreePool()
{
    while (Chunk* chunk = pool_) {
        pool_ = chunk->next;
        delete chunk;
    }
}

BrowseLibrary* BrowseContext::AddLibrary(const wchar_t* name, ITypeLib* typeLib)
{
    return NewInPool<BrowseLibrary>(*this, *this, name, typeLib);
}

// The root library has neither name nor type library. It has to be the first one added, because
// FindLibrary and AddSourceType take the head of the list for it.
BrowseLibrary* BrowseContext::AddRootLibrary() { return AddLibrary(nullptr, nullptr); }

// An unchanged name keeps everything that is loaded; a different one empties the context, so that
// the next Load asks again.
void BrowseContext::SetName(const wchar_t* name)
{
    if (moduleName.Equals(name ? name : L"")) return;
    Clear();
    // Has to follow Clear, which frees the module name. For the same reason name must not point
    // into the old answer text or the pool.
    moduleName.Assign(name);
}

void BrowseContext::Clear()
{
    moduleName.Free();
    while (firstLibrary) firstLibrary->Destroy();
    // Only after the libraries are destroyed, since their list links and destructors use this
    // memory.
    FreePool();
    // Types keep prefixText pointers into this string, so it goes after them.
    if (answerText) SysFreeString(answerText);
    answerText = nullptr;
}

void BrowseContext::Destroy() { Clear(); }

void BrowseContext::Load(bool requireName)
{
    // An existing root library means that loading has been done. It is added before the checks
    // below, so a context that could not be filled stays empty and is not asked again until Clear.
    if (firstLibrary) return;
    AddRootLibrary();
    if (requireName && moduleName.IsEmpty()) return;
    if (!frame || frame->IsRemote() || !frame->CodeUnit()) return;
    // A sheet's own macro name comes first, then the context's module name if one is required;
    // otherwise null asks for no particular module.
    const wchar_t* module = sheet ? sheet->MacroName().Text() : requireName ? moduleName.Text() : nullptr;
    VARIANT types;
    VariantInit(&types);
    BSTR text = CU_ExtensionTypesW(frame->CodeUnit(), module, &types);
    // LoadAnswer takes over text but not types, which is cleared here. The types keep their own
    // references to the interfaces.
    LoadAnswer(text, types);
    VariantClear(&types);
}

// Text holds zero-terminated names one after another, and types the matching interface pairs. The
// two are walked in step: each pair that has a type uses up one name.
void BrowseContext::LoadAnswer(BSTR text, const VARIANT& types)
{
    if (!firstLibrary) AddRootLibrary();
    if (answerText) SysFreeString(answerText);
    // Stored before the checks below, so that a rejected answer is still owned and freed by Clear.
    answerText = text;
    if (!text || !*text || V_VT(&types) != (VT_ARRAY | VT_UNKNOWN) || !V_ARRAY(&types)) return;
    SAFEARRAY* array = V_ARRAY(&types);
    // One pair per type, (type, library), stored side by side: the array is (0 To 1, 0 To n-1).
    ULONG elements = 1;
    // The product over all dimensions: with three types the array is 2 by 3, which gives 6
    // elements and 3 pairs.
    for (USHORT d = 0; d < array->cDims; ++d) elements *= array->rgsabound[d].cElements;
    IUnknown** data = nullptr;
    if (array->cbElements != sizeof(IUnknown*) || FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data))))
        return;
    const LONG pairs = static_cast<LONG>(elements / 2);
    const UINT textUnits = SysStringLen(text);
    wchar_t* cursor = text;
    wchar_t* const end = text + textUnits;
    BrowseLibrary* current = firstLibrary;
    ITypeLib* previousLib = nullptr;
    WString previousName;
    for (LONG n = 0; n < pairs && cursor < end; ++n) {
        IUnknown* objects[2] = {data[2 * n], data[2 * n + 1]};
        // Adopt takes over a reference without adding one, and the array keeps its own, so one is
        // added first.
        if (objects[0]) objects[0]->AddRef();
        if (objects[1]) objects[1]->AddRef();
        ComPtr<IUnknown> typeObject = Adopt(objects[0]);
        ComPtr<IUnknown> libObject = Adopt(objects[1]);
        if (!typeObject) continue; // no name was written for a missing type
        // Without the interfaces the pair still had its name written: it is read and dropped.
        ComPtr<ITypeInfo> typeInfo = Query<ITypeInfo>(typeObject.Get());
        ComPtr<ITypeLib> typeLib = libObject ? Query<ITypeLib>(libObject.Get()) : nullptr;
        wchar_t* name = cursor;
        // The cursor moves on before any test that can drop the pair; otherwise all later names
        // would belong to the wrong types.
        cursor += TextLength(cursor) + 1;
        if (!typeInfo || (libObject && !typeLib)) continue;
        bool system = false, instanceBound = true;
        // The marks are read in this order, $ before ~. "$~Lib.Thing" is thus a system type, not
        // bound to an instance, named Thing in library Lib.
        if (*name == L'$') system = true, ++name;
        if (*name == L'~') instanceBound = false, ++name;
        WString libName;
        const wchar_t* typeName = name;
        if (typeLib) {
            // Only the first dot separates the library, and only when the pair has one. A
            // predeclared name without a library, such as "Thing.", keeps its dot.
            if (const wchar_t* dot = wcschr(name, L'.')) {
                libName.AssignN(name, static_cast<int>(dot - name));
                typeName = dot + 1;
            }
        }
        // Neighbouring entries that share the library pointer or the library name stay in the
        // current library without a search. A pair without a library after "Lib.Thing" differs in
        // both and goes back to the root.
        if (typeLib.Get() != previousLib && !libName.Equals(previousName.Text())) {
            if (!typeLib)
                current = firstLibrary;
            else if (BrowseLibrary* found = FindLibrary(nullptr, libName.IsEmpty() ? nullptr : libName.Text()))
                current = found;
            else if (BrowseLibrary* added = AddLibrary(libName.Text(), typeLib.Get()))
                current = added;
        }
        previousLib = typeLib.Get();
        previousName = libName;
        const wchar_t* prefix = nullptr;
        const int length = TextLength(typeName);
        if (length > 0 && typeName[length - 1] == L'!') {
            // The mark is overwritten inside answerText: "Shop!" becomes "Shop ". BuildLibraryType
            // recognizes a global type by that final space, and prefix keeps pointing at this
            // text, which must therefore live as long as the type.
            const_cast<wchar_t*>(typeName)[length - 1] = L' ';
            prefix = typeName;
        }
        if (current) current->AddType(typeName, prefix, typeInfo.Get(), instanceBound, system);
    }
    SafeArrayUnaccessData(array);
    // Runs once all types are in, because an object and its class can arrive in either order.
    MergeDuplicates();
}

// Source types go into the root library, which is created if needed. The result is null when the
// pool cannot supply the storage or construction fails.
BrowseType* BrowseContext::AddSourceType(const wchar_t* name, const wchar_t* prefixText, ITypeInfo* typeInfo,
                                         bool instanceBound, bool system, const DeclarationRecord* declaration)
{
    if (!firstLibrary && !AddRootLibrary()) return nullptr;
    return firstLibrary->AddType(name, prefixText, typeInfo, instanceBound, system, declaration);
}

// The event and method lists below describe only this type, the one most recently added to the
// root and still present.
BrowseType* BrowseContext::LastRootType() const { return firstLibrary ? firstLibrary->lastType : nullptr; }

BrowseLibrary* BrowseContext::FindLibrary(const BrowseType* filter, const wchar_t* name) const
{
    // A null name stands for the root library. The search by name starts behind it, so the root is
    // never found by name.
    if (!name) return firstLibrary;
    for (BrowseLibrary* library = firstLibrary ? firstLibrary->nextLibrary : nullptr; library;
         library = library->nextLibrary)
        if (EqualsNoCase(library->name.Text(), name) && library->VisibleFrom(filter)) return library;
    return nullptr;
}

BrowseItem BrowseContext::FindType(const BrowseType* filter, const wchar_t* name, bool publicOnly)
{
    BrowseItem item(frame);
    if (!name || !*name) return item;
    const wchar_t* dot = wcschr(name, L'.');
    // A dot at the very end belongs to a predeclared name and does not separate a library:
    // "Lib.Thing" looks for Thing in Lib only, while "Thing." is looked up whole in every library.
    if (dot && dot[1]) {
        const WString libName(name, static_cast<int>(dot - name));
        BrowseLibrary* library = FindLibrary(filter, libName.Text());
        return library ? library->FindType(filter, dot + 1, publicOnly) : item;
    }
    // The libraries are searched in the order they were added, root first, so a source type wins
    // over a library type of the same name.
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary) {
        BrowseItem found = library->FindType(filter, name, publicOnly);
        if (!found.IsEmpty()) return found;
    }
    return item;
}

BrowseType* BrowseContext::FindTypeByIid(REFGUID iid) const
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary)
        if (BrowseType* type = library->FindTypeByIid(iid)) return type;
    return nullptr;
}

// Asking for GUID_NULL finds the root library, because it has no type library.
BrowseLibrary* BrowseContext::FindLibraryByGuid(REFGUID guid) const
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary)
        if (TypeLibGuid(library->typeLib.Get()) == guid) return library;
    return nullptr;
}

bool BrowseContext::FindGlobalName(const BrowseType* filter, const wchar_t* name, WString& prototype, BrowseItem& item,
                                   bool skipHidden, BrowseItem* owner)
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary)
        if (library->FindGlobalName(filter, name, prototype, item, skipHidden, owner)) return true;
    return false;
}

void BrowseContext::MergeDuplicates()
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary) library->MergeDuplicates();
}

void BrowseContext::AppendTypeList(WStringBuilder& builder, int mode, bool publicOnly, const BrowseType* filter)
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary) {
        if (!library->VisibleFrom(filter)) continue;
        // The root has no name, so its types are listed without a heading line.
        if (!library->name.IsEmpty()) {
            builder.Add(library->name.Text());
            builder.Add(JM_LIBRARY);
            builder.Add(L"\r\n");
        }
        library->AppendTypeLines(builder, mode, publicOnly);
    }
}

void BrowseContext::AppendGlobalList(WStringBuilder& builder, int mode, const BrowseType* filter)
{
    for (BrowseLibrary* library = firstLibrary; library; library = library->nextLibrary) {
        if (!library->VisibleFrom(filter)) continue;
        if (!library->name.IsEmpty()) {
            builder.Add(library->name.Text());
            builder.Add(JM_LIBRARY);
            builder.Add(L"\r\n");
        }
        library->AppendGlobalNames(builder, mode);
    }
}

void BrowseContext::AppendEventLines(WStringBuilder& builder) const
{
    const BrowseType* root = LastRootType();
    if (!root) return;
    for (const wchar_t* line = root->declEventText.Text(); *line;) {
        const int word = MemberNameLength(line);
        // A line that does not begin with a name is left out.
        if (word > 0) {
            builder.AddText(line, word);
            builder.Add(JM_EVENT);
            builder.Add(L"\r\n");
        }
        const wchar_t* next = wcschr(line, L'\n');
        if (!next) break;
        line = next + 1;
    }
}

void BrowseContext::AppendRootMethods(WStringBuilder& builder) const
{
    if (BrowseType* root = LastRootType()) root->AppendMemberList(builder, kMethodsOnly);
}

WString BrowseContext::FindEventText(const wchar_t* eventName) const
{
    // The matched declaration line alone: the parameter information wants one prototype.
    const BrowseType* root = LastRootType();
    if (!root || !eventName) return {};
    for (const wchar_t* line = root->declEventText.Text(); *line;) {
        const wchar_t* end = wcschr(line, L'\r');
        const int length = end ? static_cast<int>(end - line) : TextLength(line);
        const int word = MemberNameLength(line);
        // The lengths are compared first, so a name that merely begins like the event does not
        // match.
        if (word == TextLength(eventName) &&
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, line, word, eventName, word) == CSTR_EQUAL)
            return WString(line, length);
        if (!end) break;
        // Steps over a full line break or a lone carriage return. Reading end[1] stays within the
        // string, as the terminator is there at the latest.
        line = end + (end[1] == L'\n' ? 2 : 1);
    }
    return {};
}

// ---- The library ----

BrowseLibrary::BrowseLibrary(BrowseContext& owner, const wchar_t* libName, ITypeLib* library)
    : context(&owner), name(libName), typeLib(library)
{
    // Without a type library, or if it offers no ITypeComp, typeComp stays empty.
    if (typeLib) {
        ITypeComp* comp = nullptr;
        if (SUCCEEDED(typeLib->GetTypeComp(&comp))) typeComp = Adopt(comp);
    }
    // The library joins the context's list only at the end of construction, so a constructor that
    // throws earlier leaves no entry behind.
    prevLibrary = owner.lastLibrary;
    (prevLibrary ? prevLibrary->nextLibrary : owner.firstLibrary) = this;
    owner.lastLibrary = this;
}

// Each type unlinks itself, which is what ends the loop. The library then leaves the context's
// list, and its destructor releases the COM references while the memory stays in the pool.
void BrowseLibrary::Destroy()
{
    while (firstType) firstType->Destroy();
    (prevLibrary ? prevLibrary->nextLibrary : context->firstLibrary) = nextLibrary;
    (nextLibrary ? nextLibrary->prevLibrary : context->lastLibrary) = prevLibrary;
    this->~BrowseLibrary(); // the storage belongs to the pool
}

BrowseType* BrowseLibrary::AddType(const wchar_t* typeName, const wchar_t* prefixText, ITypeInfo* typeInfo,
                                   bool instanceBound, bool system, const DeclarationRecord* declaration)
{
    return NewInPool<BrowseType>(*context, *this, typeName, prefixText, typeInfo, instanceBound, system, declaration);
}

// Finds the first type with this name that the filter may see. With publicOnly, private types
// still count if they belong to the sheet now being edited.
BrowseItem BrowseLibrary::FindType(const BrowseType* filter, const wchar_t* typeName, bool publicOnly)
{
    BrowseItem item(context->frame);
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (publicOnly && !type->isPublic && !type->BelongsToCurrentSheet()) continue;
        if (!type->NameMatches(typeName) || !type->IsVisibleFrom(filter)) continue;
        // A class hidden behind its predeclared object gives way to that object: looking for
        // "Thing" yields the type "Thing.". Other hidden types are returned as they are.
        item.InitForType(type->isHidden && type->predeclaredTwin ? type->predeclaredTwin : type);
        return item;
    }
    return item;
}

BrowseType* BrowseLibrary::FindTypeByIid(REFGUID iid)
{
    for (BrowseType* type = firstType; type; type = type->nextType) {
        // A predeclared object can share its type information with a class; skipping it makes the
        // search return the class.
        if (type->isPredeclared) continue;
        // Checks the type's own identifier and the one behind an alias, so either of them finds
        // it.
        if (type->GetIid() == iid || type->GetResolvedIid() == iid) return type;
    }
    return nullptr;
}

// Works in three passes: remove repeated types, hide each class that has a predeclared object,
// then choose the default type. The order matters, because removing a type clears pointers to it
// that the later passes set.
void BrowseLibrary::MergeDuplicates()
{
    const auto same = [](const BrowseType* a, const BrowseType* b) {
        // Types are compared by the identity of their type information, and a missing prefix
        // equals an empty one.
        return a->typeInfo.Get() == b->typeInfo.Get() &&
               EqualsNoCase(a->prefixText ? a->prefixText : L"", b->prefixText ? b->prefixText : L"");
    };
    for (BrowseType* type = firstType; type; type = type->nextType) {
        for (BrowseType* later = type->nextType; later; later = later->nextType) {
            if (same(type, later) && EqualsNoCase(type->name.Text(), later->name.Text())) {
                later->Destroy();
                // The destroyed entry's nextType must not be read any more, so the inner loop ends
                // here.
                break;
            }
        }
    }
    defaultType = nullptr;
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (type->isPredeclared) {
            // Predeclared names end in a dot, which is cut off to find the class: "Thing." looks
            // for "Thing".
            const WString plain(type->name.Text(), type->name.Length() - 1);
            for (BrowseType* twin = firstType; twin; twin = twin->nextType) {
                if (twin != type && same(type, twin) && EqualsNoCase(twin->name.Text(), plain.Text())) {
                    twin->isHidden = true;
                    twin->predeclaredTwin = type;
                    break;
                }
            }
        }
    }
    for (BrowseType* type = firstType; type && !defaultType; type = type->nextType)
        if (!type->isHidden || type->predeclaredTwin) defaultType = type;
    // A hidden class was accepted above only for the sake of its object, and the object takes its
    // place as default.
    if (defaultType && defaultType->predeclaredTwin) defaultType = defaultType->predeclaredTwin;
}

// Each output may be null if it is not wanted. On failure nothing is written.
bool BrowseLibrary::GetDocumentation(WString* libName, WString* docString, DWORD* helpContext, WString* helpFile) const
{
    if (!typeLib) return false;
    BSTR nameText = nullptr, doc = nullptr, file = nullptr;
    DWORD context = 0;
    // The index -1 asks for the documentation of the library itself rather than of one of its
    // types.
    if (FAILED(typeLib->GetDocumentation(-1, &nameText, &doc, &context, &file))) return false;
    if (libName)
        *libName = TakeBstr(nameText);
    else
        SysFreeString(nameText);
    if (docString)
        *docString = TakeBstr(doc);
    else
        SysFreeString(doc);
    if (helpFile)
        *helpFile = TakeBstr(file);
    else
        SysFreeString(file);
    if (helpContext) *helpContext = context;
    return true;
}

bool BrowseLibrary::ShowHelp() const
{
    WString file;
    DWORD helpContext = 0;
    if (!context->frame || !GetDocumentation(nullptr, nullptr, &helpContext, &file)) return false;
    return context->frame->ShowTypeLibHelp(typeLib.Get(), file.Text(), helpContext);
}

// ---- The type ----

BrowseType::BrowseType(BrowseLibrary& owner, const wchar_t* typeName, const wchar_t* prefix, ITypeInfo* info,
                       bool bound, bool system, const DeclarationRecord* declaration)
    : library(&owner), name(typeName), prefixText(prefix), typeInfo(info), instanceBound(bound), isSystem(system)
{
    // A declaration record marks a type from source text; without one the type is described by its
    // type information.
    if (declaration)
        BuildSourceType(*declaration);
    else
        BuildLibraryType();
    // Linked last, so that a build step that throws leaves no half-made type in the list.
    prevType = owner.lastType;
    (prevType ? prevType->nextType : owner.firstType) = this;
    owner.lastType = this;
}

// Other types and libraries refer to this one by plain pointers, so all of them are searched and
// cleared before it is unlinked. A class that loses its twin stays hidden until the flag is set
// anew.
void BrowseType::Destroy()
{
    for (BrowseLibrary* other = library->context->firstLibrary; other; other = other->nextLibrary) {
        if (other->defaultType == this) other->defaultType = nullptr;
        for (BrowseType* type = other->firstType; type; type = type->nextType)
            if (type->predeclaredTwin == this) type->predeclaredTwin = nullptr;
    }
    (prevType ? prevType->nextType : library->firstType) = nextType;
    (nextType ? nextType->prevType : library->lastType) = prevType;
    this->~BrowseType();
}

BrowseContext& BrowseType::Context() const { return *library->context; }

void BrowseType::BuildLibraryType()
{
    // Unnamed types and names with a leading underscore start out hidden, as do types flagged
    // hidden or restricted. The name endings checked further down can show them again.
    isHidden = name.IsEmpty() || name.FirstChar() == L'_';
    if (!isHidden) {
        TypeAttr attr(typeInfo.Get());
        if (attr) isHidden = (attr->wTypeFlags & (kTypeFlagHidden | kTypeFlagRestricted)) != 0;
    }
    resolvedTypeInfo = ResolveAliasTypeInfo(typeInfo.Get());
    if (!resolvedTypeInfo) {
        // Reached for every null result, so an alias that could not be resolved is also shown as a
        // basic type.
        ApplyKind(BrowseKind::kBasic);
    } else {
        VARIANT value;
        VariantInit(&value);
        if (GetCustomData(kOpenLevelData, value)) {
            VARIANT number;
            VariantInit(&number);
            // Level 1 leaves the type closed and level 2 opens it. A value that cannot be
            // converted to a number leaves it closed.
            isOpen = SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)) && V_I4(&number) >= 2;
        } else {
            isOpen = true;
        }
        // The variant is cleared before each reuse, because the next query overwrites it without
        // freeing a string left inside.
        VariantClear(&value);
        if (GetCustomData(kGroupNameData, value) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)))
            groupName.Assign(V_BSTR(&value));
        VariantClear(&value);
        if (GetCustomData(kVisibleGroupsData, value) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)))
            visibleGroups.AssignConcat(L"\n", V_BSTR(&value));
        VariantClear(&value);

        TypeAttr attr(resolvedTypeInfo.Get());
        if (attr) {
            const wchar_t last = name.LastChar();
            // A name ending decides before the type kind does: a space stands for a global type
            // and a dot for a predeclared object.
            if (last == L' ') {
                isGlobal = true;
                isHidden = false;
                ApplyKind(attr->typekind == TKIND_MODULE ? BrowseKind::kOther : BrowseKind::kSpecialGlobal);
            } else if (last == L'.') {
                isHidden = false;
                ApplyKind(BrowseKind::kPredeclared);
            } else if (attr->typekind == TKIND_ENUM) {
                ApplyKind(BrowseKind::kEnum);
            } else if (attr->typekind == TKIND_RECORD) {
                ApplyKind(BrowseKind::kRecord);
            } else {
                // Only coclasses take this from their flags; for other kinds the field keeps its
                // initial value.
                if (attr->typekind == TKIND_COCLASS) isCreatable = (attr->wTypeFlags & TYPEFLAG_FCANCREATE) != 0;
                ApplyKind(BrowseKind::kClass);
            }
        }
    }
    if (isGlobal && prefixText) {
        // A prefix of one character is only the converted mark and is not shown. "Shop " with the
        // description "Tea store" is displayed as "Shop (Tea store)", the bare mark as "(Tea
        // store)".
        if (TextLength(prefixText) >= 2) displayText.Assign(prefixText);
        BSTR doc = nullptr;
        if (typeInfo && SUCCEEDED(typeInfo->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr)) && doc &&
            *doc) {
            displayText.Append(L"(");
            displayText.Append(doc);
            displayText.Append(L")");
        } else {
            WString extensions;
            extensions.LoadResource(kExtensionsString, L"(extensions)");
            displayText.Append(extensions);
        }
        // Outside the branches, because an empty but allocated description has to be freed as
        // well.
        SysFreeString(doc);
    } else {
        displayText = name;
    }
    if (displayText.IsEmpty()) displayText.Assign(L" ");
}

void BrowseType::BuildSourceType(const DeclarationRecord& declaration)
{
    // Line numbers start at 1 here, since FindSourceLine uses 0 for not found.
    declLine = declaration.line > 0 ? declaration.line : 1;
    const BrowseKind kind = static_cast<BrowseKind>(declaration.kind);
    name.Assign(declaration.name.Text());
    // Gives source objects the same final dot as library ones; MergeDuplicates and NameMatches
    // count on it.
    if (kind == BrowseKind::kPredeclared) name.Append(L".");
    isHidden = false;
    // Must be set before ApplyKind, which derives isGlobal from it for enums.
    isPublic = declaration.isPublic;
    isCreatable = true;
    // The leading line break puts one in front of every member line, the first included. The event
    // text gets none, because its readers start at the first character.
    declMemberText.AssignConcat(L"\r\n", declaration.memberLines.Text());
    declEventText.Assign(declaration.eventLines.Text());
    displayText = declaration.caption.IsEmpty() ? name : declaration.caption;
    if (displayText.IsEmpty()) displayText.Assign(L" ");
    ApplyKind(kind);
}

// Sets the flags and the list suffix that follow from a kind. A number outside the enumeration
// matches no case and changes nothing.
void BrowseType::ApplyKind(BrowseKind kind)
{
    switch (kind) {
    case BrowseKind::kEnum:
        // The names of a public enum can be used without qualification, so it is global exactly
        // when it is public.
        isGlobal = isPublic;
        kindSuffix = JM_ENUM;
        notObjectType = true;
        break;
    case BrowseKind::kRecord: kindSuffix = JM_RECORD; break;
    case BrowseKind::kOther:
        kindSuffix = JM_MODULE;
        notObjectType = true;
        break;
    case BrowseKind::kClass: kindSuffix = JM_CLASS; break;
    case BrowseKind::kPredeclared:
        isPredeclared = true;
        kindSuffix = JM_PREDECLAREDID;
        break;
    case BrowseKind::kSpecialGlobal: isGlobal = isPublic; break;
    case BrowseKind::kBasic:
        kindSuffix = JM_BUILTINTYPE;
        notObjectType = true;
        break;
    }
}

bool BrowseType::BelongsToCurrentSheet() const
{
    // By pointer only: a context may still name a sheet that has just been closed.
    const BrowseContext& context = Context();
    return IsSourceType() && context.sheet && context.frame && context.frame->CurrentSheet() == context.sheet;
}

bool BrowseType::NameMatches(const wchar_t* text) const
{
    if (!text) return false;
    if (EqualsNoCase(name.Text(), text)) return true;
    const int length = name.Length();
    // A source object also answers to its name without the dot: "Thing." has 6 characters, and the
    // first 5 are compared with "Thing". Library objects are reached through their hidden class
    // instead.
    return IsSourceType() && isPredeclared && length - 1 == TextLength(text) &&
           CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.Text(), length - 1, text, length - 1) ==
               CSTR_EQUAL;
}

// Decides whether code in the filter's type may use this one. An open type or a missing filter
// settles it at once, then a shared group name; after that it depends on whether the filter comes
// from a sheet or carries its own group list.
bool BrowseType::IsVisibleFrom(const BrowseType* filter) const
{
    if (isOpen || !filter) return true;
    if (!groupName.IsEmpty() && !filter->groupName.IsEmpty() &&
        EqualsNoCase(groupName.Text(), filter->groupName.Text()))
        return true;
    WString key = groupName;
    const BrowseContext& context = Context();
    // A type without a group goes by its sheet's macro name or, failing that, by the group of the
    // first type in its library.
    if (key.IsEmpty()) {
        if (context.sheet)
            key = context.sheet->MacroName();
        else if (library->firstType)
            key = library->firstType->groupName;
    }
    const BrowseContext& filterContext = filter->Context();
    // For a sheet, the key must be its own module or one that it uses.
    if (filterContext.sheet) {
        return EqualsNoCase(filterContext.sheet->MacroName().Text(), key.Text()) ||
               filterContext.sheet->UsesModule(key.Text());
    }
    WString needle;
    // The line feeds on both sides make only whole names match: "Shop" is not found in a list that
    // holds just "Shopping". The list has its leading line feed from BuildLibraryType and gets the
    // final one below.
    needle.InitConcat3(L"\n", key.Text(), L"\n");
    WString groups = filter->visibleGroups;
    groups.Append(L"\n");
    return groups.Find(needle.Text()) >= 0;
}

bool BrowseType::IsBuiltinsInterface() const { return !IsSourceType() && GetIid() == kBuiltinsIid; }

GUID BrowseType::GetIid() const { return IsSourceType() ? GUID_NULL : TypeInfoInterfaceIid(typeInfo.Get()); }

GUID BrowseType::GetResolvedIid() const
{
    if (IsSourceType()) return GUID_NULL;
    // Unlike GetIid this looks behind an alias. Basic types have no resolved information and fall
    // back to their own.
    return TypeInfoInterfaceIid(resolvedTypeInfo ? resolvedTypeInfo.Get() : typeInfo.Get());
}

// The caller initializes value and clears it afterwards, also on false. The data is read from the
// type itself, not from what an alias points to, and an empty variant counts as absent.
bool BrowseType::GetCustomData(REFGUID id, VARIANT& value) const
{
    ComPtr<ITypeInfo2> info2 = Query<ITypeInfo2>(typeInfo.Get(), IID_ITypeInfo2);
    if (!info2 || FAILED(info2->GetCustData(id, &value))) return false;
    return V_VT(&value) != VT_EMPTY;
}

WString BrowseType::GetQualifiedName() const
{
    if (IsSourceType() || !typeInfo) return name;
    WString result = TakeBstr(OA_GetDispatchNameW(typeInfo.Get(), MEMBERID_NIL));
    // The underscore of a default interface name is dropped, so "_Thing" is shown as "Thing".
    if (result.FirstChar() == L'_') result.Delete(0, 1);
    ComPtr<ITypeLib> lib = Adopt(OA_GetTypeLib(typeInfo.Get(), nullptr));
    BSTR libName = nullptr;
    if (lib && SUCCEEDED(lib->GetDocumentation(-1, &libName, nullptr, nullptr, nullptr)) && libName && *libName &&
        wcscmp(libName, kOwnLibraryName) != 0)
        result = JoinQualifiedName(libName, result.Text());
    SysFreeString(libName);
    return result;
}

bool BrowseType::GetHelpInfo(const wchar_t* member, WString& helpFile, DWORD& helpContext, ComPtr<ITypeLib>& lib) const
{
    if (IsSourceType() || !typeInfo) return false;
    ITypeInfo* source = typeInfo.Get();
    MEMBERID id = MEMBERID_NIL;
    // Declared out here because source may point to it until the help file has been read below.
    ComPtr<ITypeInfo> dispatchType;
    if (member && *member && resolvedTypeInfo) {
        id = OA_GetTypeDispatchIDW(resolvedTypeInfo.Get(), member);
        if (id != DISPID_UNKNOWN) {
            source = resolvedTypeInfo.Get();
        } else {
            dispatchType = Adopt(OA_GetDispatchType(resolvedTypeInfo.Get()));
            id = dispatchType ? OA_GetTypeDispatchIDW(dispatchType.Get(), member) : DISPID_UNKNOWN;
            if (id != DISPID_UNKNOWN)
                source = dispatchType.Get();
            else {
                // The member is in neither interface, so the help falls back to the page of the
                // type itself.
                id = MEMBERID_NIL;
                if (dispatchType) source = dispatchType.Get();
            }
        }
    }
    helpFile = TakeBstr(OA_GetTypeHelpFileW(source, id, &helpContext, nullptr));
    lib = Adopt(OA_GetTypeLib(source, nullptr));
    // True means only that there was type information to ask; the file name can still be empty.
    return true;
}

bool BrowseType::ShowHelp(const wchar_t* member) const
{
    EditorFrame* frame = Context().frame;
    if (!frame) return false;
    if (IsSourceType()) {
        const int line = FindSourceLine(member);
        if (!line || !Context().sheet) return false;
        Context().sheet->ShowContextHelp(line);
        return true;
    }
    WString file;
    DWORD helpContext = 0;
    ComPtr<ITypeLib> lib;
    if (!GetHelpInfo(member, file, helpContext, lib)) return false;
    return frame->ShowTypeLibHelp(lib.Get(), file.Text(), helpContext);
}

int BrowseType::FindSourceLine(const wchar_t* member) const
{
    // No member, or the type's own name, stands for the declaration itself.
    if (!member || !*member || NameMatches(member)) return declLine;
    int line = 0;
    FindSourceMembers(member, false, &line);
    return line;
}

// ---- The item ----

void BrowseItem::InitForFrame(EditorFrame* owner)
{
    frame = owner;
    Clear();
}

// An item holds either a type or a name with a kind. With a type set the other two are reset, and
// the query methods below ask the type first.
void BrowseItem::InitForType(BrowseType* found)
{
    type = found;
    name.Free();
    kind = BrowseKind::kOther;
}

void BrowseItem::Clear()
{
    type = nullptr;
    name.Free();
    kind = BrowseKind::kOther;
}

bool BrowseItem::IsSourceType() const { return type && type->IsSourceType(); }
bool BrowseItem::IsGlobal() const { return type ? type->isGlobal : kind == BrowseKind::kSpecialGlobal; }
bool BrowseItem::IsPredeclared() const
{
    // Without a type, the final dot of the name is enough to mark a predeclared object.
    return type ? type->isPredeclared : kind == BrowseKind::kPredeclared || name.LastChar() == L'.';
}
bool BrowseItem::IsNonObjectType() const
{
    return type ? type->notObjectType : !name.IsEmpty() && kind == BrowseKind::kEnum;
}
bool BrowseItem::IsInstanceBound() const { return type ? type->instanceBound : false; }
bool BrowseItem::IsGlobalScope() const
{
    if (!type) return kind == BrowseKind::kSpecialGlobal;
    // A type counts here if it is global, came with a prefix or is declared in the sheet now being
    // edited.
    return type->isGlobal || type->prefixText || type->BelongsToCurrentSheet();
}
WString BrowseItem::GetName() const { return type ? type->name : name; }
WString BrowseItem::GetQualifiedName() const { return type ? type->GetQualifiedName() : name; }
WString BrowseItem::GetEventList() const
{
    // Only source types carry event text; for a library type this is empty.
    if (type) return type->declEventText;
    WStringBuilder lines;
    if (frame && !name.IsEmpty())
        frame->AddNetNames(lines, JM_FLAG_MEMBERS | JM_FLAG_EVENTS | JM_FLAG_PROTOTYPE, name.Text(), false, nullptr);
    return lines.TakeString();
}
bool BrowseItem::SameAs(const BrowseItem& other) const
{
    // As soon as one side has a type, only the same type is equal. An item with a type never
    // equals one that has just a name, even if the names agree.
    if (type || other.type) return type == other.type;
    return EqualsNoCase(name.Text(), other.name.Text());
}

} // namespace kvb::ide
