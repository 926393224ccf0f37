// The kinds of item that a Begin Dialog block may hold.
#include "engine/runtime/dialogs/item_kinds.h"

#include "engine/core/engine_windows.h"
#include "engine/runtime/dialogs/dlg.h"
#include "engine/runtime/dialogs/list_fields.h"

namespace kvb {
namespace {

constexpr ItemKind kItemKinds[] = {
    {Token::CancelButton, "%%%%", FieldSyntax::Optional, kButtonClass},
    {Token::CheckBox, "%%%%$,", FieldSyntax::RequiredWithOption, kButtonClass},
    {Token::ComboBox, "%%%%,", FieldSyntax::List, kComboBoxClass},
    {Token::DropListBox, "%%%%,", FieldSyntax::List, kComboBoxClass},
    {Token::GroupBox, "%%%%$", FieldSyntax::Optional, kButtonClass},
    {Token::ListBox, "%%%%,", FieldSyntax::List, kListBoxClass, true},
    {Token::MultiListBox, "%%%%,", FieldSyntax::List, kListBoxClass, true},
    {Token::OKButton, "%%%%", FieldSyntax::Optional, kButtonClass},
    {Token::OptionButton, "%%%%$", FieldSyntax::Optional, kButtonClass},
    {Token::OptionGroup, "", FieldSyntax::Required, nullptr},
    {Token::Picture, "%%%%$%", FieldSyntax::Optional, kPictureWindowClass},
    {Token::PushButton, "%%%%$", FieldSyntax::Optional, kButtonClass},
    {Token::Text, "%%%%$", FieldSyntax::OptionalWithOption, kStaticClass},
    {Token::TextBox, "%%%%,", FieldSyntax::RequiredWithOption, kEditClass, true},
};

// What the option of an item means. Those of the lists are bits.
enum CheckBoxOption { kGreyByCode = 1, kGreyByClick = 2 };
enum TextOption { kRightAligned = 1, kCentredText = 2 };
enum TextBoxOption { kSingleLine = 0, kReadOnlyLines = 2 };
enum ListOption { kEditable = 1, kScrollsSideways = 1, kSorted = 2 };

DWORD TextBoxStyle(int16_t option)
{
    if (option <= kSingleLine) return ES_AUTOHSCROLL | (option < kSingleLine ? ES_PASSWORD : 0);
    return ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | (option == kReadOnlyLines ? ES_READONLY : 0);
}

} // namespace

const ItemKind* FindItemKind(Token keyword)
{
    for (const ItemKind& kind : kItemKinds)
        if (kind.keyword == keyword) return &kind;
    return nullptr;
}

DWORD ItemStyle(Token keyword, int16_t option)
{
    constexpr DWORD kList = kTabStop | WS_BORDER | WS_VSCROLL;
    const DWORD comboBox = kList | (option & kSorted ? CBS_SORT : 0);
    const DWORD listBox = kList | LBS_NOTIFY | LBS_USETABSTOPS | (option & kSorted ? LBS_SORT : 0) |
                          (option & kScrollsSideways ? WS_HSCROLL : 0);

    switch (keyword) {
    case Token::CheckBox:
        return kTabStop | (option == kGreyByCode    ? BS_3STATE
                           : option == kGreyByClick ? BS_AUTO3STATE
                                                    : BS_AUTOCHECKBOX);
    case Token::ComboBox: return comboBox | CBS_SIMPLE | CBS_AUTOHSCROLL;
    case Token::DropListBox: return comboBox | (option & kEditable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
    case Token::GroupBox: return WS_GROUP | BS_GROUPBOX;
    case Token::ListBox: return listBox;
    case Token::MultiListBox: return listBox | LBS_EXTENDEDSEL;
    case Token::OptionButton: return BS_RADIOBUTTON;
    case Token::Picture: return WS_DISABLED;
    case Token::Text: return option == kRightAligned ? SS_RIGHT : option == kCentredText ? SS_CENTER : SS_LEFT;
    case Token::TextBox: return kTabStop | WS_BORDER | TextBoxStyle(option);
    default: return kTabStop | BS_PUSHBUTTON;
    }
}

std::unique_ptr<KV_FieldUserRecElem> CreateField(const FieldSite& site, KV_Var* list, int16_t option, Dialect dialect)
{
    using std::make_unique;
    switch (site.item) {
    case Token::CancelButton:
    case Token::OKButton:
    case Token::PushButton: return make_unique<KV_ButtonFieldUserRecElem>(site);
    case Token::CheckBox: return make_unique<KV_CheckboxFieldUserRecElem>(site);
    case Token::DropListBox:
        if (!(option & kEditable)) return make_unique<KV_DroplistboxFieldUserRecElem>(site, *list);
        [[fallthrough]];
    case Token::ComboBox: return make_unique<KV_ComboboxFieldUserRecElem>(site, *list);
    case Token::ListBox: return make_unique<KV_ListboxFieldUserRecElem>(site, *list, option & kScrollsSideways);
    case Token::MultiListBox:
        return make_unique<KV_MultiListboxFieldUserRecElem>(site, *list, option & kScrollsSideways, dialect);
    case Token::OptionGroup: return make_unique<KV_OptiongroupFieldUserRecElem>(site);
    case Token::Picture: return make_unique<KV_PictureNotavalueFieldUserRecElem>(site);
    case Token::TextBox: return make_unique<KV_TextboxFieldUserRecElem>(site);
    default: return make_unique<KV_NotavalueFieldUserRecElem>(site);
    }
}

} // namespace kvb
