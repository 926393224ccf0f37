// The lists of the references dialog, without the dialog: placing module lines on candidates, the order, the block.
#include "ide/dialogs/references/reference_list.h"

#include "base/bstr.h"
#include "base/com_ptr.h"
#include "ide/dialogs/browse_model/browse_model.h"

#include <algorithm>
#include <cwchar>

namespace kvb::ide {

// ---- Lines ----

bool IsTypeLibLine(const wchar_t* line) { return StartsWithNoCase(line, kTypeLibLinePrefix); }

// A line without the reference prefix belongs to neither list, whatever the flags say. With the
// type libraries listed and the assemblies not, a type-library line is taken and an assembly line
// is left to the module.
bool IsLineTaken(const wchar_t* line, bool typeLibsListed, bool assembliesListed)
{
    if (!StartsWithNoCase(line, kReferencePrefix)) return false;
    return IsTypeLibLine(line) ? typeLibsListed : assembliesListed;
}

bool ReferenceList::Takes(const wchar_t* line) const { return IsTypeLibLine(line) != net_; }

// ---- Entries ----

int ReferenceList::AddCandidate(std::unique_ptr<Reference> reference, bool sorted)
{
    if (!reference) return -1;
    auto at = entries_.begin();
    if (sorted && finished_) {
        // A finished list is no longer sorted: its top belongs to the fixed entries and the module's lines.
        at = entries_.end();
    } else if (sorted) {
        const WString text = reference->GetDisplayText(env_);
        // The search works only while the entries are in this same order, which ends when Finish
        // moves lines to the top. A text equal to existing ones goes after them, so equal texts
        // stay in the order they came.
        at = std::upper_bound(entries_.begin(), entries_.end(), text, [&](const WString& key, const auto& entry) {
            return lstrcmpiW(key.Text(), entry->GetDisplayText(env_).Text()) < 0;
        });
    } else {
        at = std::find_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry->fixed; });
    }
    const auto index = at - entries_.begin(); // before the insertion, which may move the entries
    entries_.insert(at, std::move(reference));
    return static_cast<int>(index);
}

// The line is first parsed into a reference of its own. That reference then serves to find a
// candidate and is dropped, or it becomes the entry itself when no candidate fits.
int ReferenceList::AddLine(const wchar_t* line, const wchar_t* name, bool fixed)
{
    if (!Takes(line)) return -1;
    std::unique_ptr<Reference> added;
    if (net_) {
        auto assembly = std::make_unique<NetReference>();
        assembly->InitFromText(line, fixed);
        assembly->fixed = fixed;
        added = std::move(assembly);
    } else {
        auto library = std::make_unique<ComReference>();
        library->InitFromText(line, name, fixed);
        added = std::move(library);
    }

    // An entry of the very version the line names wins over any other, even a better one. Only
    // when this pass finds none does the next one accept another version.
    int chosen = -1;
    for (int i = 0; i < Count() && chosen < 0; ++i)
        if (At(i)->Matches(env_, *added) && At(i)->IsSameVersion(env_, *added)) chosen = i;
    const bool sameVersion = chosen >= 0;
    // The first acceptable entry starts the contest and the inner loop compares the entries below
    // it with the best so far. The outer loop then ends, because chosen is set. On a tie the upper
    // entry stays, since a later one must be better to replace it.
    for (int i = 0; i < Count() && chosen < 0; ++i) {
        if (!At(i)->Matches(env_, *added) || !At(i)->IsAcceptableFor(env_, *added)) continue;
        int best = i;
        for (int j = i + 1; j < Count(); ++j)
            if (At(j)->Matches(env_, *added) && At(j)->IsAcceptableFor(env_, *added) &&
                At(j)->IsBetterThan(env_, *At(best)))
                best = j;
        chosen = best;
    }

    if (chosen < 0) {
        // Nothing listed fits, so the line is kept as an entry of its own and the module does not
        // lose it when the block is written back. The named mark is left to the module's own
        // lines; a fixed line passed here does not set it.
        added->checked = true;
        added->named = !fixed;
        entries_.insert(entries_.begin(), std::move(added));
        return 0;
    }
    Reference& entry = *At(chosen);
    // The host's libraries include the ones the module's own lines gave to the code unit: those stay the module's.
    if (fixed && entry.named) return chosen;
    // An entry that is already checked has its name from an earlier line, and a second line for
    // the same library must not replace it.
    if (!entry.checked) {
        entry.CopyName(*added);
        if (sameVersion && !fixed) entry.KeepLineOf(*added);
    }
    entry.checked = true;
    if (fixed)
        entry.fixed = true;
    else
        entry.named = true;
    // The reference leaves its old place before it goes in at the top, so the entries above it
    // move down by one and those below keep their index. Moving the owning pointer does not move
    // the object.
    std::unique_ptr<Reference> moved = Take(chosen);
    entries_.insert(entries_.begin(), std::move(moved));
    return 0;
}

// Each line goes to the top, so module lines A, B become B, A in the list; AppendBlock reads from
// the bottom and writes A, B again. The fixed lines are added after the module's, which puts them
// above. The whole text may be passed to either list, because AddLine refuses the lines of the
// other kind.
void ReferenceList::Finish(const wchar_t* moduleLines, const std::vector<FixedReferenceLine>& fixedLines)
{
    for (const wchar_t* p = moduleLines ? moduleLines : L""; *p;) {
        const wchar_t* end = p;
        while (*end && *end != L'\r' && *end != L'\n') ++end;
        const WString line(p, static_cast<int>(end - p));
        if (!line.IsEmpty()) AddLine(line.Text(), nullptr, false);
        p = end;
        // A carriage return and line feed together count as one line end, and either of them alone
        // counts too.
        if (*p == L'\r') ++p;
        if (*p == L'\n') ++p;
    }
    for (const FixedReferenceLine& fixed : fixedLines) AddLine(fixed.line.Text(), fixed.name.Text(), true);
    Tidy();
    finished_ = true;
}

void ReferenceList::Tidy()
{
    // The fixed entries must form one unbroken run at the top, because FirstFreeIndex counts it
    // from above and AppendBlock stops at it from below. With entries 0 and 2 fixed, entry 1
    // becomes fixed as well. Without a fixed entry lowestFixed is -1 and nothing changes.
    int lowestFixed = Count() - 1;
    while (lowestFixed >= 0 && !At(lowestFixed)->fixed) --lowestFixed;
    for (int i = 0; i < lowestFixed; ++i) At(i)->fixed = true;

    // The walk goes from the end so that erasing an entry does not shift the ones still to be
    // visited. An entry without a name gets one chance to be resolved and is dropped if that
    // fails.
    for (int i = Count() - 1; i >= 0; --i) {
        Reference& entry = *At(i);
        if (!entry.GetName().IsEmpty()) continue;
        entry.Resolve(env_);
        if (!entry.resolved) entries_.erase(entries_.begin() + i);
    }
}

int ReferenceList::FirstFreeIndex() const
{
    int index = 0;
    while (index < Count() && At(index)->fixed) ++index;
    return index < Count() ? index : Count() - 1;
}

void ReferenceList::Swap(int index)
{
    // Indexes without a lower neighbour are ignored. Whether the two entries may change places is
    // not checked here; the caller has to refuse fixed ones.
    if (index < 0 || index + 1 >= Count()) return;
    std::swap(entries_[index], entries_[index + 1]);
}

std::unique_ptr<Reference> ReferenceList::Take(int index)
{
    std::unique_ptr<Reference> taken = std::move(entries_[index]);
    entries_.erase(entries_.begin() + index);
    return taken;
}

void ReferenceList::AppendBlock(WString& block) const
{
    // Stopping at the first fixed entry leaves out the whole fixed run, since Tidy has left no
    // free entry above it.
    for (int i = Count() - 1; i >= 0 && !At(i)->fixed; --i)
        if (At(i)->checked) block.Append(At(i)->GetLine());
}

// ---- Registered type libraries ----

namespace {

/// The default value of a key below `parent`; empty when it cannot be read.
WString DefaultValue(HKEY parent, const wchar_t* subKey, DWORD limitBytes, bool* readable = nullptr)
{
    // The flag tells a value that exists but is empty from one that is missing or of another type;
    // both give an empty string.
    if (readable) *readable = false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::vector<wchar_t> buffer(limitBytes / sizeof(wchar_t) + 1, 0);
    DWORD size = limitBytes, type = 0;
    const LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    if (readable) *readable = true;
    // Registry strings need not be stored with a terminator, so one is set here. A limit of 8192
    // bytes gives 4097 characters, and a value that fills the limit is ended at index 4096, the
    // spare one.
    buffer[std::min<size_t>(size / sizeof(wchar_t), buffer.size() - 1)] = 0;
    return WString(buffer.data());
}

/// A registered path names its file once a trailing resource number and the backslash before it are taken away.
bool RegisteredFileExists(const WString& path)
{
    WString file(path);
    int end = file.Length();
    while (end > 0 && file.CharAt(end - 1) >= L'0' && file.CharAt(end - 1) <= L'9') --end;
    // For C:\x\a.dll\2 the digit goes first, then the backslash, and C:\x\a.dll is looked up. A
    // path that does not end in a digit is looked up as it stands.
    if (end < file.Length()) {
        file.Truncate(end);
        if (end > 0 && file.LastChar() == L'\\') file.DropLastChar();
    }
    return !file.IsEmpty() && GetFileAttributesW(file.Text()) != INVALID_FILE_ATTRIBUTES;
}

template <typename Visit>
void EnumSubKeys(HKEY key, DWORD nameLimit, Visit visit)
{
    std::vector<wchar_t> name(nameLimit + 1);
    for (DWORD index = 0;; ++index) {
        // The call overwrites the length with that of the name it found, so the full size must be
        // given again for each key.
        DWORD length = nameLimit + 1;
        const LONG status = RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) continue;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        // The name and the key are valid only during the visit: the buffer is reused for the next
        // key and the handle is closed right after.
        visit(name.data(), sub);
        RegCloseKey(sub);
    }
}

} // namespace

bool EnumRegisteredTypeLibs(std::vector<std::unique_ptr<Reference>>& found)
{
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Typelib", 0, KEY_READ, &root) != ERROR_SUCCESS) return false;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EnumSubKeys(root, 128, [&](const wchar_t* guid, HKEY guidKey) {
        EnumSubKeys(guidKey, 32, [&](const wchar_t* version, HKEY versionKey) {
            bool readable = false;
            const WString description = DefaultValue(versionKey, nullptr, 8192, &readable);
            if (!readable) return;
            const WString versionText(version);
            // Version keys are written in hexadecimal: 1.a gives major 1 and minor 10. A key
            // without a dot gets -1 for both.
            const int dot = versionText.FindChar(L'.');
            const int major = dot < 0 ? -1 : ReadLenientHex(version, dot);
            const int minor = dot < 0 ? -1 : ReadLenientHex(version + dot + 1);
            EnumSubKeys(versionKey, 32, [&](const wchar_t* lcid, HKEY lcidKey) {
                WString path = DefaultValue(lcidKey, L"win32", 8192);
                if (path.IsEmpty()) path = DefaultValue(lcidKey, L"win64", 8192);
                // This also drops the keys beside the locales, such as FLAGS and HELPDIR, which
                // have no platform key below them.
                if (path.IsEmpty() || !RegisteredFileExists(path)) return;
                found.push_back(std::make_unique<ComReference>(description.Text(), guid, version, lcid, path.Text(),
                                                               L"", major, minor, false));
            });
        });
    });
    RegCloseKey(root);
    SetCursor(previous);
    return true;
}

// ---- The global assembly cache ----

void EnumGacAssemblies(IDispatch* bridge, std::vector<std::unique_ptr<Reference>>& found)
{
    if (!bridge) return;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const WString names = BridgeText(bridge, L"GAC", L"");
    for (int start = 0; start < names.Length();) {
        int end = names.Find(L"\r\n", start);
        // The last name may come without a line end. Then start moves past the length and the loop
        // ends.
        if (end < 0) end = names.Length();
        const WString line = names.Mid(start, end - start);
        start = end + 2;
        if (line.IsEmpty()) continue;
        auto assembly = std::make_unique<NetReference>();
        assembly->InitFromText(line.Text(), false);
        if (!assembly->bad) found.push_back(std::move(assembly));
    }
    SetCursor(previous);
}

// ---- Libraries the editor knows ----

WString WriteComReferenceLine(ITypeLib* library)
{
    if (!library) return {};
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes)) || !attributes) return {};
    wchar_t guid[40] = {};
    StringFromGUID2(attributes->guid, guid, 40);
    wchar_t numbers[64];
    // Version 2.10 with locale 0 gives #2.a#0#, the hexadecimal form that the registry keys use
    // too.
    swprintf(numbers, 64, L"#%x.%x#%lx#", attributes->wMajorVerNum, attributes->wMinorVerNum,
             static_cast<unsigned long>(attributes->lcid));
    library->ReleaseTLibAttr(attributes);
    WString line;
    line.InitConcat3(kReferencePrefix, guid, numbers);
    return line;
}

void AddLibrariesAsReferences(const BrowseContext* context, std::vector<FixedReferenceLine>& lines)
{
    if (!context || !context->firstLibrary) return;
    // Walking backwards suits AddLine, which puts each line on top: the second library, added
    // last, ends up above the later ones. The first library itself is left out.
    for (const BrowseLibrary* library = context->lastLibrary; library && library != context->firstLibrary;
         library = library->prevLibrary) {
        if (library->name.IsEmpty() || !library->typeLib) continue;
        WString line = WriteComReferenceLine(library->typeLib.Get());
        if (!line.IsEmpty()) lines.push_back({std::move(line), library->name});
    }
}

// ---- A picked file ----

std::unique_ptr<Reference> ReadTypeLibFile(const wchar_t* file, HRESULT& failure)
{
    // S_FALSE stays in place if the file cannot be loaded as a type library, so the caller can
    // tell this from a failed registration or reading.
    failure = S_FALSE;
    ITypeLib* loaded = nullptr;
    if (FAILED(LoadTypeLib(file, &loaded)) || !loaded) return nullptr;
    ComPtr<ITypeLib> library = ComPtr<ITypeLib>::Adopt(loaded);
    failure = RegisterTypeLib(library.Get(), const_cast<wchar_t*>(file), nullptr);
    if (FAILED(failure)) return nullptr;
    BSTR name = nullptr;
    failure = library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    // The string is adopted before the result is tested, so it is freed on each way out.
    Bstr libraryName = Bstr::Adopt(name);
    if (FAILED(failure)) return nullptr;
    TLIBATTR* attributes = nullptr;
    failure = library->GetLibAttr(&attributes);
    if (FAILED(failure) || !attributes) return nullptr;
    wchar_t guid[40] = {}, version[24], lcid[16];
    StringFromGUID2(attributes->guid, guid, 40);
    swprintf(version, 24, L"%x.%x", attributes->wMajorVerNum, attributes->wMinorVerNum);
    swprintf(lcid, 16, L"%lx", static_cast<unsigned long>(attributes->lcid));
    const int major = attributes->wMajorVerNum, minor = attributes->wMinorVerNum;
    library->ReleaseTLibAttr(attributes);
    failure = S_OK;
    return std::make_unique<ComReference>(libraryName.Text(), guid, version, lcid, file, L"", major, minor, true);
}

std::unique_ptr<Reference> ReadAssemblyFile(IDispatch* bridge, const wchar_t* file)
{
    const WString displayName = BridgeText(bridge, L"GetAssemblyName", file);
    if (displayName.IsEmpty()) return nullptr;
    auto assembly = std::make_unique<NetReference>(displayName.Text(), file, true);
    if (assembly->bad) return nullptr;
    return assembly;
}

} // namespace kvb::ide
