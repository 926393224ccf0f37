// The kinds of CU_Special that the environment uses: the code unit's settings that have no property of their own.
#pragma once

namespace kvb::ide {

enum SpecialKind : long {
    kSpecialTrace = 0,         // the trace setting
    kSpecialKeywords = 1,      // bit 0: the keyword list holds the loaded modules' public names
    kSpecialUserExtension = 2, // extensions added and removed are a module's own references
    kSpecialTrayIcon = 4,      // the icon shown while a macro runs
    kSpecialTrayMode = 5,      // read the tray icon's mode
    kSpecialSetTrayMode = 6,   // set it
    kSpecialLargeIcon = 8,
    kSpecialSmallIcon = 10,
    kSpecialFreeze = 11,      // raise (nonzero) or lower the freeze count
    kSpecialKeepBreaks = 15,  // keep breakpoints of modules that are not loaded
    kSpecialKeepsBreaks = 16, // read it back
    kSpecialSynchronize = 17,
    kSpecialSynchronized = 18, // 1 while commands are queued for the code unit's thread
    kSpecialBrowseModules = 19,
    kSpecialGlobalsFirst = 20,
    kSpecialStoreEncoding = 21, // 0 ANSI, 1 UTF-16, 2 UTF-8
    kSpecialAppLanguage = 22,   // the language new modules get
    kSpecialLanguage = 23,      // select the language of the calls that follow; answers the previous one
    kSpecialNetAvailable = 24,
    kSpecialNetUtility = 25,
};

/// The extensions that a host or an editor takes away when it lets go of a code unit.
constexpr wchar_t kDisconnectExtensions[] = L"{Disconnect}";

} // namespace kvb::ide
