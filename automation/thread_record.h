// What the automation layer keeps for each thread.
#pragma once

#include "base/handles.h"

namespace kvb {

class ErrorSink;

struct OaThreadRecord {
    static constexpr LANGID kNoLanguage = 0xFFFF;

    /// Made when a thread first asks for it.
    static OaThreadRecord& Current();

    /// Chooses a language and forgets the resources of the last one.
    void SetLanguage(LANGID chosen);

    LANGID language = kNoLanguage;
    bool languageIsDefault = true;
    bool followsThreadLanguage = true;
    bool resourcesAreKnown = false;
    LibraryHandle satellite; ///< null when the library's own resources serve
    unsigned nlsLockCount = 0;
    ErrorSink* errorSink = nullptr;
    BOOL ignoreDialogs = FALSE;
};

/// Shows a task-modal box about a mistake of the host's, unless the thread ignores dialogs.
void ShowFailureBox(const wchar_t* text, const wchar_t* title);

} // namespace kvb
