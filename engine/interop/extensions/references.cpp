/*
 * Replaces the user references of a project or module by those at the start of its text. The host
 * is asked first and can decline, the old references are removed next, and then each line goes
 * through InstallExtension with the project selected.
 */
#include "engine/interop/extensions/references.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"

namespace kvb {

namespace {

std::wstring_view TakeLine(std::wstring_view& text)
{
    // Without a line break the rest of the text is the line. "a\r\nb" gives "a" and leaves "b".
    const std::wstring_view line = text.substr(0, text.find_first_of(L"\r\n"));
    text.remove_prefix(line.size());
    if (text.starts_with(L'\r')) text.remove_prefix(1);
    if (text.starts_with(L'\n')) text.remove_prefix(1);
    return line;
}

bool InstallReference(KV_Project& project, KV_Macrosite* site, const OwnedWString& line, TraceScope& trace)
{
    CodeUnit& code = project.Code();
    const WideText reference = line.c_str() + kReferencePrefix.size();
    // The modules of a named project share the references of its own text.
    if (site && !project.IsDefault()) {
        RaiseErrorEx(Error::FeatureDisabled, reference);
        return false;
    }

    trace.Note(L"Reference=", reference);
    if (InstallExtension(code, site ? std::optional(site->GetName()) : std::nullopt, line, nullptr, false)) return true;
    trace.Note(L"Failed");
    // With this feature set a failed line counts as installed, so the lines after it are still
    // tried.
    if (code.GetFeatures().ignorebadreferror_) return true;
    RaiseErrorEx(Error::ReferenceNotAdded, reference);
    return false;
}

} // namespace

bool SetMacroReferences(KV_Project& project, KV_Macrosite* site, std::wstring_view text)
{
    CodeUnit& code = project.Code();
    const ProjectSelection selection(&project);
    TraceScope trace(code, L"SetMacroReferences", site);
    // When the host declines, the references in place stay untouched and the call succeeds.
    if (!code.Host().HostSetMacroReferences(site ? site->GetQualifiedName() : OwnedWString(project.GetName()))) {
        trace.Note(L"AlreadyLoadedByIDE");
        return true;
    }

    if (site) {
        RemoveSiteExtensions(*site, ExtensionGroup::User);
    } else {
        project.ClearCaches();
        project.Extensions().Remove(ExtensionGroup::User);
    }
    // The first line without the prefix, even a blank one, ends the list. A failure stops here
    // too, and the lines installed before it stay.
    while (StartsWithNoCase(text, kReferencePrefix))
        if (!InstallReference(project, site, OwnedWString(TakeLine(text)), trace)) return false;
    return true;
}

} // namespace kvb
