// The fields of a dialog record, but for the lists.
#include "engine/runtime/dialogs/fields.h"

#include "engine/compiler/lexer/characters.h"
#include "engine/core/engine_windows.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/runtime/dialogs/dlg_info.h"

namespace kvb {
namespace {

/// "&Save as..." gives "Saveas".
OwnedWString NameFromCaption(std::wstring_view caption)
{
    constexpr size_t kLongestName = 31;
    constexpr int kMostWords = 2;

    OwnedWString name;
    int blanks = 0;
    for (const wchar_t ch : caption) {
        if (name.empty() ? IsIdentifierStart(ch) : IsIdentifierPart(ch))
            name += ch;
        else if (ch == L' ')
            ++blanks;
        if (name.size() == kLongestName || blanks == kMostWords) break;
    }
    return name;
}

ControlEvent ClassifyButtonCommand(int notification, ControlEvent meaningOfClick)
{
    if (notification == BN_CLICKED) return meaningOfClick;
    return notification == kButtonFocusedCode ? ControlEvent::Focused : ControlEvent::None;
}

} // namespace

KV_FieldUserRecElem::KV_FieldUserRecElem(const FieldSite& site, TypeMask type)
    : KV_UserRecElem({site.name, type}), item_(site.item), id_(site.controlId)
{
}

OwnedWString KV_FieldUserRecElem::GetItemName(HWND dialog) const
{
    return GetName().empty() ? NameFromCaption(GetControlText(dialog)) : OwnedWString(GetName());
}

OwnedWString KV_FieldUserRecElem::GetControlText(HWND dialog) const { return GetWindowTextString(Control(dialog)); }

void KV_FieldUserRecElem::SetControlText(HWND dialog, WideText text) const
{
    // Setting the same text would flicker and move the caret.
    if (lstrcmpW(GetControlText(dialog).c_str(), text.c_str()) != 0) SetWindowTextW(Control(dialog), text.c_str());
}

Variant KV_FieldUserRecElem::GetControlValue(CodeUnit&, HWND) const { return Failure<Variant>(Error::TypeMismatch); }

void KV_FieldUserRecElem::SetControlValue(CodeUnit&, HWND, const VARIANT&) const { RaiseError(Error::TypeMismatch); }

int KV_FieldUserRecElem::SetListArray(CodeUnit&, HWND, KV_Value*) const { return Failure<int>(Error::TypeMismatch); }

void KV_FieldUserRecElem::SetPicture(HWND, WideText, uint16_t) const { RaiseError(Error::TypeMismatch); }

KV_Value& KV_FieldUserRecElem::PushFieldStorageRef(CodeUnit& code, std::byte* record) const
{
    return code.ValueFromVariant(record + GetOffset(), GetTypeMask(), nullptr);
}

void KV_FieldUserRecElem::LoadControl(CodeUnit& code, HWND dialog, std::byte* record) const
{
    if (!HasValue()) return;
    PushFieldStorageRef(code, record);
    if (GetTypeMask() == KV_STR)
        SetControlText(dialog, code.PopAsBstr(TextMode::Locale));
    else
        SetControlValue(code, dialog, code.PopAsUnboxedVariant());
}

void KV_FieldUserRecElem::SaveControl(CodeUnit& code, HWND dialog, std::byte* record) const
{
    if (!HasValue()) return;
    KV_Value& stored = PushFieldStorageRef(code, record);
    if (GetTypeMask() == KV_STR)
        stored.SetText(GetControlText(dialog));
    else
        stored.AssignFromVariant(GetControlValue(code, dialog));
    code.PopValue();
}

void KV_PictureNotavalueFieldUserRecElem::SetPicture(HWND dialog, WideText source, uint16_t type) const
{
    const HWND picture = Control(dialog);
    SetWindowLongW(picture, GWL_STYLE, MAKELONG(type, HIWORD(GetWindowLongW(picture, GWL_STYLE))));
    SetWindowTextW(picture, source.c_str());
    RefreshPicture(dialog);
}

void KV_PictureNotavalueFieldUserRecElem::RefreshPicture(HWND dialog) const
{
    if (SendMessageW(Control(dialog), kReloadPictureMessage, 0, 0)) RaiseError(Error::InvalidArgument);
}

ControlEvent KV_ButtonFieldUserRecElem::ClassifyCommand(HWND, int, int notification) const
{
    return ClassifyButtonCommand(notification, ControlEvent::Pressed);
}

ControlEvent KV_CheckboxFieldUserRecElem::ClassifyCommand(HWND dialog, int id, int notification) const
{
    // Only code can grey such a box; clicks go between checked and clear.
    if (notification == BN_CLICKED && (GetWindowLongW(Control(dialog), GWL_STYLE) & BS_TYPEMASK) == BS_3STATE)
        CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
    return ClassifyButtonCommand(notification, ControlEvent::Changed);
}

Variant KV_CheckboxFieldUserRecElem::GetControlValue(CodeUnit&, HWND dialog) const
{
    return Variant(static_cast<short>(IsDlgButtonChecked(dialog, GetControlId())));
}

void KV_CheckboxFieldUserRecElem::SetControlValue(CodeUnit&, HWND dialog, const VARIANT& value) const
{
    if (const auto state = TryVariantTo<VT_I2>(value))
        CheckDlgButton(dialog, GetControlId(), static_cast<uint16_t>(*state));
}

ControlEvent KV_OptiongroupFieldUserRecElem::ClassifyCommand(HWND dialog, int id, int notification) const
{
    if (notification == BN_CLICKED) CheckButton(dialog, id - ButtonId(0));
    return ClassifyButtonCommand(notification, ControlEvent::Changed);
}

void KV_OptiongroupFieldUserRecElem::Enable(HWND dialog, bool enable) const
{
    for (int index = buttonCount_; index-- > 0;) EnableWindow(GetDlgItem(dialog, ButtonId(index)), enable);
}

void KV_OptiongroupFieldUserRecElem::Show(HWND dialog, bool show) const
{
    for (int index = buttonCount_; index-- > 0;)
        ShowWindow(GetDlgItem(dialog, ButtonId(index)), show ? SW_SHOW : SW_HIDE);
}

void KV_OptiongroupFieldUserRecElem::SetFocus(HWND dialog) const
{
    if (const int checked = CheckedButton(dialog); checked != kNoButton)
        ::SetFocus(GetDlgItem(dialog, ButtonId(checked)));
}

OwnedWString KV_OptiongroupFieldUserRecElem::GetControlText(HWND) const
{
    return Failure<OwnedWString>(Error::TypeMismatch);
}

void KV_OptiongroupFieldUserRecElem::SetControlText(HWND, WideText) const { RaiseError(Error::TypeMismatch); }

Variant KV_OptiongroupFieldUserRecElem::GetControlValue(CodeUnit&, HWND dialog) const
{
    return Variant(static_cast<short>(CheckedButton(dialog)));
}

void KV_OptiongroupFieldUserRecElem::SetControlValue(CodeUnit&, HWND dialog, const VARIANT& value) const
{
    const auto index = TryVariantTo<VT_I2>(value);
    if (!index) return;
    if (*index < kNoButton || *index >= buttonCount_) return RaiseError(Error::InvalidArgument);
    CheckButton(dialog, *index);
}

int KV_OptiongroupFieldUserRecElem::CheckedButton(HWND dialog) const
{
    int index = buttonCount_ - 1;
    while (index > kNoButton && !IsDlgButtonChecked(dialog, ButtonId(index))) --index;
    return index;
}

void KV_OptiongroupFieldUserRecElem::CheckButton(HWND dialog, int index) const
{
    CheckRadioButton(dialog, ButtonId(0), ButtonId(buttonCount_ - 1), ButtonId(index));
}

ControlEvent KV_TextboxFieldUserRecElem::ClassifyCommand(HWND, int, int notification) const
{
    return notification == EN_SETFOCUS ? ControlEvent::Focused
           : notification == EN_CHANGE ? ControlEvent::Changed
                                       : ControlEvent::None;
}

} // namespace kvb
