#include "engine/interop/extensions/special_settings.h"

#include "engine/compiler/parser.h"
#include "engine/core/unit/code_unit.h"

#include <shellapi.h>

namespace kvb {

namespace {

constexpr int kSmallIconSize = 16;
constexpr int kTrayStateShift = 4;
constexpr uint8_t kTrayOfferBits = (1 << kTrayStateShift) - 1;

int32_t AsArgument(const void* handle) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle)); }

IconHandle CopyOfIcon(int32_t argument, bool shrink)
{
    const auto icon = reinterpret_cast<HICON>(argument);
    if (!icon) return {};
    return IconHandle(shrink ? static_cast<HICON>(CopyImage(icon, IMAGE_ICON, kSmallIconSize, kSmallIconSize, 0))
                             : DuplicateIcon(nullptr, icon));
}

void SetTrayImage(CodeUnit& code, int32_t argument)
{
    // The old one lives until the shell has been told.
    const IconHandle old = std::exchange(code.Settings().trayIcon, CopyOfIcon(argument, true));
    code.Tray().icon = code.Settings().trayIcon.Get();
    code.UpdateTray(code.Tray().state);
}

/// A negative argument says which menu items are enabled, any other which are offered.
void ChangeTrayFlags(CodeUnit& code, int32_t argument)
{
    const uint8_t bits = argument & kTrayOfferBits;
    Flags<TrayFlag>& state = code.Tray().state;
    if (argument >= 0)
        code.UpdateTray(Flags<TrayFlag>::FromBits(bits));
    else
        state = Flags<TrayFlag>::FromBits((state.Bits() & kTrayOfferBits) | bits << kTrayStateShift);
}

int32_t SwapDialect(CodeUnit& code, int32_t argument)
{
    const Dialect previous = code.GetDialect();
    if (argument >= ToNumber(Dialect::Legacy) && argument <= ToNumber(Dialect::Net))
        code.SetLanguage(static_cast<Dialect>(argument));
    return ToNumber(previous);
}

} // namespace

int32_t SpecialSetting(CodeUnit& code, SpecialKind kind, int32_t argument)
{
    HostSettings& settings = code.Settings();
    const Features& features = code.GetFeatures();
    using enum SpecialKind;
    switch (kind) {
    case SetTrace:
        code.Trace().trace_ = LOBYTE(argument);
        code.UpdateStatementChecks();
        break;
    case SetKeywords: settings.keywords_ = LOBYTE(argument); break;
    case SetReferenceMode: settings.userextension_ = argument; break;
    case SetTrayIcon: SetTrayImage(code, argument); break;
    case SetTrayFlags: ChangeTrayFlags(code, argument); break;
    case SetLargeIcon: settings.largeIcon = CopyOfIcon(argument, false); break;
    case SetSmallIcon: settings.smallIcon = CopyOfIcon(argument, true); break;
    case SetSyntaxCheck: settings.syntaxcheck_ = argument ? SyntaxCheck::On : SyntaxCheck::Off; break;
    case SetSiteBreaks: settings.usemacrositebreaks_ = argument != 0; break;
    case SetSynchronized:
        settings.synchronized_ = argument != 0 && argument != kUnsynchronizeKeepingBreaks;
        if (argument == 0) code.ClearAllBreaks();
        break;

    case FreezeEvents: return settings.freezecount_ += argument ? 1 : settings.freezecount_ > 0 ? -1 : 0;
    case ExchangeLanguage: return SwapDialect(code, argument);

    case GetTrayIcon: return AsArgument(settings.trayIcon.Get());
    case GetTrayFlags: return code.Tray().state.Bits();
    case GetLargeIcon: return AsArgument(settings.largeIcon.Get());
    case GetSmallIcon: return AsArgument(settings.smallIcon.Get());
    case GetParseFailed: return code.Parser().ErrorCount();
    case GetSyntaxCheck: return static_cast<uint8_t>(settings.syntaxcheck_);
    case GetSiteBreaks: return settings.usemacrositebreaks_;
    case GetSynchronized: return settings.synchronized_;
    case GetBrowseModules: return features.BrowseModules();
    case GetResolveGlobalsFirst: return features.ResolveGlobalsFirst();
    case GetStoreEncoding: return ToNumber(features.GetStoreEncoding());
    case GetAppLanguage: return ToNumber(features.applanguage_);
    case IsNetAvailable: return code.Host().IsNetAvailable();
    case GetNetUtil: return AsArgument(code.Host().GetNetUtil());
    case GetDefaultLanguage: return ToNumber(features.defaultlanguage_);
    case GetShortNetEnumNames: return features.shortNetEnumNames_;
    }
    return 0;
}

} // namespace kvb
