// Finding the language's help file beside the engine.
#include "engine/codeunit/code_imp.h"
#include "engine/core/system_helpers.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

bool IsHelpFileName(std::wstring_view file)
{
    constexpr size_t kExtensionLength = 4;
    if (file.size() < kExtensionLength) return false;
    const std::wstring_view extension = file.substr(file.size() - kExtensionLength);
    return EqualsNoCase(extension, L".hlp") || EqualsNoCase(extension, L".chm");
}

bool IsReadableFile(const OwnedWString& path)
{
    const KernelHandle file(ValidOrNull(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, 0, nullptr)));
    return static_cast<bool>(file);
}

bool Localize(OwnedWString& path)
{
    wchar_t buffer[MAX_PATH];
    if (path.size() >= std::size(buffer)) return false;
    CopyTo(path, buffer, std::size(buffer));
    const bool found = OA_NlsAdjustPathNameW(buffer, FALSE);
    path = buffer;
    return found;
}

/// Leaves the best guess in `path`, and answers whether that is known to exist.
bool LookUpHelpFile(TraceScope& trace, Dialect dialect, const wchar_t* extension, OwnedWString& path)
{
    const auto traceOutcome = [&](bool found) {
        trace.Event(TraceVerb::None, found ? L"found" : L"not found");
        return found;
    };
    path = GetModuleFilePath(ThisModule());
    const size_t dot = path.rfind(L'.');
    path = (dot == path.npos ? L"?" : path.substr(0, dot)) + extension;
    trace.Event(TraceVerb::None, L"generic: " + path);

    const bool localized = Localize(path);
    trace.Event(TraceVerb::None, L"localized: " + path);
    if (traceOutcome(localized) && dialect != Dialect::Legacy) return true;

    const size_t underscore = path.find_last_of(L"_\\");
    if (underscore == path.npos || path[underscore] != L'_') return false;
    const OwnedWString common = path;
    path = path.substr(0, underscore) + (dialect == Dialect::Legacy ? L"_v90" : L"_000") + extension;
    if (dialect != Dialect::Legacy) return false;
    trace.Event(TraceVerb::None, L"v9.0: " + path);
    if (traceOutcome(IsReadableFile(path))) return true;
    // The help file beside the engine covers every dialect, so without a file of its own the legacy dialect takes it.
    if (!localized) return false;
    path = common;
    return true;
}

} // namespace

void KV_CodeImp::SetHelpFile(std::wstring_view file)
{
    TraceScope trace(*this, L"SetHelpFile", nullptr, file);
    hostNamedHelpFile_ = IsHelpFileName(file);
    if (hostNamedHelpFile_) {
        helpfile_ = file;
        return;
    }
    // The last try leaves the preferred name when neither file exists.
    for (const wchar_t* extension : {L".CHM", L".HLP", L".CHM"}) {
        if (LookUpHelpFile(trace, features_.applanguage_, extension, helpfile_)) return;
    }
}

void KV_CodeImp::RefreshHelpFile()
{
    if (!hostNamedHelpFile_) helpfile_.clear();
}

const OwnedWString& KV_CodeImp::GetHelpFile()
{
    if (helpfile_.empty()) SetHelpFile({});
    return helpfile_;
}

} // namespace kvb
