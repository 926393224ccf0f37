// The language of a thread's texts, and the satellite libraries that translate them.
#include "automation/digits.h"
#include "automation/strings.h"
#include "automation/thread_record.h"
#include "base/boundary.h"
#include "base/flags.h"
#include "resources/string_ids.h"

#include <algorithm>

namespace kvb {
namespace {

// Settles the language of a thread's texts and finds the satellite library that translates them.
// CurrentLanguage gives the language, ResourceModule keeps the matching satellite in the thread
// record and loads it again when the language changes, and AdjustPath finds its file by working
// the language into a file name. While the lock count is above zero the language is frozen.
// Translated strings need OA_NlsLock first, because LoadLocalizedString looks at the satellite
// only under a lock and otherwise reads this module's own texts.
LANGID CurrentLanguage(const OaThreadRecord& thread)
{
    if (thread.nlsLockCount != 0 || !thread.followsThreadLanguage) return thread.language;
    // The export is looked up once per process; where kernel32 lacks it, the language of the
    // thread's locale is used.
    static const auto uiLanguage = FindExport<LANGID(WINAPI*)()>(GetModuleHandleW(L"kernel32"), "GetThreadUILanguage");
    return uiLanguage ? uiLanguage() : LANGIDFROMLCID(GetThreadLocale());
}

std::wstring LanguageAbbreviation(LANGID language)
{
    // If the locale is unknown the name stays empty, and AdjustPath skips empty parts.
    wchar_t name[8] = L"";
    GetLocaleInfoW(language, LOCALE_SABBREVLANGNAME, name, std::size(name));
    return name;
}

/// Replaces `path` by the full form of `candidate` when that fits and can be read.
bool AcceptPath(wchar_t* path, const std::wstring& candidate)
{
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(candidate.c_str(), MAX_PATH, full, nullptr);
    // Zero is a failure, and MAX_PATH or more means that the buffer was too small and holds no
    // usable path.
    if (length == 0 || length >= MAX_PATH) return false;
    // Opening the file proves that it exists and can be read. `path` is written only after that,
    // so it is unchanged when no candidate is accepted.
    const KernelHandle file(ValidOrNull(
        CreateFileW(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)));
    if (file) OA_StrCpy(path, full);
    return static_cast<bool>(file);
}

bool AdjustPath(wchar_t* path, wchar_t separator)
{
    constexpr size_t kStemLength = 4;
    const std::wstring original = path;
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
    // the name.
    const size_t nameStart = original.find_last_of(L"\\/:") + 1;
    const std::wstring name = original.substr(nameStart);
    const std::wstring stem = original.substr(0, nameStart + std::min({name.find(L'.'), name.size(), kStemLength}));
    const std::wstring extension = name.substr(std::min(name.rfind(L'.'), name.size()));

    const LANGID language = OA_NlsGetLangID();
    // From the most to the least specific; the first readable file wins. For Swiss German, 0x0807,
    // the parts are DES, DEU, 007 and 000. Spanish without a sublanguage also tries the
    // abbreviation of SUBLANG_SPANISH.
    const std::wstring languageParts[] = {
        LanguageAbbreviation(language),
        language == LANG_SPANISH ? LanguageAbbreviation(MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH)) : L"",
        LanguageAbbreviation(PRIMARYLANGID(language)),
        HexDigits(PRIMARYLANGID(language), 3),
        L"000",
    };
    return std::ranges::any_of(languageParts, [&](const std::wstring& part) {
        return !part.empty() && AcceptPath(path, stem + separator + part + extension);
    });
}

/// Which texts a string table translates: "build#revision".
struct ResourceStamp {
    explicit ResourceStamp(HMODULE module)
    {
        LoadStringW(module, ToNumber(StringId::SatelliteRevision), build, std::size(build));
        if (wchar_t* mark = wcschr(build, L'#')) {
            *mark = 0;
            // "1234#05" splits into build "1234" and revision "05". The pointer leads into this
            // object's own array, so a stamp must not be copied.
            revision = mark + 1;
        }
    }

    wchar_t build[10] = L"";
    const wchar_t* revision = L"00";
};

LibraryHandle LoadSatelliteDll()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !OA_NlsAdjustPathNameW(path, TRUE)) return {};
    LibraryHandle satellite(LoadLibraryW(path));
    if (!satellite) return {};
    const ResourceStamp ours(ThisModule()), theirs(satellite.Get());
    // The build has to be the same and the revision no older: beside our "1234#05", "1234#06" is
    // accepted and "1234#04" refused.
    if (lstrcmpW(theirs.build, ours.build) != 0 || lstrcmpW(theirs.revision, ours.revision) < 0) return {};
    return satellite;
}

HINSTANCE ResourceModule(OaThreadRecord& thread)
{
    const LANGID language = CurrentLanguage(thread);
    // A failed load counts as known too, so a missing satellite is not searched for again until
    // the language changes.
    if (!thread.resourcesAreKnown || language != thread.language) {
        thread.language = language;
        thread.satellite = LoadSatelliteDll();
        thread.resourcesAreKnown = true;
    }
    return thread.satellite ? thread.satellite.Get() : ThisModule();
}

template <class Char>
bool LoadLocalizedString(int(WINAPI* load)(HINSTANCE, UINT, Char*, int), UINT id, Char* buffer, int size)
{
    if (!buffer || size <= 0) return false;
    const OaThreadRecord& thread = OaThreadRecord::Current();
    const bool isTranslated = thread.nlsLockCount != 0 && thread.satellite;
    // A string that the satellite lacks is taken from this module.
    return (isTranslated && load(thread.satellite.Get(), id, buffer, size)) || load(ThisModule(), id, buffer, size);
}

} // namespace

KVB_API(LANGID) OA_NlsGetLangID() { return CurrentLanguage(OaThreadRecord::Current()); }

KVB_API(LCID) OA_NlsGetOleLCID() { return OA_NlsGetLangID(); }

KVB_API(BOOL) OA_NlsSetLangID(LANGID language)
{
    OaThreadRecord& thread = OaThreadRecord::Current();
    if (thread.nlsLockCount != 0) return FALSE;
    thread.SetLanguage(language);
    return TRUE;
}

KVB_API(void) OA_NlsLock(BOOL lock)
{
    OaThreadRecord& thread = OaThreadRecord::Current();
    if (lock) {
        // The satellite must be settled before the count rises, since from then on CurrentLanguage
        // just repeats the stored language.
        ResourceModule(thread);
        ++thread.nlsLockCount;
    } else if (thread.nlsLockCount != 0 && --thread.nlsLockCount == 0 && thread.languageIsDefault) {
        thread.SetLanguage(OaThreadRecord::kNoLanguage);
    }
}

KVB_API(HINSTANCE) OA_NlsGetInstance() { return ResourceModule(OaThreadRecord::Current()); }

KVB_API(BOOL) OA_NlsLoadStringA(UINT id, LPSTR buffer, int size)
{
    return LoadLocalizedString(LoadStringA, id, buffer, size);
}

KVB_API(BOOL) OA_NlsLoadStringW(UINT id, LPWSTR buffer, int size)
{
    return LoadLocalizedString(LoadStringW, id, buffer, size);
}

KVB_API(BYTE) OA_NlsGetCharSet()
{
    wchar_t digits[8];
    const bool isKnown = GetLocaleInfoW(OA_NlsGetLangID(), LOCALE_IDEFAULTANSICODEPAGE, digits, std::size(digits));
    const UINT codePage = isKnown ? _wtoi(digits) : OA_NlsGetThreadACP();
    CHARSETINFO info;
    // With TCI_SRCCODEPAGE the first argument is the code page number itself, passed as a pointer.
    return TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE) ? info.ciCharset
                                                                                            : DEFAULT_CHARSET;
}

KVB_API(UINT) OA_NlsGetThreadACP() { return CP_THREAD_ACP; }

KVB_API(LCID) OA_NlsGetThreadLocale()
{
    // Under these two names the user's own settings apply.
    const LCID locale = GetThreadLocale();
    // When user and system default are the same locale, the user's name for it wins.
    if (locale == GetUserDefaultLCID()) return LOCALE_USER_DEFAULT;
    return locale == GetSystemDefaultLCID() ? LOCALE_SYSTEM_DEFAULT : locale;
}

KVB_API(BOOL) OA_NlsSetThreadLocale(LCID locale) { return SetThreadLocale(locale); }

KVB_API(BOOL) OA_NlsAdjustPathNameW(LPWSTR path, BOOL satellite)
{
    return path && Boundary(false, [&] { return AdjustPath(path, satellite ? L'@' : L'_'); });
}

KVB_API(BOOL) OA_NlsAdjustPathNameA(LPSTR path, BOOL satellite)
{
    const Bstr given = ToWideOrNull(path);
    wchar_t wide[MAX_PATH];
    if (!given || given.Length() >= MAX_PATH || !OA_NlsAdjustPathNameW(OA_StrCpy(wide, given.Text()), satellite))
        return FALSE;
    const Bstr adjusted = ToAnsi(wide);
    // Checked again in bytes, because a character can take more than one in the ANSI code page.
    // The caller's buffer must hold MAX_PATH bytes.
    if (!adjusted || adjusted.Bytes().size() >= MAX_PATH) return FALSE;
    strcpy(path, adjusted.Bytes().data());
    return TRUE;
}

} // namespace kvb
