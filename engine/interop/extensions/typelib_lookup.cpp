// Finding the type library that a reference names.
#include "automation/types.h"
#include "base/handles.h"
#include "base/type_descriptions.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/thread_info.h"
#include "engine/interop/extensions/references.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/interfaces.h>

namespace kvb {

namespace {

constexpr int kHexadecimal = 16;

struct LibraryVersion {
    WORD major = 0;
    WORD minor = 0;
    LCID locale = 0;
};

RegistryKey OpenKeyForReading(HKEY parent, WideText path)
{
    HKEY key = nullptr;
    return RegistryKey(RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr);
}

std::vector<OwnedWString> SubkeyNames(const RegistryKey& key)
{
    std::vector<OwnedWString> names;
    wchar_t name[MAX_PATH];
    while (key && RegEnumKeyW(key.Get(), names.size(), name, MAX_PATH) == ERROR_SUCCESS) names.emplace_back(name);
    return names;
}

/// The default value of a subkey; empty when there is none.
OwnedWString DefaultValueOf(const RegistryKey& key, WideText subkey)
{
    wchar_t value[0x1000];
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(key.Get(), subkey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
    return status == ERROR_SUCCESS ? value : L"";
}

/// A library inside a program is named by the file, a backslash and the number of the resource.
bool LibraryFileExists(std::wstring_view path)
{
    const size_t last = path.find_last_not_of(L"0123456789");
    if (last != path.npos && path[last] == L'\\') path = path.substr(0, last);
    return GetFileAttributesW(OwnedWString(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

/// The system's loader of type libraries copies the full path into a buffer of MAX_PATH characters unchecked, and a
/// longer one takes the process down with it; such a path names no library.
bool FitsLibraryLoader(WideText path)
{
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), std::size(full), full, nullptr);
    return length > 0 && length < std::size(full);
}

ComPtr<ITypeLib> LoadLibraryFile(WideText path)
{
    ITypeLib* library = nullptr;
    return !path.empty() && FitsLibraryLoader(path) && SUCCEEDED(LoadTypeLib(path.c_str(), &library)) ? Adopt(library)
                                                                                                      : nullptr;
}

/// The registered files of one library, ranked by how well they fit the version that is wanted.
class LibraryCandidates {
public:
    explicit LibraryCandidates(const LibraryVersion& wanted) : wanted_(wanted) {}

    void Collect(const RegistryKey& libraryKey, WideText platform)
    {
        for (const OwnedWString& versionName : SubkeyNames(libraryKey)) {
            LibraryVersion version;
            const wchar_t* cursor = versionName.c_str();
            version.major = ParseUnsignedWord(cursor, 0, kHexadecimal);
            if (*cursor != L'.') continue;
            version.minor = ParseUnsignedWord(cursor, L'.', kHexadecimal);
            if (*cursor) continue;

            const RegistryKey versionKey = OpenKeyForReading(libraryKey.Get(), versionName);
            for (const OwnedWString& localeName : SubkeyNames(versionKey)) {
                cursor = localeName.c_str();
                version.locale = ParseUnsignedWord(cursor, 0, kHexadecimal);
                if (*cursor) continue;
                OwnedWString path = DefaultValueOf(versionKey, Concat(localeName, L'\\', platform));
                if (LibraryFileExists(path)) File(version, std::move(path));
            }
        }
    }

    ComPtr<ITypeLib> LoadBest() const
    {
        if (!exact_.empty()) return LoadLibraryFile(exact_);
        for (const Paths& paths : byLocale_) {
            if (auto library = LoadLibraryFile(paths.sameMajor)) return library;
            if (auto library = LoadLibraryFile(paths.otherMajor)) return library;
        }
        return nullptr;
    }

private:
    struct Paths {
        OwnedWString sameMajor;
        OwnedWString otherMajor;
    };

    void File(const LibraryVersion& version, OwnedWString path)
    {
        if (version.major == wanted_.major && version.minor == wanted_.minor && version.locale == wanted_.locale) {
            exact_ = std::move(path);
            return;
        }
        const LCID locales[] = {wanted_.locale, LANGIDFROMLCID(wanted_.locale), LANG_NEUTRAL};
        for (size_t rank = 0; rank < std::size(locales); ++rank) {
            if (version.locale != locales[rank]) continue;
            Paths& paths = byLocale_[rank];
            (version.major == wanted_.major ? paths.sameMajor : paths.otherMajor) = std::move(path);
            return;
        }
    }

    LibraryVersion wanted_;
    OwnedWString exact_;
    /// The locale itself, its language, and the neutral one.
    Paths byLocale_[3];
};

ComPtr<ITypeLib> SearchRegistry(const GUID& id, const LibraryVersion& wanted)
{
    const std::pair<HKEY, const wchar_t*> hives[] = {{HKEY_CURRENT_USER, L"Software\\Classes\\TypeLib\\"},
                                                     {HKEY_LOCAL_MACHINE, L"Software\\Classes\\TypeLib\\"},
                                                     {HKEY_CLASSES_ROOT, L"TypeLib\\"}};
    for (const wchar_t* platform : {L"win32", L"win64"}) {
        for (const auto& [root, prefix] : hives) {
            LibraryCandidates candidates(wanted);
            candidates.Collect(OpenKeyForReading(root, prefix + GuidToText(id)), platform);
            if (auto library = candidates.LoadBest()) return library;
        }
    }
    return nullptr;
}

/// Zero unless the separator stands at the cursor.
WORD ReadVersionField(const wchar_t*& cursor, wchar_t separator)
{
    return *cursor == separator ? ParseUnsignedWord(cursor, separator, kHexadecimal) : 0;
}

/// `fields` is "#path#description#name".
std::wstring_view NameField(std::wstring_view fields)
{
    constexpr int kSeparatorsBeforeName = 3;
    for (int skipped = 0; skipped < kSeparatorsBeforeName; ++skipped) {
        const size_t separator = fields.find(L'#');
        if (separator == fields.npos) return {};
        fields.remove_prefix(separator + 1);
    }
    return FirstWord(fields);
}

} // namespace

ComPtr<ITypeLib> LoadTypeLibFromRegistry(const GUID& library, WORD major, WORD minor, LCID locale)
{
    if (library == LIBID_KorvaneBasicCodeUnitLib) return ComPtr(GetThreadInfo().EngineTypeLib());

    ITypeLib* found = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(library, major, minor, locale, &found))) {
        ComPtr<ITypeLib> registered = Adopt(found);
        const LibAttr attributes(found);
        if (attributes && attributes->syskind == SYS_WIN32) return registered;
    }
    return SearchRegistry(library, {major, minor, locale});
}

ReferencedLibrary LoadTypeLibFromText(IDispatch* object, WideText text)
{
    constexpr std::wstring_view kFileForm = L"{}";
    if (text.starts_with(kFileForm)) {
        // What follows a ')' describes the library.
        const std::wstring_view rest = std::wstring_view(text).substr(kFileForm.size());
        const OwnedWString path(rest.substr(0, rest.find(L')')));
        if (path.empty() || path.front() == L'@') return {GetObjectTypeLib(object), {}};
        return {LoadLibraryFile(path), {}};
    }

    const size_t close = text.find(L'}');
    const auto id = close == text.npos ? std::nullopt : IidFromText(OwnedWString(text.substr(0, close + 1)));
    if (!id) return {};

    const wchar_t* cursor = text.c_str() + close + 1;
    if (*cursor == L'@') ++cursor;
    const WORD major = ReadVersionField(cursor, L'#');
    const WORD minor = ReadVersionField(cursor, L'.');
    const LCID locale = ReadVersionField(cursor, L'#');
    if (*cursor && *cursor != L'#') return {};
    return {LoadTypeLibFromRegistry(*id, major, minor, locale), OwnedWString(NameField(cursor))};
}

} // namespace kvb
