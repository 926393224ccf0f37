// A user dialog while it is up: its windows, and the actions that wait for its dialog function.
//
// The dialog is a child window. It lives in a hidden shell and moves into a visible frame while it is shown, so that a
// pause can take it off the screen without losing what its controls hold.
#pragma once

#include "engine/runtime/dialogs/dialog_type.h"
#include "engine/runtime/dialogs/dlg_info.h"

#include <deque>
#include <optional>

namespace kvb {

/// One call of the dialog function.
struct KV_Action {
    /// The function is told the magnitude.
    enum Kind { ButtonPressed = -2, Initialize = 1, ValueChanged, TextChanged, FocusChanged, Idle, FunctionKey };

    Kind kind;
    const KV_FieldUserRecElem* field = nullptr;
    int32_t supplement = 0;
};

class KV_DynDlgInfo final : public KV_DlgInfo {
public:
    /// What `Dialog` answers, and how it is told its default button; push buttons count from 1.
    static constexpr int16_t kOk = -1;
    static constexpr int16_t kCancel = 0;

    /// `record` is the data of the dialog variable. Without `defaultButton` the first button is the default.
    KV_DynDlgInfo(CodeUnit& code, std::shared_ptr<KV_Dlg> description, DialogFields fields, std::byte* record,
                  std::optional<int16_t> defaultButton);
    ~KV_DynDlgInfo() override;

    /// Creates the dialog, still hidden, and loads the record into it.
    bool CreateUserDialogWindow();
    void ShowDialogFrame();
    /// Destroys the windows and answers the result. Unless that is `kCancel`, the record takes the controls' values.
    int16_t Finish();

    /// The oldest waiting action.
    std::optional<KV_Action> TakeAction();
    void RequestEnd(int16_t result) { requestedResult_ = result; }
    bool IsEndRequested() const { return requestedResult_.has_value(); }

    DialogFields Fields() const { return fields_; }
    /// -1 for null.
    int IndexOf(const KV_FieldUserRecElem* field) const;
    const KV_FieldUserRecElem* FocusedField() const;
    void MoveFocusTo(const KV_FieldUserRecElem& field);
    bool IsDialogEnabled() const override { return enabled_; }
    void EnableDialog(bool enable);

    bool PumpMessages() override { return active_ && KV_DlgInfo::PumpMessages(); }
    bool TranslateMessage(MSG& message) override;
    void InitDialog(HWND window) override;
    void Notify(DialogNotice notice) override;
    void Resume() override;
    KV_DynDlgInfo* AsUserDialog() override { return this; }

private:
    bool OnCommand(int id, int notification) override;
    void OnFunctionKey(int key) override;
    void OnSetFocus() override;

    const KV_FieldUserRecElem* FindFieldByControlId(int id) const;
    int DefaultButtonIdOf(std::optional<int16_t> button) const;
    int16_t ResultOfPressedButton() const;
    bool IsOnScreen() const { return shown_ && IsWindowVisible(window_); }
    void HideFrame();
    void EndUserDialog();

    void OnPressed(const KV_FieldUserRecElem& button);
    void OnChanged(const KV_FieldUserRecElem& field);
    void OnFocused(const KV_FieldUserRecElem& field, int id);
    void ReportTextChange();

    DialogFields fields_;
    std::byte* record_;
    int defaultButtonId_;
    WindowHandle shell_;
    WindowHandle frame_;
    bool shown_ = false;
    bool active_ = false;
    bool enabled_ = true;

    std::deque<KV_Action> actions_;
    int pressedId_ = IDCANCEL;
    std::optional<int16_t> requestedResult_;
    const KV_FieldUserRecElem* focusField_ = nullptr;
    /// Typing is reported once, when something else happens.
    const KV_FieldUserRecElem* editedField_ = nullptr;
    const KV_FieldUserRecElem* focusBeforeDisabling_ = nullptr;
    std::optional<int> lastFocusId_;
};

} // namespace kvb
