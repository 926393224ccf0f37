// The switches of a code unit that the engine reads while it compiles and runs.
#pragma once

#include "engine/core/dialect.h"

#include <optional>

namespace kvb {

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

} // namespace kvb
