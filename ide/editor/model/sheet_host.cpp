// The frame's answers that follow from its code unit and colour settings alone.
#include "ide/editor/model/sheet_host.h"

#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/window/pending_update.h"

#include <string>

namespace kvb::ide {

namespace {

// Kinds of CU_Special that a sheet asks for.
constexpr long kSynchronized = 18;
constexpr long kNetDialectAvailable = 24;
constexpr long kDefaultLanguage = 26;
/// An evaluation depth beyond every frame: outside all procedures.
constexpr short kOutsideProcedures = 32767;
/// Asks the engine for a quiet evaluation that it may decline.
constexpr wchar_t kQuietPrefix[] = L"{Simple}";
constexpr COLORREF kSystemColorBit = 0x80000000;

} // namespace

int SheetHost::GetDefaultLanguage() const
{
    _CodeUnit* unit = CodeUnit();
    return unit ? CU_Special(unit, kDefaultLanguage, 0) : 0;
}

int SheetHost::GetCurrentLanguage() const
{
    Sheet* sheet = CurrentSheet();
    return sheet ? sheet->GetLanguage() : GetDefaultLanguage();
}

bool SheetHost::IsSynchronized() const
{
    _CodeUnit* unit = CodeUnit();
    return unit && CU_Special(unit, kSynchronized, 0) != 0;
}

bool SheetHost::OffersNetDialect() const
{
    _CodeUnit* unit = CodeUnit();
    return unit && CU_Special(unit, kNetDialectAvailable, 0) != 0;
}

void SheetHost::RenameMacro(const wchar_t* oldName, const wchar_t* newName)
{
    _CodeUnit* unit = CodeUnit();
    if (IsRemote() || !unit) return;
    CU_RenameW(unit, oldName ? oldName : L"", newName ? newName : L"");
    RequestUpdate(static_cast<std::uint32_t>(PendingUpdate::RemoteStack) |
                  static_cast<std::uint32_t>(PendingUpdate::LoadedModules));
}

WString SheetHost::EvaluateSimple(const wchar_t* expression)
{
    _CodeUnit* unit = CodeUnit();
    if (IsRemote() || !unit) return {};
    std::wstring text = kQuietPrefix;
    text += expression ? expression : L"";
    Bstr value = Bstr::Adopt(CU_EvaluateW(unit, text.c_str(), kOutsideProcedures));
    return WString(value.Get());
}

WString SheetHost::FindEventPrototype(const wchar_t* name)
{
    Sheet* sheet = CurrentSheet();
    return sheet ? sheet->FindEventText(name) : WString();
}

COLORREF SheetHost::ResolveColor(COLORREF setting)
{
    return setting & kSystemColorBit ? GetSysColor(setting & 0xFF) : setting;
}

} // namespace kvb::ide
