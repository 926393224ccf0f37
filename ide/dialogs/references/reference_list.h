// The references dialog's lists as data: the candidates the registry, the assembly cache or a picked file offer, the
// module's own lines placed on them, the host's libraries fixed at the top, the order the user gives them, and the
// block of '#Reference lines they write back. The dialog shows a list; this is what the list holds.
#pragma once

#include "ide/dialogs/references/reference.h"

#include <memory>
#include <vector>

namespace kvb::ide {

class BrowseContext;

/// A line that names a library the module always has, and the name the editor knows it by.
struct FixedReferenceLine {
    WString line;
    WString name;
};

/// One list of references, top to bottom. It owns its references.
class ReferenceList {
public:
    ReferenceList(ReferenceEnvironment& env, bool net) : env_(env), net_(net) {}
    ReferenceList(const ReferenceList&) = delete;
    ReferenceList& operator=(const ReferenceList&) = delete;

    bool IsNet() const { return net_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    Reference* At(int index) const { return entries_[index].get(); }
    ReferenceEnvironment& Environment() const { return env_; }

    /// Whether a module line belongs to this list: type-library lines to the COM list, every other line to the
    /// assembly list.
    bool Takes(const wchar_t* line) const;
    /// Adds a candidate in the order of display texts (sorted; at the end once the list is finished) or after the
    /// leading fixed entries. Answers its index.
    int AddCandidate(std::unique_ptr<Reference> reference, bool sorted);
    /// Places one module line: on the candidate it names, moved to the top, else as an entry of its own at the top.
    /// A fixed line (one of the host's) fixes its entry, unless the module's own lines chose that entry. Answers the
    /// entry's index, or -1 when the line is not for this list.
    int AddLine(const wchar_t* line, const wchar_t* name, bool fixed);
    /// After the candidates: the module's lines (the last ends up first), the fixed lines, then the tidying.
    void Finish(const wchar_t* moduleLines, const std::vector<FixedReferenceLine>& fixedLines);
    /// The first entry below the fixed ones (the last entry of a shorter list); -1 when the list is empty.
    int FirstFreeIndex() const;
    /// Swaps entries i and i + 1.
    void Swap(int index);
    /// Removes an entry and gives its reference back.
    std::unique_ptr<Reference> Take(int index);
    void Clear() { entries_.clear(); }
    /// Appends "'#Reference " lines for the checked entries from the bottom up to the first fixed one.
    void AppendBlock(WString& block) const;

private:
    void Tidy();

    ReferenceEnvironment& env_;
    bool net_;
    std::vector<std::unique_ptr<Reference>> entries_;
    bool finished_ = false;
};

/// Whether a module line is a type-library line ("'#Reference {").
bool IsTypeLibLine(const wchar_t* line);
/// Whether a list shown with these loaded flags takes the line; the lines that none takes are kept as they are.
bool IsLineTaken(const wchar_t* line, bool typeLibsListed, bool assembliesListed);

// ---- Candidates ----

/// Every registered type library whose file exists, one per locale. False when the registry's type-library key
/// cannot be opened.
bool EnumRegisteredTypeLibs(std::vector<std::unique_ptr<Reference>>& found);
/// Every assembly of the global cache that is built for this processor.
void EnumGacAssemblies(IDispatch* bridge, std::vector<std::unique_ptr<Reference>>& found);
/// A line for a loaded library: GUID, version and locale, without path and description.
WString WriteComReferenceLine(ITypeLib* library);
/// The named libraries of a browse context from the last to the second, as fixed lines.
void AddLibrariesAsReferences(const BrowseContext* context, std::vector<FixedReferenceLine>& lines);
/// The type library in a file, registered: checked, described by its name. Null when the file holds no type library
/// (`failure` S_FALSE) or a later step fails (`failure` its code).
std::unique_ptr<Reference> ReadTypeLibFile(const wchar_t* file, HRESULT& failure);
/// The assembly in a file; null when the bridge names none or it is built for another processor.
std::unique_ptr<Reference> ReadAssemblyFile(IDispatch* bridge, const wchar_t* file);

} // namespace kvb::ide
