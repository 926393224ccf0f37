// The fields of a dialog record. Each is an ordinary record member that also knows how to work its control.
//
// Fields only describe. What the user has entered is read from the controls of the open window.
// What a kind of control cannot do raises "Type mismatch.".
#pragma once

#include "base/variant.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/declarations/types/record_type.h"

namespace kvb {

class KV_Value;
class KV_Var;

/// What a control's notification means.
enum class ControlEvent { None, Pressed, Changed, Focused, PressDefault };

/// What every field is made from.
struct FieldSite {
    /// The keyword of the item.
    Token item;
    /// Empty for an unnamed field.
    OwnedWString name;
    int controlId;
};

class KV_FieldUserRecElem : public KV_UserRecElem {
public:
    Token GetItemToken() const { return item_; }
    int GetControlId() const { return id_; }
    bool HasValue() const { return !GetTypeMask().IsNone(); }
    bool IsPushButton() const { return item_ == Token::PushButton; }
    bool IsButton() const { return IsPushButton() || item_ == Token::OKButton || item_ == Token::CancelButton; }
    /// The field's name or, when it has none, one made of its control's text.
    OwnedWString GetItemName(HWND dialog) const;

    virtual bool IsControlId(int id) const { return id == id_; }
    /// May also do what the control leaves to its owner.
    virtual ControlEvent ClassifyCommand(HWND /*dialog*/, int /*id*/, int /*notification*/) const
    {
        return ControlEvent::None;
    }

    bool IsEnabled(HWND dialog) const { return IsWindowEnabled(Control(dialog)); }
    bool IsVisible(HWND dialog) const { return IsWindowVisible(Control(dialog)); }
    virtual void Enable(HWND dialog, bool enable) const { EnableWindow(Control(dialog), enable); }
    virtual void Show(HWND dialog, bool show) const { ShowWindow(Control(dialog), show ? SW_SHOW : SW_HIDE); }
    virtual void SetFocus(HWND dialog) const { ::SetFocus(Control(dialog)); }

    virtual OwnedWString GetControlText(HWND dialog) const;
    virtual void SetControlText(HWND dialog, WideText text) const;
    virtual Variant GetControlValue(CodeUnit& code, HWND dialog) const;
    virtual void SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const;
    /// Refills a list, unless `array` is null, and answers how many entries it has.
    virtual int SetListArray(CodeUnit& code, HWND dialog, KV_Value* array) const;
    virtual void SetPicture(HWND dialog, WideText source, uint16_t type) const;

    /// Between the field in the data of a record and its control: when the dialog begins, and when it is accepted.
    virtual void LoadControl(CodeUnit& code, HWND dialog, std::byte* record) const;
    void SaveControl(CodeUnit& code, HWND dialog, std::byte* record) const;

protected:
    KV_FieldUserRecElem(const FieldSite& site, TypeMask type);

    virtual HWND Control(HWND dialog) const { return GetDlgItem(dialog, id_); }

private:
    KV_Value& PushFieldStorageRef(CodeUnit& code, std::byte* record) const;

    Token item_;
    int id_;
};

/// A group box, a text or an option button.
class KV_NotavalueFieldUserRecElem : public KV_FieldUserRecElem {
public:
    explicit KV_NotavalueFieldUserRecElem(const FieldSite& site) : KV_FieldUserRecElem(site, TypeMask()) {}
};

class KV_PictureNotavalueFieldUserRecElem final : public KV_NotavalueFieldUserRecElem {
public:
    using KV_NotavalueFieldUserRecElem::KV_NotavalueFieldUserRecElem;

    void Enable(HWND, bool) const override {}
    void SetPicture(HWND dialog, WideText source, uint16_t type) const override;
    void LoadControl(CodeUnit&, HWND dialog, std::byte*) const override { RefreshPicture(dialog); }

private:
    void RefreshPicture(HWND dialog) const;
};

/// An OK, Cancel or push button.
class KV_ButtonFieldUserRecElem final : public KV_FieldUserRecElem {
public:
    explicit KV_ButtonFieldUserRecElem(const FieldSite& site) : KV_FieldUserRecElem(site, TypeMask()) {}

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
};

class KV_CheckboxFieldUserRecElem final : public KV_FieldUserRecElem {
public:
    explicit KV_CheckboxFieldUserRecElem(const FieldSite& site) : KV_FieldUserRecElem(site, KV_INT16) {}

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
    Variant GetControlValue(CodeUnit& code, HWND dialog) const override;
    void SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const override;
};

/// Has no control of its own: it stands for the option buttons with the ids that follow its own.
class KV_OptiongroupFieldUserRecElem final : public KV_FieldUserRecElem {
public:
    explicit KV_OptiongroupFieldUserRecElem(const FieldSite& site) : KV_FieldUserRecElem(site, KV_INT16) {}

    void AddButton() { ++buttonCount_; }
    int ButtonCount() const { return buttonCount_; }

    bool IsControlId(int id) const override { return id >= ButtonId(0) && id < ButtonId(buttonCount_); }
    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
    void Enable(HWND dialog, bool enable) const override;
    void Show(HWND dialog, bool show) const override;
    void SetFocus(HWND dialog) const override;
    OwnedWString GetControlText(HWND dialog) const override;
    void SetControlText(HWND dialog, WideText text) const override;
    Variant GetControlValue(CodeUnit& code, HWND dialog) const override;
    void SetControlValue(CodeUnit& code, HWND dialog, const VARIANT& value) const override;

private:
    static constexpr int kNoButton = -1;

    HWND Control(HWND dialog) const override { return GetDlgItem(dialog, ButtonId(0)); }
    int ButtonId(int index) const { return GetControlId() + 1 + index; }
    int CheckedButton(HWND dialog) const;
    void CheckButton(HWND dialog, int index) const;

    int buttonCount_ = 0;
};

class KV_TextboxFieldUserRecElem final : public KV_FieldUserRecElem {
public:
    explicit KV_TextboxFieldUserRecElem(const FieldSite& site) : KV_FieldUserRecElem(site, KV_STR) {}

    ControlEvent ClassifyCommand(HWND dialog, int id, int notification) const override;
};

} // namespace kvb
