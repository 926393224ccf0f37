// The numbered report files in the user's data folder. Number 0 is the newest.
#pragma once

#include "engine/core/text.h"

namespace kvb {

constexpr const wchar_t* kReportExtension = L"TXT";
constexpr const wchar_t* kMiniDumpExtension = L"DMP";

/// Empty when there is no folder.
OwnedWString DumpFileName(int number, const wchar_t* extension);
/// Frees number 0: keeps up to nine files of the last day, and deletes the others.
void RotateDumpFiles();
/// Appends UTF-16 text to the newest report. Does nothing when that cannot be opened.
void ReportAppend(std::wstring_view text);

} // namespace kvb
