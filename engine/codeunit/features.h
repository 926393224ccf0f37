// The named switches of a code unit, and their process-wide defaults.
#pragma once

#include "engine/core/dialect.h"

#include <optional>
#include <string_view>

namespace kvb {

class KV_CodeImp;

enum class Feature {
    BrowseModules,
    DlgValueIsListIndex,
    ExtensionCache,
    ExtensionCacheFill,
    HideInterfaces,
    ResolveGlobalsFirst,
    StoreAnsi,
    StoreUtf8,
    StoreUtf16,
    StoreUnicode, ///< Only a key of the INI files.
    StrLocalized,
    LegacyDialect,
    ComDialect,
    NetDialect,
    DefaultLegacyDialect,
    DefaultComDialect,
    DefaultNetDialect,
    IgnoreBadRefError,
    CrashOnError,
    ExtensionInConst,
    EarlyBindingAllowed,
    EarlyBindingOptimized,
    FixBoolean,
    ShortNetEnumNames,
    CoroutineSameThread,
    CrashDump,
    CrashOnValueStackUnderflow,
    DotNetCleanup,
    DotNetAutoCleanup,
};
constexpr int kFeatureCount = static_cast<int>(Feature::DotNetAutoCleanup) + 1;

enum class StoreEncoding { Ansi, Utf16, Utf8 };
enum class EarlyBinding { Allowed = -1, Off, Optimized };

/// The features that an INI file can set. An empty one has been set by nobody.
struct IniFeatures {
    std::optional<bool> browsemodules_;
    std::optional<bool> dlgvalueislistindex_;
    std::optional<bool> hideinterfaces_;
    std::optional<bool> resolveglobalsfirst_;
    std::optional<StoreEncoding> storeunicode_;
    std::optional<bool> strlocalized_;

    bool BrowseModules() const { return browsemodules_.value_or(true); }
    bool DlgValueIsListIndex() const { return dlgvalueislistindex_.value_or(false); }
    bool HideInterfaces() const { return hideinterfaces_.value_or(false); }
    bool ResolveGlobalsFirst() const { return resolveglobalsfirst_.value_or(true); }
    StoreEncoding GetStoreEncoding() const { return storeunicode_.value_or(StoreEncoding::Ansi); }
};

struct Features : IniFeatures {
    /// The dialect of texts that belong to no module.
    Dialect applanguage_ = Dialect::Com;
    /// The dialect of a module without a '#Language line.
    Dialect defaultlanguage_ = Dialect::Legacy;
    EarlyBinding earlybindingoptimized_ = EarlyBinding::Optimized;
    bool extensioncache_ = true;
    bool ignorebadreferror_ = false;
    bool extensioninconst_ = false;
    bool coroutinesamethread_ = true;
    bool crashdump_ = true;
    bool crashOnError_ = false;
    bool fixBoolean_ = true;
    bool shortNetEnumNames_ = true;
    bool dotNetAutoCleanup_ = true;
};

std::wstring_view FeatureName(Feature feature);
/// Whatever the letter case.
std::optional<Feature> FeatureIndex(std::wstring_view name);

/// Both need a selected project.
bool GetFeature(KV_CodeImp& code, Feature feature);
/// False when the feature cannot be set that way. With `onlyIfUnset`, a setting of the INI files stays.
bool SetFeature(KV_CodeImp& code, Feature feature, bool on, bool onlyIfUnset = false);

/// The text after a leading word and its blanks; nothing when the text begins otherwise.
std::optional<std::wstring_view> MatchLeadingWord(std::wstring_view word, std::wstring_view text);

/// Reads the files that are named after the engine and after the host program.
IniFeatures ReadIniOptions();

} // namespace kvb
