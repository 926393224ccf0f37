// The named switches of a code unit, and their process-wide defaults.
#pragma once

#include "engine/core/unit/unit_features.h"

#include <optional>
#include <string_view>

namespace kvb {

class CodeUnit;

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

std::wstring_view FeatureName(Feature feature);
/// Whatever the letter case.
std::optional<Feature> FeatureIndex(std::wstring_view name);

/// Both need a selected project.
bool GetFeature(CodeUnit& code, Feature feature);
/// False when the feature cannot be set that way. With `onlyIfUnset`, a setting of the INI files stays.
bool SetFeature(CodeUnit& code, Feature feature, bool on, bool onlyIfUnset = false);

/// The text after a leading word and its blanks; nothing when the text begins otherwise.
std::optional<std::wstring_view> MatchLeadingWord(std::wstring_view word, std::wstring_view text);

/// Reads the files that are named after the engine and after the host program.
IniFeatures ReadIniOptions();

} // namespace kvb
