// The fields of a dialog record whose controls list the elements of an array.
#include "engine/runtime/dialogs/list_fields.h"

#include "base/scope.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/builtins/result_array.h"

#include <algorithm>
#include <vector>

namespace kvb {

/// List boxes and combo boxes do the same things under different message numbers.
struct ListMessages {
    UINT reset, add, count, getData, setData, getSelection, setSelection, getTextLength, getText, findExact;
};

namespace {

constexpr ListMessages kListBoxMessages = {LB_RESETCONTENT, LB_ADDSTRING,      LB_GETCOUNT,  LB_GETITEMDATA,
                                           LB_SETITEMDATA,  LB_GETCURSEL,      LB_SETCURSEL, LB_GETTEXTLEN,
                                           LB_GETTEXT,      LB_FINDSTRINGEXACT};
constexpr ListMessages kComboBoxMessages = {CB_RESETCONTENT, CB_ADDSTRING,      CB_GETCOUNT,  CB_GETITEMDATA,
                                            CB_SETITEMDATA,  CB_GETCURSEL,      CB_SETCURSEL, CB_GETLBTEXTLEN,
                                            CB_GETLBTEXT,    CB_FINDSTRINGEXACT};

bool ValuesArePositions(CodeUnit& code) { return code.GetFeatures().DlgValueIsListIndex(); }

/// Has a control paint once for many changes.
class RedrawPause : Pinned {
public:
    // Ending the pause would show a hidden control.
    explicit RedrawPause(HWND control) : control_(IsWindowVisible(control) ? control : nullptr)
    {
        if (control_) SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    }
    ~RedrawPause()
    {
        if (!control_) return;
        SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }

private:
    HWND control_;
};

} // namespace

ListField::ListField(const FieldSite& site, TypeMask type, KV_Var& list, const ListMessages& messages)
    : KV_FieldUserRecElem(site, type), list_(list), messages_(messages)
{
}

int ListField::Send(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(Control(dialog), message, wParam, lParam);
}

int ListField::ItemValueToPosition(CodeUnit& code, HWND dialog, int16_t value) const
{
    if (ValuesArePositions(code)) return value;
    const int count = Send(dialog, messages_.count);
    for (int position = 0; position < count; ++position)
        if (static_cast<int16_t>(Send(dialog, messages_.getData, position)) == value) return position;
    return kNoEntry;
}

int16_t ListField::ItemPositionToValue(CodeUnit& code, HWND dialog, int position) const
{
    return ValuesArePositions(code) || position == kNoEntry ? position : Send(dialog, messages_.getData, position);
}

OwnedWString ListField::GetControlText(HWND dialog) const
{
    const int selected = Send(dialog, messages_.getSelection);
    if (selected == kNoEntry) return {};
    return GetControlItemText(Control(dialog), messages_.getTextLength, messages_.getText, selected);
}

void ListField::SetControlText(HWND dialog, WideText text) const
{
    Send(dialog, messages_.setSelection,
         Send(dialog, messages_.findExact, kNoEntry, reinterpret_cast<LPARAM>(text.c_str())));
}

Variant ListField::GetControlValue(CodeUnit& code, HWND dialog) const
{
    return Variant(ItemPositionToValue(code, dialog, Send(dialog, messages_.getSelection)));
}

void ListField::SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const
{
    if (const auto wanted = TryVariantTo<VT_I2>(value))
        Send(dialog, messages_.setSelection, ItemValueToPosition(code, dialog, *wanted));
}

int ListField::SetListArray(CodeUnit& code, HWND dialog, KV_Value* array) const
{
    if (array) {
        if (array->GetArrayDims() > 1) return Failure<int>(Error::TypeMismatch);
        const RedrawPause pause(Control(dialog));
        Send(dialog, messages_.reset);
        ForEachElement(code, array->GetArray(), [&](int32_t index, KV_Value& element) {
            const Bstr text = element.GetBSTR(TextMode::NullAsEmpty);
            if (text.IsEmpty()) return;
            const int position = Send(dialog, messages_.add, 0, reinterpret_cast<LPARAM>(text.Text()));
            if (position >= 0) Send(dialog, messages_.setData, position, index);
        });
        OnFilled(dialog);
    }
    return Send(dialog, messages_.count);
}

void ListField::LoadControl(CodeUnit& code, HWND dialog, std::byte* record) const
{
    SetListArray(code, dialog, &list_.GetValue(code));
    if (!code.StopRequested()) KV_FieldUserRecElem::LoadControl(code, dialog, record);
}

KV_ComboboxFieldUserRecElem::KV_ComboboxFieldUserRecElem(const FieldSite& site, KV_Var& list)
    : ListField({Token::ComboBox, site.name, site.controlId}, KV_STR, list, kComboBoxMessages)
{
}

ControlEvent KV_ComboboxFieldUserRecElem::ClassifyCommand(HWND, int, int notification) const
{
    switch (notification) {
    case CBN_SELCHANGE:
    case CBN_EDITCHANGE: return ControlEvent::Changed;
    case CBN_DBLCLK: return ControlEvent::PressDefault;
    case CBN_SETFOCUS: return ControlEvent::Focused;
    default: return ControlEvent::None;
    }
}

KV_DroplistboxFieldUserRecElem::KV_DroplistboxFieldUserRecElem(const FieldSite& site, KV_Var& list)
    : ListField(site, KV_INT16, list, kComboBoxMessages)
{
}

ControlEvent KV_DroplistboxFieldUserRecElem::ClassifyCommand(HWND, int, int notification) const
{
    if (notification == CBN_SELCHANGE || notification == CBN_EDITCHANGE) return ControlEvent::Changed;
    return notification == CBN_SETFOCUS ? ControlEvent::Focused : ControlEvent::None;
}

KV_ListboxFieldUserRecElem::KV_ListboxFieldUserRecElem(const FieldSite& site, KV_Var& list, bool scrollsSideways,
                                                       TypeMask type)
    : ListField(site, type, list, kListBoxMessages), scrollsSideways_(scrollsSideways)
{
}

ControlEvent KV_ListboxFieldUserRecElem::ClassifyCommand(HWND, int, int notification) const
{
    switch (notification) {
    case LBN_SELCHANGE: return ControlEvent::Changed;
    case LBN_DBLCLK: return ControlEvent::PressDefault;
    case LBN_SETFOCUS: return ControlEvent::Focused;
    default: return ControlEvent::None;
    }
}

/// Lets a list that scrolls sideways reach the end of its widest entry.
void KV_ListboxFieldUserRecElem::OnFilled(HWND dialog) const
{
    constexpr int kMargin = 5;
    if (!scrollsSideways_) return;
    const HWND list = Control(dialog);
    const HDC context = GetDC(list);
    const HGDIOBJ previousFont = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    ScopeExit release([&] {
        SelectObject(context, previousFont);
        ReleaseDC(list, context);
    });

    LONG widest = 0;
    for (int position = Send(dialog, LB_GETCOUNT); position-- > 0;) {
        const OwnedWString text = GetControlItemText(list, LB_GETTEXTLEN, LB_GETTEXT, position);
        if (SIZE size; GetTextExtentPoint32W(context, text.data(), text.size(), &size))
            widest = std::max(widest, size.cx);
    }
    Send(dialog, LB_SETHORIZONTALEXTENT, widest + kMargin);
}

KV_MultiListboxFieldUserRecElem::KV_MultiListboxFieldUserRecElem(const FieldSite& site, KV_Var& list,
                                                                 bool scrollsSideways, Dialect dialect)
    : KV_ListboxFieldUserRecElem(site, list, scrollsSideways, dialect == Dialect::Net ? KV_BOX : KV_VARIANT)
{
}

Variant KV_MultiListboxFieldUserRecElem::GetControlValue(CodeUnit& code, HWND dialog) const
{
    std::vector<int> positions(std::max(Send(dialog, LB_GETSELCOUNT), 0));
    if (!positions.empty()) Send(dialog, LB_GETSELITEMS, positions.size(), reinterpret_cast<LPARAM>(positions.data()));

    ResultArray<VT_I2> values(positions.size());
    if (!values) return {};
    std::ranges::transform(positions, values.Data(),
                           [&](int position) { return ItemPositionToValue(code, dialog, position); });
    return values.Take();
}

void KV_MultiListboxFieldUserRecElem::SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const
{
    constexpr int kAllEntries = -1;
    // A field of the .NET dialect that was never set holds Nothing.
    const bool selectsNone = VariantIsEmpty(value) || (GetTypeMask() == KV_BOX && VariantIsNothing(value));
    if (!selectsNone && (!VariantIsArray(value) || VariantArrayDims(value) > 1)) return RaiseError(Error::TypeMismatch);

    const RedrawPause pause(Control(dialog));
    Send(dialog, LB_SETSEL, FALSE, kAllEntries);
    if (selectsNone) return;
    std::vector<int16_t> entryValues(Send(dialog, LB_GETCOUNT));
    for (size_t position = 0; position < entryValues.size(); ++position)
        entryValues[position] = ItemPositionToValue(code, dialog, position);
    ForEachElement(code, VariantGetArray(value), [&](int32_t, KV_Value& element) {
        const auto entry = std::ranges::find(entryValues, element.GetInt16());
        if (entry != entryValues.end()) Send(dialog, LB_SETSEL, TRUE, entry - entryValues.begin());
    });
}

} // namespace kvb
