// The index of the data types and global names a module can reach: completion lists, parameter information, name
// lookup at the caret and the object browser all read it. A context is filled from the code unit's extension types
// or from the declarations the scanner found in a sheet's text; it owns its libraries and types, which are carved
// from a pool of its own and released together.
#pragma once

#include "base/com_ptr.h"
#include "base/platform.h"
#include "ide/editor/scanner/declaration_record.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"

#include <cstdint>

namespace kvb::ide {

class EditorFrame;
class Sheet;
class BrowseContext;
class BrowseLibrary;
class BrowseType;

/// The kind of a named item, and of a type while it is built.
enum class BrowseKind : int {
    kEnum = 0,
    kRecord = 1,
    kOther = 2, // every item that holds a type; a module type
    kClass = 3,
    kPredeclared = 4,
    kSpecialGlobal = 5,
    kBasic = 6, // a type without member information
};

/// The completion suffixes: a blank and the kind letter.
inline constexpr wchar_t JM_METHOD[] = L" A";
inline constexpr wchar_t JM_PROPERTY[] = L" B";
inline constexpr wchar_t JM_DEFAULTPROPERTY[] = L" C";
inline constexpr wchar_t JM_EVENT[] = L" D";
inline constexpr wchar_t JM_CONSTANT[] = L" E";
inline constexpr wchar_t JM_ENUM[] = L" F";
inline constexpr wchar_t JM_BUILTINTYPE[] = L" G";
inline constexpr wchar_t JM_CLASS[] = L" H";
inline constexpr wchar_t JM_MODULE[] = L" I";
inline constexpr wchar_t JM_RECORD[] = L" J";
inline constexpr wchar_t JM_INTERFACE[] = L" K";
inline constexpr wchar_t JM_DELEGATE[] = L" L";
inline constexpr wchar_t JM_PREDECLAREDID[] = L" M";
inline constexpr wchar_t JM_LIBRARY[] = L" N";
inline constexpr wchar_t JM_NAMESPACE[] = L" O";
inline constexpr wchar_t JM_SPECIAL[] = L" P";

/// The questions to the managed bridge: a mode in the low byte and flags above it.
enum CompletionFlags : long {
    JM_FLAG_NONE = 0,
    JM_FLAG_NAMESPACES = 1,
    JM_FLAG_TYPES = 2,
    JM_FLAG_MEMBERS = 3,
    JM_FLAG_MEMBER = 4,
    JM_FLAG_TYPENAME = 5,
    JM_FLAG_SIGNATURES = 6,
    JM_FLAG_ASSEMBLIES = 7,
    JM_FLAG_GLOBALS = 128,      // the global names of the imported namespaces
    JM_FLAG_GLOBALLOOKUP = 129, // one global name
    JM_FLAG_MODEMASK = 255,
    JM_FLAG_CREATEABLE = 256,
    JM_FLAG_STATIC = 256,
    JM_FLAG_EVENTS = 512,
    JM_FLAG_PROTOTYPE = 1024,
    JM_FLAG_CONTEXTUAL = 2048,
    JM_FLAG_QUALIFIEDNAME = 4096,
    JM_FLAG_COMPLETENAME = 8192,
};

/// The modes of the member lists: -1 methods without a value; 0 all; 1 events; 2 static members; the bit 16 asks
/// for contextual names and the bit 32 for prototypes.
inline constexpr int kMethodsOnly = -1;
inline constexpr int kContextualBit = 16;
inline constexpr int kPrototypeBit = 32;

/// The program's own type library, whose name is left out of qualified names.
inline constexpr wchar_t kOwnLibraryName[] = L"KorvaneBasicCodeUnitLib";

/// A value naming one symbol that a lookup found: a type, or a name only the managed bridge knows. Neither: empty.
struct BrowseItem {
    EditorFrame* frame = nullptr;
    BrowseType* type = nullptr;
    WString name;
    BrowseKind kind = BrowseKind::kOther;

    BrowseItem() = default;
    explicit BrowseItem(EditorFrame* owner) : frame(owner) {}
    void InitForFrame(EditorFrame* owner);
    void InitForType(BrowseType* found);
    void InitCopy(const BrowseItem& other) { *this = other; }
    void Assign(const BrowseItem& other) { *this = other; }
    void Clear();
    /// From one completion line: the name without its suffix, the kind from its letter.
    void InitFromCompletionText(const wchar_t* line);

    bool IsEmpty() const { return !type && name.IsEmpty(); }
    bool IsSourceType() const;
    bool IsGlobal() const;
    bool IsPredeclared() const;
    bool IsNonObjectType() const;
    bool IsInstanceBound() const;
    bool IsGlobalScope() const;
    WString GetName() const;
    WString GetQualifiedName() const;
    WString GetEventList() const;
    bool SameAs(const BrowseItem& other) const;

    /// Member lookup; `modeOrSkipHidden` is skipHidden for a type and the mode (0, 1, 2) for a named item.
    bool FindMember(const wchar_t* member, BrowseItem& result, WString* prototype, bool wantValue,
                    int modeOrSkipHidden) const;
    void AppendMembers(WStringBuilder& builder, int mode) const;
};

/// One type of a library, or one declared in a sheet's source.
class BrowseType {
public:
    BrowseType(BrowseLibrary& library, const wchar_t* name, const wchar_t* prefixText, ITypeInfo* typeInfo,
               bool instanceBound, bool system, const DeclarationRecord* declaration);
    void Destroy();

    BrowseLibrary* library;
    WString name;
    const wchar_t* prefixText = nullptr; // into the context's answer text; not owned
    ComPtr<ITypeInfo> typeInfo;
    ComPtr<ITypeInfo> resolvedTypeInfo;
    int declLine = 0;
    bool notObjectType = false;
    bool isGlobal = false;
    bool isHidden = false;
    bool instanceBound = true;
    bool isOpen = false;
    bool isPredeclared = false;
    bool isCreatable = false;
    bool isPublic = true;
    bool isSystem = false;
    BrowseType* predeclaredTwin = nullptr;
    const wchar_t* kindSuffix = nullptr;
    WString displayText;
    WString groupName;
    WString visibleGroups;
    WString hiddenMemberLines;
    WString visibleMemberLines;
    bool hiddenBuilt = false;
    bool visibleBuilt = false;
    WString declMemberText;
    WString declEventText;
    BrowseType* prevType = nullptr;
    BrowseType* nextType = nullptr;

    bool IsSourceType() const { return declLine != 0; }
    BrowseContext& Context() const;
    /// A source type of a context whose sheet is the frame's current sheet.
    bool BelongsToCurrentSheet() const;
    bool NameMatches(const wchar_t* text) const;
    bool IsVisibleFrom(const BrowseType* filter) const;
    bool IsBuiltinsInterface() const;
    GUID GetIid() const;
    GUID GetResolvedIid() const;
    WString GetQualifiedName() const;
    bool GetCustomData(REFGUID id, VARIANT& value) const;

    /// Library types: the descriptor of member `index` (null at the end), its id and hidden flag; the prototype
    /// starts at `*prototype` inside the returned text.
    BSTR GetMemberDesc(int index, const wchar_t** prototype, long* memberId, bool* hidden) const;
    /// Source types: the member at the cursor; false at the end. The prototype runs to the end of the text.
    bool NextSourceMemberDesc(const wchar_t*& cursor, const wchar_t** prototype, int* line, bool* isPrivate) const;
    void AppendMemberList(WStringBuilder& builder, int mode);
    bool FindMember(const wchar_t* member, BrowseItem& result, WString* prototype, bool wantValue, bool skipHidden);
    /// Every member whose prototype starts with the name, joined with CR LF; the first one's line.
    WString FindSourceMembers(const wchar_t* member, bool skipHidden, int* firstLine) const;
    int FindSourceLine(const wchar_t* member) const;
    bool GetHelpInfo(const wchar_t* member, WString& helpFile, DWORD& helpContext, ComPtr<ITypeLib>& library) const;
    bool ShowHelp(const wchar_t* member) const;

private:
    void BuildLibraryType();
    void BuildSourceType(const DeclarationRecord& declaration);
    void ApplyKind(BrowseKind kind);
    void BuildMemberLines(bool hidden, int mode);
};

/// One type library, or the unnamed root library of a context.
class BrowseLibrary {
public:
    BrowseLibrary(BrowseContext& context, const wchar_t* name, ITypeLib* typeLib);
    void Destroy();

    BrowseContext* context;
    WString name;
    ComPtr<ITypeLib> typeLib;
    ComPtr<ITypeComp> typeComp;
    BrowseType* defaultType = nullptr;
    BrowseType* firstType = nullptr;
    BrowseType* lastType = nullptr;
    BrowseLibrary* prevLibrary = nullptr;
    BrowseLibrary* nextLibrary = nullptr;

    bool IsRoot() const { return !typeLib && name.IsEmpty(); }
    BrowseType* AddType(const wchar_t* name, const wchar_t* prefixText, ITypeInfo* typeInfo, bool instanceBound,
                        bool system, const DeclarationRecord* declaration = nullptr);
    BrowseItem FindType(const BrowseType* filter, const wchar_t* name, bool publicOnly);
    BrowseType* FindTypeByIid(REFGUID iid);
    /// A global name of the library: `item` becomes the type of its value and `owner`, when given, the type that
    /// declares it.
    bool FindGlobalName(const BrowseType* filter, const wchar_t* name, WString& prototype, BrowseItem& item,
                        bool skipHidden, BrowseItem* owner = nullptr);
    void AppendTypeLines(WStringBuilder& builder, int mode, bool publicOnly);
    void AppendGlobalNames(WStringBuilder& builder, int mode);
    void AppendScopeNames(WStringBuilder& builder, int mode);
    void MergeDuplicates();
    bool GetDocumentation(WString* libName, WString* docString, DWORD* helpContext, WString* helpFile) const;
    bool ShowHelp() const;
    bool VisibleFrom(const BrowseType* filter) const
    {
        return !filter || (firstType && firstType->IsVisibleFrom(filter));
    }
};

/// One searchable scope: a list of libraries, the first of which is the root library.
class BrowseContext {
public:
    BrowseContext(EditorFrame* frame, Sheet* sheet, const wchar_t* moduleName);
    BrowseContext(const BrowseContext&) = delete;
    BrowseContext& operator=(const BrowseContext&) = delete;
    ~BrowseContext() { Destroy(); }

    EditorFrame* frame;
    Sheet* sheet;
    WString moduleName;
    BSTR answerText = nullptr;
    BrowseLibrary* firstLibrary = nullptr;
    BrowseLibrary* lastLibrary = nullptr;

    bool IsLoaded() const { return firstLibrary != nullptr; }
    BrowseLibrary* AddRootLibrary();
    BrowseLibrary* AddLibrary(const wchar_t* name, ITypeLib* typeLib);
    void Load(bool requireName);
    /// Fills an empty context from an extension-type answer: the zero-terminated names and the array of pairs. Takes
    /// the text over; the array stays the caller's.
    void LoadAnswer(BSTR text, const VARIANT& types);
    void SetName(const wchar_t* name);
    void Clear();
    void Destroy();
    BrowseType* AddSourceType(const wchar_t* name, const wchar_t* prefixText, ITypeInfo* typeInfo, bool instanceBound,
                              bool system, const DeclarationRecord* declaration);
    BrowseType* LastRootType() const;
    BrowseLibrary* FindLibrary(const BrowseType* filter, const wchar_t* name) const;
    BrowseItem FindType(const BrowseType* filter, const wchar_t* name, bool publicOnly);
    BrowseType* FindTypeByIid(REFGUID iid) const;
    BrowseLibrary* FindLibraryByGuid(REFGUID guid) const;
    bool FindGlobalName(const BrowseType* filter, const wchar_t* name, WString& prototype, BrowseItem& item,
                        bool skipHidden, BrowseItem* owner = nullptr);
    void AppendTypeList(WStringBuilder& builder, int mode, bool publicOnly, const BrowseType* filter);
    void AppendGlobalList(WStringBuilder& builder, int mode, const BrowseType* filter);
    void AppendEventLines(WStringBuilder& builder) const;
    void AppendRootMethods(WStringBuilder& builder) const;
    WString FindEventText(const wchar_t* eventName) const;
    void MergeDuplicates();
    bool HasRootTypes() const { return firstLibrary && firstLibrary->firstType; }

    /// Raw storage for one entry; null when memory runs out.
    void* Allocate(std::size_t size);

private:
    struct Chunk {
        static constexpr std::uint32_t kStorage = 1000;
        alignas(8) unsigned char storage[kStorage];
        std::uint32_t used = 0;
        Chunk* next = nullptr;
    };
    void FreePool();
    Chunk* pool_ = nullptr;
};

// ---- Free functions ----

/// The text of a BSTR handed over to the caller, which is freed.
WString TakeBstr(BSTR owned);

/// The interface id of a type: of a coclass its default interface's; IID_IDispatch when unknown.
GUID TypeInfoInterfaceIid(ITypeInfo* typeInfo, int depth = 0);
GUID TypeLibGuid(ITypeLib* library);
/// The type info that describes an alias's members: itself for a non-alias, null for an alias of a basic type.
ComPtr<ITypeInfo> ResolveAliasTypeInfo(ITypeInfo* typeInfo, VARTYPE* basic = nullptr, int depth = 0);
/// Joins two parts of a dotted name.
WString JoinQualifiedName(const wchar_t* prefix, const wchar_t* suffix);
/// What the object browser pastes for a member: its argument list or its assignment.
WString MemberPrototypeText(const wchar_t* label, const WString* parameters, int parameterCount,
                            const wchar_t* valueText, bool statement);
/// Appends one member line to a declaration's member list.
void AppendMemberDescLine(WStringBuilder& memberList, int line, const wchar_t* prototype);
void AppendEventDescLine(WStringBuilder& eventList, const wchar_t* declaration);
/// The end of a member name in a prototype: its first blank, '(', '=' or CR.
int MemberNameLength(const wchar_t* prototype);
/// Whether the parenthesised group that opens at `open` holds a generic type's arguments: "(Of ...)".
bool IsGenericGroup(const WString& text, int open);
/// The end of the type name that starts at `start`: its first blank or '=', a "(Of ...)" group included.
int TypeNameEnd(const WString& text, int start);

} // namespace kvb::ide

/// Qualifies a type name inside a prototype with its browse library's name; the context is the editor frame.
extern "C" void __stdcall AdjustTypeName(ITypeLib* library, BSTR* name, void* frame);
