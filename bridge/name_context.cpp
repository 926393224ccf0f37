// Name contexts: the imports through which type names are found.
#include "bridge/com_classes.h"

#include <algorithm>
#include <vector>

namespace kvb::standin {

namespace {

// Finds types by the names that source code uses for them, and lists their members as text.
// Contexts form a chain through their parents, each with its own imports; ResolveTypeName tries
// full names, keywords and the System namespace before it walks that chain from the inside out.
// NetNames resolves a type through the same function and hands it to MemberLines. The private
// interface identifier here lets a context recognise another of its own class behind a COM
// pointer.
constexpr IID kOwnContext = {0x7C1A94D2, 0x0B6F, 0x4E35, {0x8A, 0x10, 0x4F, 0xD9, 0x62, 0x7B, 0xE3, 0x58}};

// The flags of `NetNames`.
constexpr LONG kNamesMode = 0xFF;
constexpr LONG kNamesOfMembers = 3;
constexpr LONG kNamesOfAssemblies = 7;
// Lies above the mode byte and is combined with it: 0x203 asks for mode 3, members, limited to
// events.
constexpr LONG kNamesOfEventsOnly = 0x200;

const Type* FindTypeNamed(std::wstring_view fullName)
{
    for (const Type& type : AllTypes()) {
        if (SameName(type.fullName, fullName)) return &type;
    }
    return nullptr;
}

bool IsNamespace(std::wstring_view name)
{
    return std::ranges::any_of(AllTypes(), [&](const Type& type) {
        // The dot is part of the comparison, so "System.I" isn't taken for a namespace because of
        // a type in "System.IO". A type name shorter than that simply differs.
        return SameName(type.fullName.substr(0, name.size() + 1), std::wstring(name) + L'.');
    });
}

wchar_t KindLetter(MemberKind kind)
{
    return kind == MemberKind::Event                                        ? L'E'
           : kind == MemberKind::Method || kind == MemberKind::SharedMethod ? L'M'
                                                                            : L'P';
}

std::wstring MemberLines(const Type* type, bool eventsOnly)
{
    std::wstring lines;
    // Members of the type itself come before those of its bases. A null type, from a name that
    // wasn't resolved, gives an empty text.
    for (; type; type = type->Base()) {
        if (!type->members) continue;
        for (const Member& member : type->members()) {
            // Members without a name can't be written by name, so they aren't listed.
            if (member.name.empty() || (eventsOnly && member.kind != MemberKind::Event)) continue;
            lines += member.name;
            // An event list carries the parameters after the name; the full list has a blank and
            // the kind letter, as in "Message P".
            lines += eventsOnly ? std::wstring(member.parameters) : std::wstring{L' ', KindLetter(member.kind)};
            lines += L"\r\n";
        }
    }
    return lines;
}

class Assembly final : public DualObject<_NetMember> {
public:
    STDMETHODIMP get_Name(BSTR* out) override
    {
        return Reply(out, [] { return NewBstr(kAssemblyName); });
    }
};

class NameContext final : public DualObject<_NetContext> {
public:
    explicit NameContext(_NetContext* parent) : parent_(From(parent)) {}

    /// Null for a context that is not ours.
    static NameContext* From(_NetContext* context)
    {
        // The cast relies on no other class answering kOwnContext. The temporary reference ends
        // with this statement, so the result is valid only while the caller keeps `context` alive.
        return static_cast<NameContext*>(Query<_NetContext>(context, kOwnContext).Get());
    }
    const NameContext* Parent() const { return parent_.Get(); }
    const std::vector<std::wstring>& Imports() const { return imports_; }

    /// Every type is visible from the start, so there is nothing to remember.
    STDMETHODIMP AddAssembly(short, short, VARIANT assembly, VARIANT_BOOL* added) override
    {
        IDispatch* object = assembly.vt == VT_DISPATCH ? assembly.pdispVal : nullptr;
        // An object of a foreign kind is refused before `added` is written. A variant without an
        // object isn't an error and answers false.
        if (object && !Query<_NetMember>(object)) return E_INVALIDARG;
        return Reply(added, [&] { return ToVariantBool(object); });
    }

    STDMETHODIMP AddImport(BSTR prefix, VARIANT_BOOL* accepted) override
    {
        return Reply(accepted, [&] {
            // An import may name a namespace or a whole type. A name that is neither is refused
            // without an error. Adding an import twice stores it twice, which doesn't make names
            // ambiguous, since both lead to the same type.
            if (!IsNamespace(BstrView(prefix)) && !FindTypeNamed(BstrView(prefix))) return VARIANT_FALSE;
            imports_.emplace_back(BstrView(prefix));
            return VARIANT_TRUE;
        });
    }

    STDMETHODIMP Detach() override
    {
        // Drops the reference to the parent as well, so later lookups through this context find
        // neither its own imports nor inherited ones.
        parent_.Reset();
        imports_.clear();
        return S_OK;
    }

    STDMETHODIMP NetNames(LONG flags, BSTR prefix, BSTR, BSTR* out) override
    {
        return Reply(out, [&] {
            if ((flags & kNamesMode) == kNamesOfAssemblies) return NewBstr(std::wstring(kAssemblyName) + L"\r\n");
            if ((flags & kNamesMode) != kNamesOfMembers) return NewBstr(L"");
            // Anything from the first '|' on is cut off; without one, find gives npos and the
            // whole prefix is the type name.
            const std::wstring_view typeName = BstrView(prefix).substr(0, BstrView(prefix).find(L'|'));
            return NewBstr(MemberLines(ResolveTypeName(this, typeName).type, flags & kNamesOfEventsOnly));
        });
    }

private:
    IUnknown* FindInterface(REFIID iid) override
    {
        // Presents the private identifier as IUnknown, so DualObject needs no knowledge of it.
        // From depends on this answer.
        return DualObject::FindInterface(iid == kOwnContext ? IID_IUnknown : iid);
    }

    ComPtr<NameContext> parent_;
    std::vector<std::wstring> imports_;
};

} // namespace

ComPtr<IDispatch> CreateAssembly() { return MakeCom<Assembly>(); }
ComPtr<_NetContext> CreateNameContext(_NetContext* parent) { return MakeCom<NameContext>(parent); }

Resolution ResolveTypeName(_NetContext* context, std::wstring_view name)
{
    // A full name wins outright and a keyword comes next, so imports can't hide or confuse either.
    if (const Type* type = FindTypeNamed(name)) return {type};
    for (const Type& type : AllTypes()) {
        if (!type.mask.IsObject() && !type.keyword.empty() && SameName(type.keyword, name)) return {&type};
    }
    // The System match is a candidate, not yet the answer: an import that offers a different type
    // of the same name makes the name ambiguous.
    Resolution found{FindTypeNamed(L"System." + std::wstring(name))};
    for (const NameContext* scope = NameContext::From(context); scope; scope = scope->Parent()) {
        for (const std::wstring& import : scope->Imports()) {
            const Type* type = FindTypeNamed(import + L'.' + std::wstring(name));
            // Inner scopes don't hide outer ones. Two different types are ambiguous wherever their
            // imports stand in the chain, while the same type found twice is not.
            if (type && found.type && type != found.type) return {nullptr, true};
            if (type) found.type = type;
        }
    }
    return found;
}

} // namespace kvb::standin
