// Getting and setting features by name, and reading their defaults from the INI files.
#include "engine/codeunit/features.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/name_selection.h"
#include "engine/core/system_helpers.h"
#include "engine/interop/extensions/extension_scope.h"

namespace kvb {

namespace {

constexpr std::wstring_view kFeatureNames[] = {L"BrowseModules",
                                               L"DlgValueIsListIndex",
                                               L"ExtensionCache",
                                               L"ExtensionCacheFill",
                                               L"HideInterfaces",
                                               L"ResolveGlobalsFirst",
                                               L"StoreANSI",
                                               L"StoreUTF-8",
                                               L"StoreUTF-16",
                                               L"StoreUnicode",
                                               L"StrLocalized",
                                               L"KVBv9.0",
                                               L"KVB-COM",
                                               L"KVB.NET",
                                               L"Default=KVBv9.0",
                                               L"Default=KVB-COM",
                                               L"Default=KVB.NET",
                                               L"IgnoreBadRefError",
                                               L"CrashOnError",
                                               L"ExtensionInConst",
                                               L"EarlyBindingAllowed",
                                               L"EarlyBindingOptimized",
                                               L"FixBoolean",
                                               L"ShortNetEnumNames",
                                               L"CoroutineSameThread",
                                               L"CrashDump",
                                               L"CrashOnValueStackUnderflow",
                                               L"DotNetCleanup",
                                               L"DotNetAutoCleanup"};
static_assert(std::size(kFeatureNames) == kFeatureCount);

/// The field of a feature that is a plain switch, or null.
bool Features::*SwitchOf(Feature feature)
{
    switch (feature) {
    case Feature::ExtensionCache: return &Features::extensioncache_;
    case Feature::IgnoreBadRefError: return &Features::ignorebadreferror_;
    case Feature::CrashOnError: return &Features::crashOnError_;
    case Feature::ExtensionInConst: return &Features::extensioninconst_;
    case Feature::FixBoolean: return &Features::fixBoolean_;
    case Feature::ShortNetEnumNames: return &Features::shortNetEnumNames_;
    case Feature::CoroutineSameThread: return &Features::coroutinesamethread_;
    case Feature::CrashDump: return &Features::crashdump_;
    case Feature::DotNetAutoCleanup: return &Features::dotNetAutoCleanup_;
    default: return nullptr;
    }
}

/// The field of a switch that an INI file can set, or null.
std::optional<bool> IniFeatures::*IniSwitchOf(Feature feature)
{
    switch (feature) {
    case Feature::BrowseModules: return &IniFeatures::browsemodules_;
    case Feature::DlgValueIsListIndex: return &IniFeatures::dlgvalueislistindex_;
    case Feature::HideInterfaces: return &IniFeatures::hideinterfaces_;
    case Feature::ResolveGlobalsFirst: return &IniFeatures::resolveglobalsfirst_;
    case Feature::StrLocalized: return &IniFeatures::strlocalized_;
    default: return nullptr;
    }
}

bool IsDialectFeature(Feature feature)
{
    return feature >= Feature::LegacyDialect && feature <= Feature::DefaultNetDialect;
}

/// The six dialect features are two runs of three, each in the order of `Dialect`.
struct DialectChoice {
    explicit DialectChoice(Feature feature)
    {
        const bool isDefault = feature >= Feature::DefaultLegacyDialect;
        field = isDefault ? &Features::defaultlanguage_ : &Features::applanguage_;
        const Feature first = isDefault ? Feature::DefaultLegacyDialect : Feature::LegacyDialect;
        dialect = static_cast<Dialect>(ToNumber(feature) - ToNumber(first));
    }

    /// What switching the feature off selects.
    Dialect Other() const { return dialect == Dialect::Com ? Dialect::Net : Dialect::Com; }

    Dialect Features::*field;
    Dialect dialect;
};

std::optional<StoreEncoding> EncodingAfter(Feature feature, bool on)
{
    if (feature == Feature::StoreAnsi) return on ? std::optional(StoreEncoding::Ansi) : std::nullopt;
    if (!on) return StoreEncoding::Ansi;
    return feature == Feature::StoreUtf8 ? StoreEncoding::Utf8 : StoreEncoding::Utf16;
}

bool SetDialectFeature(KV_CodeImp& code, Feature feature, bool on)
{
    const DialectChoice choice(feature);
    const Dialect dialect = on ? choice.dialect : choice.Other();
    if (dialect == Dialect::Net && !code.IsNetAvailable()) return false;

    Features features = code.GetFeatures();
    features.*choice.field = dialect;
    code.SetFeatures(features);
    if (choice.field == &Features::applanguage_) code.RefreshHelpFile();
    return true;
}

void ReadIniFile(const OwnedWString& path, IniFeatures& features)
{
    const auto read = [&](Feature key) {
        wchar_t value[16];
        GetPrivateProfileStringW(kProductTitle, FeatureName(key).data(), L"XXX", value, std::size(value), path.c_str());
        return ParseBooleanWord(value);
    };
    for (Feature key : {Feature::BrowseModules, Feature::DlgValueIsListIndex, Feature::HideInterfaces,
                        Feature::ResolveGlobalsFirst, Feature::StrLocalized}) {
        if (const std::optional<bool> on = read(key)) features.*IniSwitchOf(key) = on;
    }
    for (Feature key : {Feature::StoreUnicode, Feature::StoreUtf16, Feature::StoreUtf8, Feature::StoreAnsi}) {
        if (const std::optional<bool> on = read(key))
            features.storeunicode_ = EncodingAfter(key, *on).value_or(StoreEncoding::Utf8);
    }
}

/// "hostW.exe" has the files "hostW.KVC" and "host.KVC", and the second one wins.
void ReadIniFilesOf(HMODULE module, const wchar_t* extension, IniFeatures& features)
{
    const OwnedWString path = GetModuleFilePath(module);
    const size_t dot = path.rfind(L'.');
    if (dot == path.npos || dot == 0) return;
    ReadIniFile(path.substr(0, dot) + extension, features);
    if (std::wstring_view(L"AaWw").find(path[dot - 1]) != path.npos)
        ReadIniFile(path.substr(0, dot - 1) + extension, features);
}

} // namespace

std::wstring_view FeatureName(Feature feature) { return kFeatureNames[ToNumber(feature)]; }

std::optional<Feature> FeatureIndex(std::wstring_view name)
{
    for (int index = 0; index < kFeatureCount; ++index) {
        if (EqualsNoCase(kFeatureNames[index], name)) return static_cast<Feature>(index);
    }
    return std::nullopt;
}

bool GetFeature(CodeUnit& code, Feature feature)
{
    const KV_Project* project = code.SelectedProject();
    if (!project) return false;
    const Features& features = code.GetFeatures();
    if (const auto field = SwitchOf(feature)) return features.*field;
    if (IsDialectFeature(feature)) {
        const DialectChoice choice(feature);
        return features.*choice.field == choice.dialect;
    }
    switch (feature) {
    case Feature::BrowseModules: return features.BrowseModules();
    case Feature::DlgValueIsListIndex: return features.DlgValueIsListIndex();
    case Feature::ExtensionCacheFill: return project->Extensions().IsCacheFilled();
    case Feature::HideInterfaces: return features.HideInterfaces();
    case Feature::ResolveGlobalsFirst: return features.ResolveGlobalsFirst();
    case Feature::StoreAnsi: return features.GetStoreEncoding() == StoreEncoding::Ansi;
    case Feature::StoreUtf8: return features.GetStoreEncoding() == StoreEncoding::Utf8;
    case Feature::StoreUtf16: return features.GetStoreEncoding() == StoreEncoding::Utf16;
    case Feature::StrLocalized: return code.StrLocalized();
    case Feature::EarlyBindingAllowed: return features.earlybindingoptimized_ != EarlyBinding::Off;
    case Feature::EarlyBindingOptimized: return features.earlybindingoptimized_ == EarlyBinding::Optimized;
    case Feature::CrashOnValueStackUnderflow: return code.Values().CrashLimit() != 0;
    case Feature::DotNetCleanup: return true;
    default: return false;
    }
}

bool SetFeature(CodeUnit& code, Feature feature, bool on, bool onlyIfUnset)
{
    KV_Project* project = code.SelectedProject();
    if (!project) return false;
    if (IsDialectFeature(feature)) return SetDialectFeature(ImpOf(code), feature, on);

    Features features = code.GetFeatures();
    if (const auto field = SwitchOf(feature)) features.*field = on;
    if (const auto field = IniSwitchOf(feature); field && !(onlyIfUnset && (features.*field).has_value()))
        features.*field = on;

    switch (feature) {
    case Feature::ExtensionCacheFill: on ? project->Extensions().FillCache() : project->ClearCaches(); return true;
    case Feature::StoreAnsi:
    case Feature::StoreUtf8:
    case Feature::StoreUtf16:
        if (!(onlyIfUnset && features.storeunicode_)) features.storeunicode_ = EncodingAfter(feature, on);
        break;
    case Feature::StoreUnicode: return false;
    case Feature::EarlyBindingAllowed:
        features.earlybindingoptimized_ = on ? EarlyBinding::Optimized : EarlyBinding::Off;
        break;
    case Feature::EarlyBindingOptimized:
        features.earlybindingoptimized_ = on ? EarlyBinding::Optimized : EarlyBinding::Allowed;
        break;
    case Feature::CrashOnValueStackUnderflow: code.Values().SetCrashLimit(on ? code.Values().Count() : 0); break;
    case Feature::DotNetCleanup: return !on || code.Owner().CleanupBridge();
    default: break;
    }
    ImpOf(code).SetFeatures(features);
    return true;
}

std::optional<std::wstring_view> MatchLeadingWord(std::wstring_view word, std::wstring_view text)
{
    if (!StartsWithNoCase(text, word)) return std::nullopt;
    text.remove_prefix(word.size());
    if (!text.empty() && text.front() != L' ') return std::nullopt;
    return SkipBlanks(text);
}

IniFeatures ReadIniOptions()
{
    IniFeatures features;
    ReadIniFilesOf(ThisModule(), L".INI", features);
    ReadIniFilesOf(nullptr, L".KVC", features);
    return features;
}

} // namespace kvb
