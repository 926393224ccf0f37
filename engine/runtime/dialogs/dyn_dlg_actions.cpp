// Turns what the user does in a user dialog into actions for its dialog function.
#include "engine/codeunit/unit_scope.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/runtime/desktop/key_text.h"
#include "engine/runtime/dialogs/dyn_dlg_info.h"

#include <algorithm>

namespace kvb {
namespace {

/// The number of the function key, with the bits of the modifiers that are down; zero for any other key.
int FunctionKeyOf(WPARAM key)
{
    if (key < VK_F1 || key > VK_F24) return 0;
    Flags<KeyFlag> modifiers;
    modifiers.Set(KeyFlag::Shift, GetKeyState(VK_SHIFT) < 0);
    modifiers.Set(KeyFlag::Ctrl, GetKeyState(VK_CONTROL) < 0);
    modifiers.Set(KeyFlag::Alt, GetKeyState(VK_MENU) < 0);
    const bool closesWindow = key == VK_F4 && modifiers == KeyFlag::Alt;
    return closesWindow ? 0 : (key - VK_F1 + 1) | modifiers.Bits();
}

} // namespace

const KV_FieldUserRecElem* KV_DynDlgInfo::FindFieldByControlId(int id) const
{
    const auto found = std::ranges::find_if(fields_, [id](const auto* field) { return field->IsControlId(id); });
    return found != fields_.end() ? *found : nullptr;
}

int KV_DynDlgInfo::IndexOf(const KV_FieldUserRecElem* field) const
{
    return field ? std::ranges::find(fields_, field) - fields_.begin() : -1;
}

const KV_FieldUserRecElem* KV_DynDlgInfo::FocusedField() const
{
    HWND control = GetFocus();
    // The edit part of a combo box is a window of its own.
    if (control && GetParent(control) != window_) control = GetParent(control);
    return control && GetParent(control) == window_ ? FindFieldByControlId(GetDlgCtrlID(control)) : nullptr;
}

int KV_DynDlgInfo::DefaultButtonIdOf(std::optional<int16_t> button) const
{
    if (button == kOk) return IDOK;
    if (button == kCancel) return IDCANCEL;
    int pushButtons = 0;
    for (const KV_FieldUserRecElem* field : fields_)
        if (button ? field->IsPushButton() && ++pushButtons == *button : field->IsButton())
            return field->GetControlId();
    return 0;
}

int16_t KV_DynDlgInfo::ResultOfPressedButton() const
{
    if (pressedId_ == IDOK) return kOk;
    int16_t pushButtons = 0;
    for (const KV_FieldUserRecElem* field : fields_) {
        if (!field->IsPushButton()) continue;
        ++pushButtons;
        if (field->IsControlId(pressedId_)) return pushButtons;
    }
    return kCancel;
}

std::optional<KV_Action> KV_DynDlgInfo::TakeAction()
{
    if (actions_.empty()) return std::nullopt;
    const KV_Action action = actions_.front();
    actions_.pop_front();
    // A later press may be waiting already; the result must be that of the press that ends the dialog.
    if (action.kind == KV_Action::ButtonPressed) pressedId_ = action.supplement;
    return action;
}

bool KV_DynDlgInfo::TranslateMessage(MSG& message)
{
    if (!window_) return false;
    const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    const int key = down || up ? FunctionKeyOf(message.wParam) : 0;
    if (key == 0) return KV_Info::TranslateMessage(message);
    if (down) PostMessageW(window_, kFunctionKeyMessage, key, 0);
    return true;
}

bool KV_DynDlgInfo::OnCommand(int id, int notification)
{
    if (!IsModal()) return false;
    CodeUnitScope scope(code_);
    // Escape and the close box mean OK where there is no Cancel button.
    if (id == IDCANCEL && !FindFieldByControlId(id)) id = IDOK;
    const KV_FieldUserRecElem* field = FindFieldByControlId(id);
    if (!field) return false;

    switch (field->ClassifyCommand(window_, id, notification)) {
    case ControlEvent::None: break;
    case ControlEvent::Pressed: OnPressed(*field); break;
    case ControlEvent::Changed: OnChanged(*field); break;
    case ControlEvent::Focused: OnFocused(*field, id); break;
    case ControlEvent::PressDefault:
        if (const auto* button = FindFieldByControlId(defaultButtonId_);
            button && button->IsVisible(window_) && button->IsEnabled(window_))
            OnPressed(*button);
        break;
    }
    return true;
}

void KV_DynDlgInfo::OnPressed(const KV_FieldUserRecElem& button)
{
    ReportTextChange();
    actions_.push_back({KV_Action::ButtonPressed, &button, button.GetControlId()});
}

void KV_DynDlgInfo::OnChanged(const KV_FieldUserRecElem& field)
{
    constexpr int kSeveralValues = -1;
    const TypeMask type = field.GetTypeMask();
    if (type == KV_STR) {
        editedField_ = &field;
        return;
    }
    const int value = type == KV_INT16 ? VariantToInt16(field.GetControlValue(code_, window_)) : kSeveralValues;
    actions_.push_back({KV_Action::ValueChanged, &field, value});
}

void KV_DynDlgInfo::OnFocused(const KV_FieldUserRecElem& field, int id)
{
    ReportTextChange();
    if (&field != focusField_) actions_.push_back({KV_Action::FocusChanged, &field, IndexOf(focusField_)});
    focusField_ = &field;
    lastFocusId_ = id;
}

void KV_DynDlgInfo::OnFunctionKey(int key)
{
    CodeUnitScope scope(code_);
    ReportTextChange();
    actions_.push_back({KV_Action::FunctionKey, focusField_, key});
}

void KV_DynDlgInfo::ReportTextChange()
{
    if (const KV_FieldUserRecElem* field = std::exchange(editedField_, nullptr))
        actions_.push_back(
            {KV_Action::TextChanged, field, static_cast<int32_t>(field->GetControlText(window_).size())});
}

} // namespace kvb
