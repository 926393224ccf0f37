// Which types of one type library an import is to take: the bookkeeping half of `TypeLibImport`.
#pragma once

#include "base/com_ptr.h"

#include <optional>
#include <vector>

namespace kvb {

enum class TypeMark {
    Unclassified,
    /// The default interface of a coclass, handled through that coclass.
    Redirected,
    /// Marks a coclass that was imported only for its default interface; it never becomes available.
    RequestedCoclass,
    UnexaminedCoclass,
    /// Imported once it is referenced, or when the import takes everything.
    Available,
    /// Referenced; its own members are still to be examined.
    Waiting,
    ToImport,
    KeptOut,
};

class TypeLibMarks {
public:
    explicit TypeLibMarks(ITypeLib* library) : library_(library), marks_(library->GetTypeInfoCount()) {}

    ITypeLib* Library() const { return library_.Get(); }
    UINT TypeCount() const { return marks_.size(); }
    std::optional<TYPEKIND> TypeKindAt(UINT index) const;
    /// Nothing for a type of another library.
    std::optional<UINT> IndexOfType(ITypeInfo* type) const;

    TypeMark MarkAt(UINT index) const { return marks_[index].mark; }
    void SetMark(UINT index, TypeMark mark) { marks_[index] = {mark}; }
    void Redirect(UINT index, UINT coclass) { marks_[index] = {TypeMark::Redirected, coclass}; }
    /// The index through which a type is handled.
    UINT FollowRedirect(UINT index) const
    {
        return MarkAt(index) == TypeMark::Redirected ? marks_[index].coclass : index;
    }

    /// An available type, or the coclass it is redirected to, starts waiting.
    void MarkReferenced(UINT index);
    void MarkForImport(UINT index) { SetMark(index, TypeMark::ToImport); }
    void MarkKeptOut(UINT index) { SetMark(index, TypeMark::KeptOut); }
    /// Whether a type has started waiting since the last call.
    bool TakeMarksChanged() { return std::exchange(marksChanged_, false); }

private:
    struct Entry {
        TypeMark mark = TypeMark::Unclassified;
        UINT coclass = 0;
    };

    ComPtr<ITypeLib> library_;
    std::vector<Entry> marks_;
    bool marksChanged_ = false;
};

} // namespace kvb
