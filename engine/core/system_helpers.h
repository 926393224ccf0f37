// Small services of Windows in the engine's terms, and the texts by which the engine introduces itself.
#pragma once

#include "base/handles.h"
#include "engine/core/text.h"

#include <optional>

namespace kvb {

constexpr const wchar_t* kProductTitle = L"Korvane Basic";

OwnedWString GetVersionText();
/// Heads the reports.
OwnedWString GetTitleText();

/// Of the host program, for null. Empty on failure.
OwnedWString GetModuleFilePath(HMODULE module);
FARPROC FindProcAddress(HMODULE module, std::wstring_view name);
/// The local time of the last write; nothing when no file matches.
std::optional<DATE> GetFileDateTime(WideText fileName);

/// From "points[:face][/character set]".
GdiObject<HFONT> CreateFontFromSpec(std::wstring_view spec);
/// With its buttons in the thread's language.
int LocalizedMessageBox(HWND owner, WideText text, WideText caption, UINT style);

OwnedWString GetWindowTextString(HWND window);
inline OwnedWString GetDlgItemTextString(HWND dialog, int item)
{
    return GetWindowTextString(GetDlgItem(dialog, item));
}
/// An entry of a list or combo box, given the messages that ask for its length and its text.
OwnedWString GetControlItemText(HWND control, UINT lengthMessage, UINT textMessage, int index);

} // namespace kvb
