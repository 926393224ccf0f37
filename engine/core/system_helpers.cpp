// Calls of Windows that need a buffer or a conversion.
#include "engine/core/system_helpers.h"

#include "base/flags.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "resources/string_ids.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

/// `read` gets a buffer for that many units and a terminator.
template <class Read>
OwnedWString ReadText(size_t capacity, Read read)
{
    OwnedWString text(capacity, L'\0');
    read(text.data());
    text.resize(wcsnlen(text.c_str(), capacity));
    return text;
}

OwnedWString BuildNumberText()
{
    constexpr size_t kLength = 8;
    wchar_t text[kLength + 1];
    return LoadStringW(ThisModule(), ToNumber(StringId::BuildText), text, std::size(text)) ? text : L"0.00.000";
}

} // namespace

OwnedWString GetVersionText()
{
    TextBuffer text;
    text.Append(BuildNumberText()).Append(L"/32W<1400>");
    if (const std::optional<DATE> built = GetFileDateTime(GetModuleFilePath(ThisModule()))) {
        Variant date = Variant::Adopt(NumberAsVariant<VT_DATE>(*built));
        if (VariantChangeTypeLocale(date, VT_BSTR) == Error::None) text.Append(L" - ").AppendBstr(date.bstrVal);
    }
    return text.ToOwnedWString();
}

OwnedWString GetTitleText()
{
    TextBuffer text;
    text.Append(kProductTitle).Append(L" (v").Append(GetVersionText()).Append(L" [");
    text.AppendNumber(OA_NlsGetLangID(), 16, 3).AppendChar(L'/').AppendNumber(OA_NlsGetThreadLocale(), 16, 3);
    return text.Append(L"])").ToOwnedWString();
}

OwnedWString GetModuleFilePath(HMODULE module)
{
    return ReadText(MAX_PATH, [&](wchar_t* buffer) { GetModuleFileNameW(module, buffer, MAX_PATH + 1); });
}

FARPROC FindProcAddress(HMODULE module, std::wstring_view name)
{
    return GetProcAddress(module, ToAnsiString(name).c_str());
}

std::optional<DATE> GetFileDateTime(WideText fileName)
{
    constexpr double kTicksPerDay = 86400 * 1e7;
    constexpr double kDaysFrom1601 = 109205;

    WIN32_FIND_DATAW found;
    FILETIME local;
    const FindHandle search(ValidOrNull(FindFirstFileW(fileName.c_str(), &found)));
    if (!search || !FileTimeToLocalFileTime(&found.ftLastWriteTime, &local)) return std::nullopt;
    const int64_t ticks = static_cast<int64_t>(local.dwHighDateTime) << 32 | local.dwLowDateTime;
    return static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601;
}

GdiObject<HFONT> CreateFontFromSpec(std::wstring_view spec)
{
    constexpr int kPointsPerInch = 72;

    const size_t slash = spec.find(L'/');
    const int characterSet = slash == spec.npos ? 0 : ToInt(spec.substr(slash + 1));
    spec = spec.substr(0, slash);
    const size_t colon = spec.find(L':');

    const MemoryDc screen(CreateCompatibleDC(nullptr));
    LOGFONTW font{};
    font.lfHeight = -static_cast<LONG>(int64_t{ToInt(spec)} * GetDeviceCaps(screen.Get(), LOGPIXELSY) / kPointsPerInch);
    font.lfCharSet = characterSet ? static_cast<BYTE>(characterSet) : OA_NlsGetCharSet();
    CopyTo(colon == spec.npos ? L"Helv" : spec.substr(colon + 1), font.lfFaceName, LF_FACESIZE);
    return GdiObject<HFONT>(CreateFontIndirectW(&font));
}

int LocalizedMessageBox(HWND owner, WideText text, WideText caption, UINT style)
{
    return MessageBoxExW(owner, text.c_str(), caption.c_str(), style, OA_NlsGetLangID());
}

OwnedWString GetWindowTextString(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    return ReadText(length, [&](wchar_t* buffer) { GetWindowTextW(window, buffer, length + 1); });
}

OwnedWString GetControlItemText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT length = lengthMessage ? SendMessageW(control, lengthMessage, index, 0) : INT16_MAX;
    if (length <= 0) return {};
    return ReadText(
        length, [&](wchar_t* buffer) { SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(buffer)); });
}

} // namespace kvb
