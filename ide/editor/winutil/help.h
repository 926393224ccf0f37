// How a help file is opened: WinHelp for ".hlp" files, HTML Help for everything else.
#pragma once

#include "base/platform.h"

namespace kvb::ide {

enum class HelpViewer { kNone, kWinHelp, kHtmlHelp };

/// kNone for a null or empty file name; kWinHelp when it ends in ".hlp" in any case.
HelpViewer ChooseHelpViewer(const wchar_t* file);

/// The HTML Help keyword record (HH_AKLINK): 32 bytes.
struct HtmlHelpKeywordLink {
    int cbStruct = sizeof(HtmlHelpKeywordLink);
    BOOL fReserved = FALSE;
    const char* pszKeywords = nullptr;
    const char* pszUrl = nullptr;
    const char* pszMsgText = nullptr;
    const char* pszMsgTitle = nullptr;
    const char* pszWindow = nullptr;
    BOOL fIndexOnFail = TRUE;
};
static_assert(sizeof(HtmlHelpKeywordLink) == 32);

/// The library's ANSI entry point, taken by ordinal.
using HtmlHelpEntry = HWND(WINAPI*)(HWND owner, const char* file, UINT command, DWORD_PTR data);

/// Calls an HTML Help entry for a WinHelp command, translated: context, index, quit and partial-key lookups get
/// their HTML Help forms; others pass unchanged. Answers 1.
LRESULT CallHtmlHelp(HtmlHelpEntry entry, const wchar_t* file, UINT command, ULONG_PTR data);

/// The HTML Help library's entry, loaded from the system folder on first use; null when it cannot be had.
HtmlHelpEntry LoadHtmlHelpEntry();

} // namespace kvb::ide
