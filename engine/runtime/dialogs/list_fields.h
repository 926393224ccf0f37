// The fields of a dialog record whose controls list the elements of an array.
//
// Every entry remembers the index of its element. That index is the entry's value, unless the feature
// DlgValueIsListIndex makes it the entry's position.
#pragma once

#include "engine/runtime/dialogs/fields.h"

namespace kvb {

struct ListMessages;

class ListField : public KV_FieldUserRecElem {
public:
    OwnedWString GetControlText(HWND dialog) const override;
    void SetControlText(HWND dialog, WideText text) const override;
    Variant GetControlValue(CodeUnit& code, HWND dialog) const override;
    void SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const override;
    int SetListArray(CodeUnit& code, HWND dialog, KV_Value* array) const final;
    void LoadControl(CodeUnit& code, HWND dialog, std::byte* record) const final;

protected:
    static constexpr int kNoEntry = -1;

    ListField(const FieldSite& site, TypeMask type, KV_Var& list, const ListMessages& messages);

    int Send(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int ItemValueToPosition(CodeUnit& code, HWND dialog, int16_t value) const;
    int16_t ItemPositionToValue(CodeUnit& code, HWND dialog, int position) const;
    virtual void OnFilled(HWND /*dialog*/) const {}

private:
    KV_Var& list_;
    const ListMessages& messages_;
};

/// A combo box or an editable drop-down list, whose value is its text.
class KV_ComboboxFieldUserRecElem final : public ListField {
public:
    KV_ComboboxFieldUserRecElem(const FieldSite& site, KV_Var& list);

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
    OwnedWString GetControlText(HWND dialog) const override { return KV_FieldUserRecElem::GetControlText(dialog); }
    void SetControlText(HWND dialog, WideText text) const override
    {
        KV_FieldUserRecElem::SetControlText(dialog, text);
    }
};

class KV_DroplistboxFieldUserRecElem final : public ListField {
public:
    KV_DroplistboxFieldUserRecElem(const FieldSite& site, KV_Var& list);

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
};

class KV_ListboxFieldUserRecElem : public ListField {
public:
    KV_ListboxFieldUserRecElem(const FieldSite& site, KV_Var& list, bool scrollsSideways, TypeMask type = KV_INT16);

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const final;

private:
    void OnFilled(HWND dialog) const final;

    bool scrollsSideways_;
};

/// Its value is an Integer array of the values of the selected entries.
class KV_MultiListboxFieldUserRecElem final : public KV_ListboxFieldUserRecElem {
public:
    KV_MultiListboxFieldUserRecElem(const FieldSite& site, KV_Var& list, bool scrollsSideways, Dialect dialect);

    Variant GetControlValue(CodeUnit& code, HWND dialog) const override;
    void SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const override;
};

} // namespace kvb
