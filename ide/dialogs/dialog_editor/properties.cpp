// How each kind of item shows its values in the item property dialog and takes them back.
#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/dialogs/dialog_editor/editor.h"
#include "ide/dialogs/dialog_editor/items.h"

namespace kvb::ide::dialogs {

namespace {

/// A control and, when it has one, the label just before it.
void ShowControl(HWND dialog, int id, bool show, bool withLabel)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    if (withLabel)
        if (HWND label = GetWindow(control, GW_HWNDPREV)) ShowWindow(label, show ? SW_SHOW : SW_HIDE);
}

WString ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(control);
    WString text;
    if (length <= 0) return text;
    wchar_t* buffer = WString::AllocateBuffer(length);
    if (!buffer) return text;
    GetWindowTextW(control, buffer, length + 1);
    text.Attach(buffer);
    return text;
}

int ControlInt(HWND dialog, int id)
{
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
    return ok ? value : 0;
}

WString Resource(UINT id, const wchar_t* fallback)
{
    WString text;
    text.LoadResource(id, fallback);
    return text;
}

void AddEntry(HWND list, const wchar_t* text) { SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

/// The option list filled with strings of consecutive ids, one selected and shown.
void ShowOptions(HWND dialog, UINT firstId, int count, int selected)
{
    HWND list = GetDlgItem(dialog, IDC_PROP_OPTIONS);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int index = 0; index < count; ++index) {
        wchar_t number[12];
        _itow(index, number, 10);
        AddEntry(list, Resource(firstId + index, number).Text());
    }
    SendMessageW(list, CB_SETCURSEL, selected, 0);
    ShowWindow(list, SW_SHOW);
}

/// The selected option, or `current` without a selection; the list is emptied and hidden.
int TakeOption(HWND dialog, int current)
{
    HWND list = GetDlgItem(dialog, IDC_PROP_OPTIONS);
    const int selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    ShowWindow(list, SW_HIDE);
    return selected < 0 ? current : selected;
}

/// Takes the selected option into `value`; true when it changed, which marks the item's editor modified.
bool TakeChangedOption(HWND dialog, int& value)
{
    const int selected = TakeOption(dialog, value);
    if (selected == value) return false;
    value = selected;
    return true;
}

WString Written(const WString& text, bool quoted)
{
    WString written(text);
    if (quoted) written.Quote();
    return written;
}

constexpr int kPictureTypes[] = {0, 3, 16, 19};

} // namespace

// ---- Grab ----

void Grab::ShowProperties(HWND dialog)
{
    WString title = Resource(IDE_STR_EDIT_PROPERTIES, L"Edit <NAME> Properties");
    title.Replace(L"<NAME>", GetKeyword());
    SetWindowTextW(dialog, title.Text());
    SetDlgItemInt(dialog, IDC_PROP_LEFT, rect_.x, TRUE);
    SetDlgItemInt(dialog, IDC_PROP_TOP, rect_.y, TRUE);
    SetDlgItemInt(dialog, IDC_PROP_WIDTH, rect_.w, TRUE);
    SetDlgItemInt(dialog, IDC_PROP_HEIGHT, rect_.h, TRUE);
    ShowTypeProperties(dialog);
    SetDlgItemTextW(dialog, IDC_PROP_FIELD, field_.Text());
    SetDlgItemTextW(dialog, IDC_PROP_COMMENT, comment_.Text());
}

void Grab::ShowTypeProperties(HWND dialog)
{
    SetDlgItemTextW(dialog, IDC_PROP_CAPTION, caption_.Text());
    CheckDlgButton(dialog, IDC_PROP_QUOTED, quoted_ ? BST_CHECKED : BST_UNCHECKED);
    ShowControl(dialog, IDC_PROP_CAPTION, true, true);
    ShowControl(dialog, IDC_PROP_QUOTED, true, false);
}

void Grab::ApplyProperties(HWND dialog)
{
    const UnitRect rect =
        editor_ ? PropertyRect(*editor_, ControlInt(dialog, IDC_PROP_LEFT), ControlInt(dialog, IDC_PROP_TOP),
                               ControlInt(dialog, IDC_PROP_WIDTH), ControlInt(dialog, IDC_PROP_HEIGHT))
                : rect_;
    SetRect(rect);
    ApplyTypeProperties(dialog);
    const WString field = SanitizeIdentifier(ControlText(dialog, IDC_PROP_FIELD).Text());
    if (!field.Equals(field_.Text())) {
        field_ = field;
        RefreshPreview();
        MarkModified();
    }
    const WString comment = ControlText(dialog, IDC_PROP_COMMENT);
    if (!comment.Equals(comment_.Text())) {
        comment_ = comment;
        MarkModified();
    }
}

void Grab::ApplyTypeProperties(HWND dialog)
{
    const WString caption = ControlText(dialog, IDC_PROP_CAPTION);
    const bool quoted = IsDlgButtonChecked(dialog, IDC_PROP_QUOTED) == BST_CHECKED;
    if (!Written(caption, quoted).Equals(Written(caption_, quoted_).Text())) {
        SetTitle(caption.Text(), quoted);
        MarkModified();
    }
    ShowControl(dialog, IDC_PROP_CAPTION, false, true);
    ShowControl(dialog, IDC_PROP_QUOTED, false, false);
}

// ---- Dialog ----

void Dialog::ShowProperties(HWND dialog)
{
    Grab::ShowProperties(dialog);
    SetDlgItemInt(dialog, IDC_PROP_LEFT, centered ? 0 : x, TRUE);
    SetDlgItemInt(dialog, IDC_PROP_TOP, centered ? 0 : y, TRUE);
    SetDlgItemTextW(dialog, IDC_PROP_FUNCTION, functionName.Text());
    CheckDlgButton(dialog, IDC_PROP_CENTERED, centered ? BST_CHECKED : BST_UNCHECKED);
    ShowControl(dialog, IDC_PROP_FIELD, false, true);
    ShowControl(dialog, IDC_PROP_FUNCTION, true, true);
    ShowControl(dialog, IDC_PROP_CENTERED, true, false);
}

void Dialog::ApplyProperties(HWND dialog)
{
    Grab::ApplyProperties(dialog);
    const bool nowCentered = IsDlgButtonChecked(dialog, IDC_PROP_CENTERED) == BST_CHECKED;
    if (nowCentered != centered) MarkModified();
    centered = nowCentered;
    int newX = 0, newY = 0;
    if (!centered) {
        newX = ControlInt(dialog, IDC_PROP_LEFT);
        newY = ControlInt(dialog, IDC_PROP_TOP);
    }
    if (newX != x || newY != y) {
        x = newX;
        y = newY;
        coordinateText_[0].Free();
        coordinateText_[1].Free();
        MarkModified();
    }
    const WString function = SanitizeIdentifier(ControlText(dialog, IDC_PROP_FUNCTION).Text());
    if (!function.Equals(functionName.Text())) {
        functionName = function;
        // A function named here has no body yet: saving offers one.
        functionFromSource = false;
        MarkModified();
    }
    ShowControl(dialog, IDC_PROP_FIELD, true, true);
    ShowControl(dialog, IDC_PROP_FUNCTION, false, true);
    ShowControl(dialog, IDC_PROP_CENTERED, false, false);
}

// ---- Buttons ----

void Button::ShowTypeProperties(HWND dialog)
{
    if (kind_ == 0) Grab::ShowTypeProperties(dialog);
}

void Button::ApplyTypeProperties(HWND dialog)
{
    if (kind_ == 0) Grab::ApplyTypeProperties(dialog);
}

// ---- Text and Picture ----

void Text::ShowTypeProperties(HWND dialog)
{
    Grab::ShowTypeProperties(dialog);
    ShowOptions(dialog, IDE_STR_ALIGN_LEFT, 3, alignment_);
}

void Text::ApplyTypeProperties(HWND dialog)
{
    Grab::ApplyTypeProperties(dialog);
    int alignment = alignment_;
    if (!TakeChangedOption(dialog, alignment)) return;
    SetAlignment(alignment);
    MarkModified();
}

void Text::ApplyProperties(HWND dialog)
{
    Grab::ApplyProperties(dialog);
    if (alignment_ != 0 && field_.IsEmpty()) SetAlignment(alignment_);
}

void Picture::ShowTypeProperties(HWND dialog)
{
    Grab::ShowTypeProperties(dialog);
    int selected = 0;
    for (int index = 0; index < 4; ++index)
        if (kPictureTypes[index] == pictureType) selected = index;
    ShowOptions(dialog, IDE_STR_PICTURE_FILE, 4, selected);
}

void Picture::ApplyTypeProperties(HWND dialog)
{
    Grab::ApplyTypeProperties(dialog);
    const int selected = TakeOption(dialog, -1);
    if (selected < 0 || selected > 3 || kPictureTypes[selected] == pictureType) return;
    pictureType = kPictureTypes[selected];
    MarkModified();
}

// ---- TextBox and CheckBox ----

void TextBox::ShowTypeProperties(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_PROP_OPTIONS);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (UINT id : {IDE_STR_TEXTBOX_SINGLE, IDE_STR_TEXTBOX_MULTIPLE, IDE_STR_TEXTBOX_LOCKED, IDE_STR_TEXTBOX_PASSWORD})
        AddEntry(list, Resource(id, nullptr).Text());
    SendMessageW(list, CB_SETCURSEL, kind, 0);
    ShowWindow(list, SW_SHOW);
}

void TextBox::ApplyTypeProperties(HWND dialog)
{
    if (TakeChangedOption(dialog, kind)) MarkModified();
}

void CheckBox::ShowTypeProperties(HWND dialog)
{
    Grab::ShowTypeProperties(dialog);
    ShowOptions(dialog, IDE_STR_CHECKBOX_TWO_STATE, 3, kind);
}

void CheckBox::ApplyTypeProperties(HWND dialog)
{
    Grab::ApplyTypeProperties(dialog);
    if (TakeChangedOption(dialog, kind)) MarkModified();
}

// ---- OptionButton ----

void OptionButton::ShowProperties(HWND dialog)
{
    Grab::ShowProperties(dialog);
    HWND combo = GetDlgItem(dialog, IDC_PROP_GROUP);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (editor_)
        for (int index = 0; index < editor_->ItemCount(); ++index) {
            const WString group = editor_->Item(index).GetOptionGroup();
            if (!group.IsEmpty() && SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(group.Text())) == CB_ERR)
                AddEntry(combo, group.Text());
        }
    SetWindowTextW(combo, group_.Text());
    ShowControl(dialog, IDC_PROP_GROUP, true, true);
}

void OptionButton::ApplyProperties(HWND dialog)
{
    Grab::ApplyProperties(dialog);
    const WString typed = ControlText(dialog, IDC_PROP_GROUP);
    SendMessageW(GetDlgItem(dialog, IDC_PROP_GROUP), CB_RESETCONTENT, 0, 0);
    ShowControl(dialog, IDC_PROP_GROUP, false, true);
    if (editor_) RenameOptionGroup(*editor_, editor_->IndexOf(this), typed.Text());
}

// ---- the list kinds ----

void ListItem::FillOptionList(HWND list) const
{
    const WString sorted = Resource(IDE_STR_SORTED, L"Sorted"), scrolling = Resource(IDE_STR_SCROLLING, L"Scrolling");
    AddEntry(list, L"ListBox");
    AddEntry(list, WString(L"ListBox, ").Concat(scrolling).Text());
    AddEntry(list, WString(L"ListBox, ").Concat(sorted).Text());
    AddEntry(list, WString(L"ListBox, ").Concat(scrolling).Concat(L", ").Concat(sorted).Text());
}

void ComboBox::FillOptionList(HWND list) const
{
    AddEntry(list, L"TextBox");
    AddEntry(list, WString(L"TextBox, ").Concat(Resource(IDE_STR_SORTED, L"Sorted")).Text());
}

void DropListBox::FillOptionList(HWND list) const
{
    const WString sorted = Resource(IDE_STR_SORTED, L"Sorted");
    AddEntry(list, L"ListBox");
    AddEntry(list, L"TextBox");
    AddEntry(list, WString(L"ListBox, ").Concat(sorted).Text());
    AddEntry(list, WString(L"TextBox, ").Concat(sorted).Text());
}

void ListItem::ShowTypeProperties(HWND dialog)
{
    SetDlgItemTextW(dialog, IDC_PROP_ARRAY, listArray.Text());
    ShowControl(dialog, IDC_PROP_ARRAY, true, true);
    HWND list = GetDlgItem(dialog, IDC_PROP_OPTIONS);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    FillOptionList(list);
    SendMessageW(list, CB_SETCURSEL, options, 0);
    ShowWindow(list, SW_SHOW);
}

void ListItem::ApplyTypeProperties(HWND dialog)
{
    if (TakeChangedOption(dialog, options)) MarkModified();
    const WString list = ControlText(dialog, IDC_PROP_ARRAY);
    ShowControl(dialog, IDC_PROP_ARRAY, false, true);
    if (list.IsEmpty() || list.Equals(listArray.Text())) return;
    listArray = list;
    listIsName_ = list.FindAnyOf(L".()") < 0;
    MarkModified();
}

} // namespace kvb::ide::dialogs
