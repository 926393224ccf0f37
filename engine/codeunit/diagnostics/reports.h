// Reports of a code unit's whole state, written on request and when something crashes.
#pragma once

#include "base/fault_guard.h"
#include "engine/core/text.h"

#include <initializer_list>
#include <span>

namespace kvb {

class CodeUnit;

/// Around every entry that runs macro code. A fault below it is reported under the entry's name, and then goes on to
/// the host. The texts must outlive the guard.
class [[nodiscard]] CrashGuard : Pinned {
public:
    CrashGuard(CodeUnit& code, const wchar_t* entry, std::span<const std::wstring_view> arguments = {});
    ~CrashGuard();

private:
    static void CrashDumpFilter(void* guard, EXCEPTION_POINTERS& fault);

    CodeUnit& code_;
    const wchar_t* entry_;
    std::span<const std::wstring_view> arguments_;
    FaultGuard guard_;
};

constexpr std::wstring_view kUserDumpTitle = L"User Generated Dump ";

/// Writes the newest report file. Does nothing while the code unit is writing one already.
void WriteDump(CodeUnit& code, EXCEPTION_POINTERS* fault, std::wstring_view title,
               std::span<const std::wstring_view> callers);
void WriteDumpTitled(CodeUnit& code, std::wstring_view title, std::wstring_view text);
/// A report with the machine's state at this point, if the feature CrashDump is on.
void WriteCrashReport(CodeUnit& code, std::wstring_view title, std::wstring_view text = {});

// These report when the feature CrashOnError is on.
void CheckCrashOnError(CodeUnit& code);
/// Answers `failure`.
HRESULT ReportMethodFailure(CodeUnit& code, const wchar_t* method, HRESULT failure);

/// What follows "call ***" in the immediate window: nothing starts a trace, and a text writes a report of it.
void HandleUserDumpRequest(CodeUnit& code, std::wstring_view text);

/// The per-user folder of the reports.
OwnedWString GetDataFolder();
OwnedWString GetNewestReportPath();

} // namespace kvb
